// The SurfaceGuis on world parts: placed and drawn every frame, their text
// within a glyph allowance of their own, and the pointer's ray onto them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL_opengl.h>

#include "client/draw/lens.h"
#include "client/gui/canvas_sight.h"
#include "client/gui/draw_properties.h"
#include "client/gui/gui.h"
#include "client/gui/scaled_text.h"
#include "gui/hit_test.h"
#include "gui/layout.h"
#include "gui/surface.h"
#include "gui/vec_math.h"

namespace guiclient {

namespace {

using zan::Vec3;

using lens::kTanHalfFieldOfView;
// What the camera can show lies between its near and far planes.
constexpr double kNearestHit = lens::kNear;
constexpr double kFarthestHit = lens::kFar;
constexpr GLfloat kCanvasOffsetFactor = -1;
constexpr GLfloat kCanvasOffsetUnits = -4;

using zan::gui::cross;
using zan::gui::minus;
using zan::gui::normalised;
using zan::gui::plus;
using zan::gui::scaled;

// Whether the box hides what the ray meets at t.
bool blocks(const Gui::Occluder& box, Vec3 from, Vec3 direction, double t) {
    const Vec3 o = zan::gui::unrotateByPart(minus(from, box.center), box.rotation);
    const Vec3 d = zan::gui::unrotateByPart(direction, box.rotation);
    double start = kNearestHit, end = t;
    const double os[] = {o.x, o.y, o.z}, ds[] = {d.x, d.y, d.z}, hs[] = {box.halfSize.x, box.halfSize.y, box.halfSize.z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ds[i]) < 1e-8) {
            if (std::abs(os[i]) > hs[i]) return false;
            continue;
        }
        const double t1 = (-hs[i] - os[i]) / ds[i], t2 = (hs[i] - os[i]) / ds[i];
        start = std::max(start, std::min(t1, t2));
        end = std::min(end, std::max(t1, t2));
    }
    return end > start;
}

// The SurfaceGuis among root's descendants, in pre-order, appended to out;
// walked without copying the tree.
void findSurfaceGuis(const std::shared_ptr<zan::Instance>& root, std::vector<std::shared_ptr<zan::Instance>>& out) {
    static const std::string kSurfaceGui = "SurfaceGui";
    if (!root) return;
    std::vector<std::pair<const zan::Instance*, std::size_t>> pending{{root.get(), 0}};
    while (!pending.empty()) {
        const auto [node, next] = pending.back();
        const auto children = node->children();
        if (next == children.size()) {
            pending.pop_back();
            continue;
        }
        ++pending.back().second;
        const std::shared_ptr<zan::Instance>& child = children[next];
        if (child->className() == kSurfaceGui) out.push_back(child);
        pending.push_back({child.get(), 0});
    }
}

// The world parts by id, the first of each id.
using PartsById = std::unordered_map<std::uint32_t, const Gui::WorldPart*>;

PartsById partsById(const std::vector<Gui::WorldPart>& parts) {
    PartsById byId;
    byId.reserve(parts.size());
    for (const Gui::WorldPart& part : parts) byId.try_emplace(part.id, &part);
    return byId;
}

// The part a SurfaceGui's "_SurfacePartId" names: only a whole number that
// is a part's id names one.
const Gui::WorldPart* partNamed(const PartsById& parts, double partId) {
    if (!(partId >= 0 && partId <= 4294967295.0) || partId != std::floor(partId)) return nullptr;
    const auto found = parts.find(static_cast<std::uint32_t>(partId));
    return found == parts.end() ? nullptr : found->second;
}

// The camera's view through a width x height window.
ViewVolume viewThrough(Vec3 eye, Vec3 forward, Vec3 right, Vec3 up, int width, int height) {
    return {eye, forward, right, up, kTanHalfFieldOfView * width / height, kTanHalfFieldOfView, height};
}

std::array<Vec3, 4> cornersOf(const zan::gui::Surface& s) {
    return {s.origin, plus(s.origin, s.uAxis), plus(plus(s.origin, s.uAxis), s.vAxis), plus(s.origin, s.vAxis)};
}

// Appends a view for each SurfaceGui that is placed on a part of the frame,
// faces the camera within its MaxDistance and lies in the view, laid out
// with the items the frame has left (none once the canvases before it
// used them up).
void collectViews(const std::vector<std::shared_ptr<zan::Instance>>& surfaceGuis, bool interactive,
                  const PartsById& parts, const ViewVolume& view, std::size_t& items,
                  std::vector<Gui::SurfaceView>& views) {
    for (const auto& inst : surfaceGuis) {
        if (items > zan::gui::kMaxItems) return;
        const Gui::WorldPart* part = partNamed(parts, inst->number("_SurfacePartId", 0));
        if (!part) continue;
        const auto surface = zan::gui::surface(*inst, part->position, part->size, part->rotation);
        if (!surface || !surface->visibleFrom(view.eye, inst->number("MaxDistance", 0)) ||
            view.hides(cornersOf(*surface)))
            continue;
        Gui::SurfaceView placed;
        placed.surface = *surface;
        placed.items = zan::gui::surfaceLayout(inst, {surface->width, surface->height}, true, items);
        items += placed.items.size();
        placed.partId = static_cast<int>(part->id);
        placed.zOffset = inst->number("ZOffset", 0);
        placed.alwaysOnTop = inst->boolean("AlwaysOnTop", false);
        placed.interactive =
            interactive && inst->boolean("Active", true) && inst->boolean("_SurfaceCanQuery", false);
        views.push_back(std::move(placed));
    }
}

// What of a width x height canvas can show the item's text: what its clip
// leaves of the canvas, cut for a text to what the camera shows of the
// canvas where the text's glyphs are a pixel or more on screen.
ShownArea textShown(const CanvasSight& sight, const zan::gui::Item& item, double width, double height) {
    const ShownArea clip = shownArea(item, width, height);
    const DrawProperties& look = drawProperties(*item.inst);
    if (!look.textClass) return clip;
    // No text size the item's text is drawn at is farther from 0 than this.
    const TextSource& source = look.textSource;
    const double largestSize = std::abs(source.scaled ? firstScaledSize(item.h) : source.size * item.scale);
    const ShownArea seen = sight.forText(largestSize);
    return {{std::max(clip.x.from, seen.x.from), std::min(clip.x.to, seen.x.to)},
            {std::max(clip.y.from, seen.y.from), std::min(clip.y.to, seen.y.to)}};
}

// The clip of a canvas item: none, or its rectangle in canvas pixels.
struct CanvasClip {
    bool on = false;
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CanvasClip&) const = default;
};

CanvasClip clipOf(const zan::gui::Item& item) {
    if (!item.clipped) return {};
    return {true, item.clipX, item.clipY, item.clipW, item.clipH};
}

// The four user clip planes around the clip's rectangle, or all of them off.
void setClipPlanes(const CanvasClip& clip) {
    if (!clip.on) {
        for (int i = 0; i < 4; ++i) glDisable(GL_CLIP_PLANE0 + i);
        return;
    }
    const GLdouble planes[4][4] = {{1, 0, 0, -clip.x},
                                   {-1, 0, 0, clip.x + clip.w},
                                   {0, 1, 0, -clip.y},
                                   {0, -1, 0, clip.y + clip.h}};
    for (int i = 0; i < 4; ++i) {
        glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
        glEnable(GL_CLIP_PLANE0 + i);
    }
}

}  // namespace

const Gui::SurfaceGuiIndex& Gui::surfaceGuis() {
    SurfaceGuiIndex& index = surfaceGuiIndex_;
    const std::uint64_t revision = zan::Instance::treesRevision();
    if (index.treesRevision == revision && index.worldRoot == surfaceRoot && index.playerRoot == playerGui)
        return index;
    index.worldRoot = surfaceRoot;
    index.playerRoot = playerGui;
    index.treesRevision = revision;
    index.world.clear();
    index.player.clear();
    findSurfaceGuis(surfaceRoot, index.world);
    findSurfaceGuis(playerGui, index.player);
    return index;
}

void Gui::placeSurfaces(const std::vector<WorldPart>& parts, Vec3 position, Vec3 target, int width, int height,
                        double now) {
    surfaceViews.clear();
    occluders.clear();
    if (!playerGui || width <= 0 || height <= 0) return;
    cameraPos = position;
    cameraForward = normalised(minus(target, position));
    cameraRight = normalised({-cameraForward.z, 0, cameraForward.x});
    cameraUp = cross(cameraRight, cameraForward);
    viewportW = width;
    viewportH = height;
    clock = now;
    const SurfaceGuiIndex& found = surfaceGuis();
    // Most frames have no SurfaceGui: the parts need no index then.
    if (found.world.empty() && found.player.empty()) return;
    const PartsById byId = partsById(parts);
    const ViewVolume view = viewThrough(cameraPos, cameraForward, cameraRight, cameraUp, width, height);
    std::size_t items = 0;
    collectViews(found.world, false, byId, view, items, surfaceViews);
    collectViews(found.player, true, byId, view, items, surfaceViews);
    std::stable_sort(surfaceViews.begin(), surfaceViews.end(), [](const SurfaceView& a, const SurfaceView& b) {
        if (a.alwaysOnTop != b.alwaysOnTop) return !a.alwaysOnTop;
        return a.zOffset < b.zOffset;
    });
    const bool canBeHidden = std::any_of(surfaceViews.begin(), surfaceViews.end(),
                                         [](const SurfaceView& view) { return view.interactive && !view.alwaysOnTop; });
    if (!canBeHidden) return;
    for (const WorldPart& part : parts)
        if (!part.hasYaw && part.transparency < 1)
            occluders.push_back({static_cast<int>(part.id), part.position, scaled(part.size, 0.5), part.rotation});
}

void Gui::drawSurfaces(const std::vector<WorldPart>& parts, Vec3 position, Vec3 target, int width, int height,
                       double now) {
    placeSurfaces(parts, position, target, width, height, now);
    if (surfaceViews.empty()) return;
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The lift above the face is below the depth buffer's step beyond about
    // 100 studs, where the part's face would show through the canvas in
    // stripes; the offset pulls the canvas a few depth steps nearer at
    // every distance (slope-scaled where the face is seen at an angle).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kCanvasOffsetFactor, kCanvasOffsetUnits);
    const std::shared_ptr<zan::Instance> hot = hoveredObject();
    glMatrixMode(GL_MODELVIEW);
    const ViewVolume camera = viewThrough(cameraPos, cameraForward, cameraRight, cameraUp, width, height);
    // Counted and drawn alike: what of each item's text the camera shows.
    const auto shownOn = [&camera](const SurfaceView& view) {
        return [&s = view.surface, sight = CanvasSight(view.surface, camera)](const zan::gui::Item& item) {
            return textShown(sight, item, s.width, s.height);
        };
    };
    // The canvases' text has an allowance of its own, handed out from the
    // canvas drawn last down, so that it never takes the screen's away.
    std::size_t itemCount = 0;
    for (const SurfaceView& view : surfaceViews) itemCount += view.items.size();
    glyphGrants_.resize(itemCount);
    std::size_t glyphsLeft = glyphAllowance(width, height);
    for (auto view = surfaceViews.rbegin(); view != surfaceViews.rend(); ++view) {
        itemCount -= view->items.size();
        glyphsLeft = grantGlyphs(view->items, shownOn(*view), glyphsLeft,
                                 std::span(glyphGrants_).subspan(itemCount, view->items.size()));
    }
    const std::size_t* grant = glyphGrants_.data();
    PaintBatch batch;
    for (const SurfaceView& view : surfaceViews) {
        if (view.items.empty()) continue;
        if (view.alwaysOnTop) glDisable(GL_DEPTH_TEST);
        else glEnable(GL_DEPTH_TEST);
        const zan::gui::Surface& s = view.surface;
        const GLdouble canvas[16] = {s.uAxis.x / s.width,  s.uAxis.y / s.width,  s.uAxis.z / s.width,  0,
                                     s.vAxis.x / s.height, s.vAxis.y / s.height, s.vAxis.z / s.height, 0,
                                     s.normal.x,           s.normal.y,           s.normal.z,           0,
                                     s.origin.x,           s.origin.y,           s.origin.z,           1};
        const auto shown = shownOn(view);
        glPushMatrix();
        glMultMatrixd(canvas);
        // Items that share a clip go to the driver together: the batch is
        // drawn only before the clip planes change, and at the canvas's end.
        std::optional<CanvasClip> planesSet;
        for (const zan::gui::Item& item : view.items) {
            const CanvasClip clip = clipOf(item);
            if (clip != planesSet) {
                batch.draw();
                setClipPlanes(clip);
                planesSet = clip;
            }
            batch.allowGlyphs(*grant++);
            drawItem(batch, item, hot, shown(item));
        }
        batch.draw();
        glPopMatrix();
    }
    glPopAttrib();
}

Gui::SurfaceHit Gui::surfacePointer(int x, int y) const {
    SurfaceHit best;
    if (surfaceViews.empty() || viewportH <= 0) return best;
    const double k = kTanHalfFieldOfView / viewportH;
    const Vec3 direction = plus(plus(cameraForward, scaled(cameraRight, (2.0 * x - viewportW) * k)),
                                scaled(cameraUp, (viewportH - 2.0 * y) * k));
    double bestT = kFarthestHit;
    for (auto view = surfaceViews.rbegin(); view != surfaceViews.rend(); ++view) {
        if (!view->interactive) continue;
        double t = 0;
        const auto hit = view->surface.intersect(cameraPos, direction, t);
        if (!hit || t < kNearestHit || t >= bestT) continue;
        std::shared_ptr<zan::Instance> target = zan::gui::hitTest(view->items, hit->x, hit->y);
        if (!target && zan::gui::hoverSet(view->items, hit->x, hit->y).empty()) continue;
        if (!view->alwaysOnTop && t > kNearestHit &&
            std::any_of(occluders.begin(), occluders.end(), [&](const Occluder& box) {
                return box.partId != view->partId && blocks(box, cameraPos, direction, t);
            }))
            continue;
        best = {&*view, hit->x, hit->y, std::move(target)};
        bestT = t;
        if (view->alwaysOnTop) break;
    }
    return best;
}

}  // namespace guiclient
