#pragma once
// The client's GUI runtime: the player's local object tree (the Player with
// the PlayerGui the game server sent, the shared objects under
// ReplicatedStorage, a character with its Humanoid, the UserInputService),
// the world's SurfaceGui tree, and the per-frame state that drawing and
// input read and write. One per connection; the session builds it with its
// two callbacks, routes the GUI messages to it and drives it every frame.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/draw/paint_batch.h"
#include "core/data_model.h"
#include "core/instance.h"
#include "core/json.h"
#include "gui/item.h"
#include "gui/surface.h"
#include "script/script_host.h"
#include "script/script_services.h"

namespace guiclient {

// The name scripts know an SDL scancode by ("A", "Return", "F1", ...);
// "Unknown" for keys without one.
std::string keyName(int scancode);

// The part of the output that can show an item's drawing, in output pixels
// (y downwards): text outside it is not queued.
struct ShownArea {
    Span x;
    Span y;
};

// What of the output, width x height from (0, 0), the item's clip leaves
// showing (all of it when the item is not clipped).
ShownArea shownArea(const zan::gui::Item& item, double width, double height);

// The glyphs a frame queues for the text of the screen items, and as many
// again for the text of all SurfaceGuis together, in a width x height
// window: two for each 8 x 8 pixel cell of the window and of a border one
// cell wide around it (29,808 for 1280 x 720); the text within one clip
// takes at most as many for the cells of the clip (see Gui::grantGlyphs).
// A window filled with text of the smallest baked size (8) holds about
// three quarters of it, and with text of the default size (14) about a
// quarter, so a screen that can be read never reaches it; text stacked
// many times over, or thousands of lines far wider than the window, do.
std::size_t glyphAllowance(int width, int height);

struct Gui {
    // One SurfaceGui placed on its part for the current frame.
    struct SurfaceView {
        zan::gui::Surface surface;
        std::vector<zan::gui::Item> items;  // in canvas pixels, paint order
        int partId = 0;
        double zOffset = 0;
        bool alwaysOnTop = false;
        bool interactive = false;  // the pointer can reach its objects
    };
    // An opaque world part that hides canvases behind it from the pointer.
    struct Occluder {
        int partId = 0;
        zan::Vec3 center;
        zan::Vec3 halfSize;
        zan::Vec3 rotation;  // degrees
    };
    // What the pointer ray meets on the canvases: view is null when nothing,
    // else valid until the next drawSurfaces; u, v in its canvas pixels.
    struct SurfaceHit {
        const SurfaceView* view = nullptr;
        double u = 0, v = 0;
        std::shared_ptr<zan::Instance> target;
    };
    // The fields of a world part the canvases need.
    struct WorldPart {
        std::uint32_t id = 0;
        zan::Vec3 position, size, rotation;
        double transparency = 0;
        bool hasYaw = false;
    };

    // Sends the text of one game message to the server (the session's
    // connection); the text is built once, where it is also measured.
    std::function<void(const std::string& text, bool reliable)> send;
    // Bytes of sent messages the connection still holds, and how many there
    // are; remote events and purchase prompts made while too many wait are
    // refused. Empty: no bound.
    std::function<std::size_t()> queuedBytes;
    std::function<std::size_t()> queuedMessages;
    // Turns the platform's text input on or off.
    std::function<void(bool on)> enableTextInput;

    std::unique_ptr<zan::DataModel> dataModel;  // the local object tree, once loaded
    std::unique_ptr<zan::ScriptHost> scriptHost;  // runs the PlayerGui's LocalScripts, once loaded
    std::int64_t userId = 0;
    std::set<int> ownedPasses;                  // game passes the local player owns
    std::shared_ptr<zan::Instance> player;
    std::shared_ptr<zan::Instance> playerGui;   // set exactly when the GUI is loaded
    std::shared_ptr<zan::Instance> character;
    std::shared_ptr<zan::Instance> humanoid;
    std::shared_ptr<zan::Instance> userInputService;
    std::shared_ptr<zan::Instance> focused;     // the TextBox with the keyboard focus, or empty
    std::shared_ptr<zan::Instance> pressed;     // what the left button went down on, or empty
    std::vector<std::shared_ptr<zan::Instance>> hovered;  // under the pointer, topmost first
    std::vector<zan::gui::Item> items;          // this frame's screen layout in paint order
    std::shared_ptr<zan::Instance> surfaceRoot; // the world's SurfaceGui tree, never in dataModel
    zan::Json lastTree;                         // the "tree" last applied to playerGui
    zan::Json lastSurfaces;                     // the "surfaces" last applied to surfaceRoot
    double clock = 0;                           // session clock of the last drawn frame, seconds
    PaintBatch screenBatch;                     // the screen items of a frame, gathered for drawing
    // The canvases of the last drawn frame and the camera they were seen with,
    // for the pointer between frames.
    std::vector<SurfaceView> surfaceViews;
    std::vector<Occluder> occluders;
    zan::Vec3 cameraPos, cameraForward, cameraRight, cameraUp;
    int viewportW = 0, viewportH = 0;

    // Handles a "gui" message ("uid", "passes", "tree", "shared", "surfaces")
    // once: while the GUI is loaded every later one is ignored whole.
    // ownName is the player's name from the "welcome" message ("" without
    // one). The trees of the message together build at most
    // zan::maxTreeNodesPerMessage instances. A missing or unbuildable "tree"
    // gives an empty PlayerGui; members of the wrong type read as absent.
    // Ends by starting a script host on the local tree with scriptServices()
    // and running the LocalScripts of the PlayerGui.
    void load(const zan::Json& message, const std::string& ownName);

    // What the local scripts may ask of the client: their output printed as
    // "[client script] <line>", remote events under ReplicatedStorage sent
    // as "remote" messages (unreliably for an UnreliableRemoteEvent),
    // purchase prompts for the local player sent as "pass_request", and the
    // local player's owned game passes. The hooks refer to this record, which
    // must not move while a host holds them.
    zan::ScriptServices scriptServices();
    // Whether a message of that many bytes may join those the connection holds.
    bool roomToSend(std::size_t bytes) const;
    // Sends a "pass_request" for the local player; a prompt for anyone else is
    // ignored. Returns why it was refused, or nothing.
    std::string sendPrompt(const std::shared_ptr<zan::Instance>& who, const zan::Json& message);

    // Applies the "surfaces" member of a "gui" or "surfaceupdate" message to
    // the world's SurfaceGui tree: builds it the first time, later updates it
    // against the last "surfaces". Anything but an object is ignored.
    void updateSurfaces(const zan::Json& message);

    // Applies a "guiupdate" message's "tree" to the loaded PlayerGui and
    // starts the LocalScripts it brought; nothing before the GUI is loaded.
    void updateTree(const zan::Json& message);

    // Handles a "remote" message: fires OnClientEvent of the remote event at
    // the path "name" under ReplicatedStorage with the converted "args".
    // Ignored before loading, and for a path that names no remote event.
    void remote(const zan::Json& message);

    // Handles a "pass_result" message: a developer product's ("kind"
    // "product") or game pass's purchase ("status" "purchased") is finished
    // for the scripts once they run; a game pass's owned passes ("owns" true
    // with "pass_id" and "pass_ids") are recorded, also before loading.
    void passResult(const zan::Json& message);

    // Sets the local Humanoid's MaxHealth to max, then its Health to value;
    // nothing before loading.
    void health(double value, double max);

    // Drawing, in the current 2D projection (output pixels, y downwards):
    // one laid-out item (background with button shading, stroke ring, image
    // placeholder, text, scroll-bar thumb), hovered being the instance under
    // the pointer (or empty), added to the batch with only the text that
    // reaches into `shown` ...
    void drawItem(PaintBatch& batch, const zan::gui::Item& item, const std::shared_ptr<zan::Instance>& hovered,
                  const ShownArea& shown) const;
    // ... or drawn at once, its text bounded only by the item's clip ...
    void drawItem(const zan::gui::Item& item, const std::shared_ptr<zan::Instance>& hovered) const;
    // ... and the text of a TextLabel, TextButton or TextBox item, with the
    // caret of the focused TextBox, added to the batch: of its lines those
    // that reach into `shown`, each from its first glyph that does to its
    // first glyph past it. Where `shown` is empty the text is not even
    // broken into lines, unless the caret needs them.
    void drawText(PaintBatch& batch, const zan::gui::Item& item, const ShownArea& shown) const;

    // The GUI's frame step once it is loaded: its scripts advance by dt
    // seconds (the frame's real step, so that task.wait(1) lasts a second
    // whatever the display's refresh rate), the screen layout for the
    // width x height drawable replaces the items, and a focused TextBox that
    // has been destroyed loses the focus.
    void update(double dt, int width, int height);
    // Draws the laid-out screen items in paint order as a 2D layer of their
    // own over the width x height output (see mazeHud::Layer2D), each clipped
    // to its inherited clip when it has one, the hovered object shaded as
    // hovered, their text within glyphAllowance (see grantGlyphs); the clock
    // becomes now. Scissor and depth tests are off
    // afterwards. Nothing before the GUI is loaded.
    void drawScreen(int width, int height, double now);
    // The first interactive instance of the hovered list, the one drawn as
    // hovered on the screen and on the canvases; empty when there is none.
    std::shared_ptr<zan::Instance> hoveredObject() const;

    // Input, in drawable pixels (y downwards); listeners run inside each call.
    // Scrolls the topmost enabled ScrollingFrame of items under (x, y) by
    // delta wheel steps of 48 pixels; false when there is none.
    static bool scrollItems(const std::vector<zan::gui::Item>& items, double x, double y, double delta);
    // A key for the scripts: the UserInputService's "Key_<name>" and its
    // InputBegan or InputEnded; auto-repeats are ignored.
    void key(int scancode, bool down, bool repeat);
    // Drops the TextBox focus with FocusLost(enterPressed); nothing unfocused.
    void blur(bool enterPressed);
    // A key while a TextBox has focus: Return, keypad Enter, Escape and
    // Backspace edit or end the focus; everything else is ignored.
    void textKey(int scancode, bool down);
    // Typed text appended to the focused, editable TextBox, cut to MaxLength bytes.
    void textInput(const char* utf8);
    // InputBegan (began) or InputEnded of the UserInputService for a mouse button.
    void fireMouse(const char* inputType, bool began, bool processed, int x, int y);
    // A press (button 1 the left, anything else the right): focuses a
    // TextBox, or sets pressed with MouseButton1Down; false when no GUI
    // object took it.
    bool mouseDown(int x, int y, int button);
    // A left release: InputEnded of MouseButton1, then, when a press is held,
    // pressed is cleared and gets MouseButton1Up, and MouseButton1Click and
    // Activated when the release lands on it too; false when no press was
    // held (or before loading).
    bool mouseUp(int x, int y);
    // The pointer moved: MouseLocation, then MouseLeave, MouseEnter and
    // MouseMoved on the objects concerned.
    void mouseMove(int x, int y);
    // The GUI object a click at (x, y) lands on (screen first, then the
    // canvases in the world), or empty.
    std::shared_ptr<zan::Instance> pointerTarget(int x, int y) const;

    // Places, lays out and draws the SurfaceGuis of the world tree and of
    // the PlayerGui on their parts, into the 3D scene with the world's
    // projection and camera current, their text within a glyphAllowance of
    // the width x height window of their own; parts need id, position, size,
    // rotation, transparency and hasYaw.
    template <class Part>
    void drawSurfaces(const std::vector<Part>& parts, zan::Vec3 position, zan::Vec3 target, int width, int height,
                      double now) {
        std::vector<WorldPart> world;
        world.reserve(parts.size());
        for (const Part& part : parts)
            world.push_back({part.id, part.position, part.size, part.rotation, part.transparency, part.hasYaw});
        drawSurfaces(world, position, target, width, height, now);
    }
    void drawSurfaces(const std::vector<WorldPart>& parts, zan::Vec3 position, zan::Vec3 target, int width,
                      int height, double now);
    // The placing and layout half of drawSurfaces, without drawing.
    void placeSurfaces(const std::vector<WorldPart>& parts, zan::Vec3 position, zan::Vec3 target, int width,
                       int height, double now);
    // The canvas object under the pointer (x, y in viewport pixels), by the
    // camera ray of the last drawn frame, hidden by opaque parts in front.
    SurfaceHit surfacePointer(int x, int y) const;

private:
    void updateSurfaces(const zan::Json& message, std::size_t& nodesLeft);

    // Hands `glyphs` out to the text of the items, which are in paint order,
    // from the topmost (the last) down: each takes what its text would queue
    // where shownOf(item) says it can show, of what is left, and of what is
    // left to that shown area, which holds as many glyphs for its size as
    // glyphAllowance gives a window. So text stacked in one clip past what
    // the clip can show gives way there, and elsewhere the text that others
    // are painted over gives way first. grants[i] becomes what items[i]
    // takes (PaintBatch::kAnyGlyphs for all when the texts hold no more
    // bytes than there are glyphs for them); returns what is left (then
    // less those bytes).
    std::size_t grantGlyphs(std::span<const zan::gui::Item> items,
                            const std::function<ShownArea(const zan::gui::Item&)>& shownOf, std::size_t glyphs,
                            std::span<std::size_t> grants) const;
    std::vector<std::size_t> glyphGrants_;  // of the items being drawn, reused from frame to frame

    // The SurfaceGuis of the world tree and of the PlayerGui in the order a
    // walk of each finds them, found again only when some tree changed.
    struct SurfaceGuiIndex {
        std::shared_ptr<zan::Instance> worldRoot, playerRoot;  // the roots walked
        std::optional<std::uint64_t> treesRevision;  // none before the first walk
        std::vector<std::shared_ptr<zan::Instance>> world, player;
    };
    const SurfaceGuiIndex& surfaceGuis();
    SurfaceGuiIndex surfaceGuiIndex_;
};

}  // namespace guiclient
