// The message dispatcher on the session parts it changes: each message
// type's effect, members that are missing or malformed, the teleport's
// checks, integers out of range, and the types the session ignores. No
// window and no socket are needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "client/world/interpolation.h"
#include "net/replicate.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/client/message_state.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"

namespace {

using zan::Json;

// What the dispatcher may change, for before-and-after checks.
struct Visible {
    // Dispatcher::visible() fills these members by position, so their order here and there must
    // agree.
    std::string status, error, playerName;
    bool teleport = false;
    int snapshotCount = 0;
    bool welcomed = false, running = false;
    std::size_t tools = 0, parts = 0;

    // Compares each member, so one added here joins the before-and-after checks once visible()
    // fills it.
    bool operator==(const Visible&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on two Visible values
// fails, so it has to stay in the same namespace as the struct.
void PrintTo(const Visible& v, std::ostream* out) {
    *out << "status '" << v.status << "' error '" << v.error << "' welcomed " << v.welcomed << " running "
         << v.running << " teleport " << v.teleport << " snapshots " << v.snapshotCount;
}

// The job matters to the teleport tests: a teleport naming "job-a" again leads to the server the
// session is already on and is ignored.
Options currentOptions() {
    Options options;
    options.job = "job-a";
    options.ticket = "ticket-a";
    options.api.clear();  // no web API: picture downloads fail at once
    return options;
}

// The session parts the dispatcher changes, with the current server's options.
struct Targets : MessageState {
    Targets() {
        hudtest::cacheFolder();  // the welcome's downloads use a cache folder of the test's own
        options = currentOptions();
    }

    // targets() is called again for each message, so a test can change the clock or the options
    // between two messages.
    void dispatch(const Json& message) { dispatchMessage(message, targets()); }
    void receive(const std::string& text) { dispatch(Json::parse(text)); }
};

class Dispatcher : public testing::Test {
protected:
    void receive(const std::string& text) { session.receive(text); }
    // Copies plain values out of the session, so a result taken before a message still holds the
    // old state after it.
    Visible visible() const {
        return {session.status.text,     session.status.error,   session.status.playerName,
                session.status.teleport.has_value(), session.snapshotCount, session.status.welcomed,
                session.status.running,  session.tools.size(),   session.snapshots.partMap.parts().size()};
    }

    // GoogleTest builds a new fixture for each test, so each starts with a fresh session. Tests
    // that need several sessions make their own Targets.
    Targets session;
};

TEST_F(Dispatcher, WelcomeMarksTheSessionWelcomedWithThePlayersName) {
    receive(R"({"t":"welcome","name":"Ann","opts":{"shiftlock":false},"game":{"id":5}})");
    EXPECT_TRUE(session.status.welcomed);
    EXPECT_EQ(session.status.playerName, "Ann");
    EXPECT_EQ(session.status.text, "playing as Ann");
    // A later welcome updates the name; one without a string name gives "".
    receive(R"({"t":"welcome","name":7})");
    EXPECT_TRUE(session.status.welcomed);
    EXPECT_EQ(session.status.playerName, "");
    EXPECT_EQ(session.status.text, "playing as ");
    // A name that is no string is not an error: the session keeps running.
    EXPECT_TRUE(session.status.running);
    EXPECT_EQ(session.status.error, "");
}

TEST_F(Dispatcher, WelcomeSaysWhichSettingsTheGameOffers) {
    struct Case {
        const char* message;
        bool shadows, shiftLock;
    };
    // Only a false under the exact member name withdraws a setting. The number 0, the misspelt
    // "shiftLock" and missing "opts" all leave it on offer.
    const std::vector<Case> cases{
        {R"({"t":"welcome","opts":{"shadows":false,"shiftlock":false}})", false, false},
        {R"({"t":"welcome","opts":{"shadows":true,"shiftlock":false}})", true, false},
        {R"({"t":"welcome","opts":{"shadows":0,"shiftlock":1}})", true, true},
        {R"({"t":"welcome","opts":{"shiftLock":false}})", true, true},
        {R"({"t":"welcome"})", true, true}};
    for (const Case& c : cases) {
        // Both flags start as the opposite of what is expected, so a message that leaves one alone
        // fails instead of passing on the value of the case before.
        session.hud.shadowsSettable = !c.shadows;
        session.hud.shiftLockSettable = !c.shiftLock;
        receive(c.message);
        EXPECT_EQ(session.hud.shadowsSettable, c.shadows) << c.message;
        EXPECT_EQ(session.hud.shiftLockSettable, c.shiftLock) << c.message;
    }
}

TEST_F(Dispatcher, OverlayMessagesReachTheOverlay) {
    receive(R"({"t":"welcome","name":"Ann","friends":[4]})");
    receive(R"({"t":"players","list":[{"id":4,"n":"Bo"}]})");
    receive(R"({"t":"chat","name":"Bo","text":"hi"})");
    receive(R"({"t":"notice","text":"Go"})");
    receive(R"({"t":"hp","v":30})");
    receive(R"({"t":"badge","name":"B"})");
    receive(R"({"t":"friendreq","from":5,"name":"Cy"})");
    receive(R"({"t":"friend_status","id":5})");
    const social::Hud& hud = session.hud;
    EXPECT_EQ(session.status.playerName, "Ann");
    // Friend 4 comes from the welcome's list, and 5 is added by the messages that follow, so the
    // later ones extend the set instead of replacing it.
    EXPECT_EQ(hud.friends, (std::set<std::int64_t>{4, 5}));
    ASSERT_EQ(hud.players.size(), 1u);
    EXPECT_EQ(hud.chatHistory, (std::deque<std::string>{"Bo: hi"}));
    EXPECT_EQ(hud.notice, "Go");
    EXPECT_EQ(hud.hp, 30);
    EXPECT_EQ(hud.toasts.size(), 2u);
}

// Passes every check against currentOptions(), so a test that changes one member knows which check
// refused the message.
constexpr const char* acceptedTeleport =
    R"({"t":"teleport","host":"10.0.0.2","port":7401,"job_id":"job-b","ticket":"ticket-b"})";

TEST_F(Dispatcher, AcceptedTeleportNamesTheNextServerAndEndsTheSession) {
    // The welcome has to come first, because a teleport is ignored until the session is welcomed.
    receive(R"({"t":"welcome","name":"Ann"})");
    receive(acceptedTeleport);
    ASSERT_TRUE(session.status.teleport);
    EXPECT_EQ(session.status.teleport->host, "10.0.0.2");
    EXPECT_EQ(session.status.teleport->port, 7401);
    EXPECT_EQ(session.status.teleport->job, "job-b");
    EXPECT_EQ(session.status.teleport->ticket, "ticket-b");
    EXPECT_EQ(session.status.text, "teleporting");
    // Clearing running is what ends the session. The teleport value beside it tells this end from
    // a kick, which clears running too but leaves teleport empty.
    EXPECT_FALSE(session.status.running);
    EXPECT_EQ(session.status.error, "");  // no message box
    EXPECT_TRUE(session.status.welcomed);

    // A second teleport in the same poll finds the session ended and is ignored.
    receive(R"({"t":"teleport","host":"10.0.0.3","port":7402,"job_id":"job-c","ticket":"ticket-c"})");
    EXPECT_EQ(session.status.teleport->host, "10.0.0.2");
    EXPECT_EQ(session.status.teleport->job, "job-b");

    // The session follows it by rewriting its options.
    session.status.teleport->applyTo(session.options);
    // applyTo() must carry over all four values: a new host with the old ticket or job would not
    // name the server the message meant.
    EXPECT_EQ(session.options.host, "10.0.0.2");
    EXPECT_EQ(session.options.port, 7401);
    EXPECT_EQ(session.options.job, "job-b");
    EXPECT_EQ(session.options.ticket, "ticket-b");
}

TEST_F(Dispatcher, PortsAtBothEndsOfTheRangeAreAccepted) {
    // The values next to these, 0 and 65536, are among the refused cases of the next test.
    for (const int port : {1, 65535}) {
        // Needs a new session for each port: the first accepted teleport ends its session, and a
        // second one there would be ignored.
        Targets fresh;
        fresh.receive(R"({"t":"welcome"})");
        fresh.receive(R"({"t":"teleport","host":"h","job_id":"j2","ticket":"k","port":)" + std::to_string(port) +
                      "}");
        ASSERT_TRUE(fresh.status.teleport);
        EXPECT_EQ(fresh.status.teleport->port, port);
    }
}

TEST_F(Dispatcher, TeleportFailingACheckIsIgnoredWithoutReport) {
    receive(R"({"t":"welcome","name":"Ann"})");
    const Visible before = visible();
    // Returns the accepted teleport with the given members put in place of its own, so each case
    // differs from a good message in a single point.
    const auto teleportWith = [](const std::string& members) {
        Json message = Json::parse(acceptedTeleport);
        const Json changes = Json::parse(members);
        for (const auto& [name, value] : changes.object()) {
            // A null here removes the member: {"ticket":null} tests a teleport that has no ticket
            // at all, not one whose ticket is null.
            if (value.isNull()) std::get<Json::Object>(message.value).erase(name);
            else std::get<Json::Object>(message.value)[name] = value;
        }
        return message;
    };
    // The port must be a whole number from 1 to 65535, and the three texts must be non-empty
    // strings. "job-a" is well formed but refused as the job the session already has.
    const std::vector<std::string> cases = {
        R"({"port":7400.5})",       R"({"port":0})",        R"({"port":65536})",  R"({"port":-1})",
        R"({"port":"7401"})",       R"({"port":1e300})",    R"({"port":null})",   R"({"host":""})",
        R"({"host":null})",         R"({"host":5})",        R"({"ticket":""})",   R"({"ticket":null})",
        R"({"job_id":""})",         R"({"job_id":null})",   R"({"job_id":"job-a"})",
        R"({"job_id":["job-b"]})",
    };
    for (const std::string& members : cases) {
        SCOPED_TRACE(members);
        session.dispatch(teleportWith(members));
        // The state from before the loop serves all cases, so nothing may build up over a run of
        // refused messages either.
        EXPECT_EQ(visible(), before);
    }
    // A port that is no number at all, as the JSON value may hold in memory.
    Json nanPort = Json::parse(acceptedTeleport);
    // NaN compares false with everything, so a check that only refuses ports below 1 or above
    // 65535 would let it through. JSON text has no way to write it, hence the change after
    // parsing.
    std::get<Json::Object>(nanPort.value)["port"] = std::numeric_limits<double>::quiet_NaN();
    session.dispatch(nanPort);
    EXPECT_EQ(visible(), before);
}

TEST_F(Dispatcher, TeleportBeforeTheWelcomeIsIgnored) {
    // A fresh session is already running, so only the missing welcome can be the reason that this
    // otherwise good teleport is refused.
    const Visible before = visible();
    receive(acceptedTeleport);
    EXPECT_EQ(visible(), before);
}

TEST_F(Dispatcher, KickEndsTheSessionWithItsText) {
    struct Case {
        const char* message;
        const char* status;
        const char* error;
    };
    // Only the exact reason "invalid ticket" is replaced by advice for the player, and only in the
    // error. The status line keeps the server's own words, and "Invalid Ticket" with capitals
    // passes through unchanged.
    const Case cases[] = {
        {R"({"t":"kick","reason":"invalid ticket"})", "kicked: invalid ticket",
         "This play link has expired or was already used. Open the game page and press Play again."},
        {R"({"t":"kick","reason":"You were removed."})", "kicked: You were removed.", "You were removed."},
        {R"({"t":"kick","reason":"Invalid Ticket"})", "kicked: Invalid Ticket", "Invalid Ticket"},
        // No reason: no text for a message box.
        {R"({"t":"kick"})", "kicked: ", ""},
        {R"({"t":"kick","reason":42})", "kicked: ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A kick ends its session, so each case gets a new one.
        Targets fresh;
        // Capturing must begin before the message is handled. GoogleTest allows one capture of
        // stderr at a time, and GetCapturedStderr() below ends it before the next round starts
        // another.
        testing::internal::CaptureStderr();
        fresh.receive(c.message);
        // The status text also goes to standard error as one line, even when there is no reason to
        // show.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.status) + "\n");
        EXPECT_EQ(fresh.status.text, c.status);
        EXPECT_EQ(fresh.status.error, c.error);
        EXPECT_FALSE(fresh.status.running);
        EXPECT_FALSE(fresh.status.teleport);
    }
}

TEST_F(Dispatcher, ToolsReplaceTheToolBar) {
    // An entry that is malformed still takes its slot, so the tools after it keep their positions.
    // The string "yes" is no bool and does not equip, and the number 7 gives a slot with an empty
    // name.
    receive(R"({"t":"tools","list":[{"n":"Sword","e":true},{"n":"Bucket"},{"e":"yes"},7]})");
    ASSERT_EQ(session.tools.size(), 4u);
    EXPECT_EQ(session.tools[0].name, "Sword");
    EXPECT_TRUE(session.tools[0].equipped);
    EXPECT_EQ(session.tools[1].name, "Bucket");
    EXPECT_FALSE(session.tools[1].equipped);
    EXPECT_EQ(session.tools[2].name, "");
    EXPECT_FALSE(session.tools[2].equipped);
    EXPECT_EQ(session.tools[3].name, "");

    for (const char* emptying : {R"({"t":"tools","list":[]})", R"({"t":"tools","list":{"n":"x"}})", R"({"t":"tools"})"}) {
        SCOPED_TRACE(emptying);
        // Fills the bar again before each case, or the second and third would find it empty
        // already and prove nothing.
        receive(R"({"t":"tools","list":[{"n":"Sword"}]})");
        receive(emptying);
        EXPECT_TRUE(session.tools.empty());
    }
}

TEST_F(Dispatcher, ToolBarKeepsAtMost100SlotsAnd1000BytesOfAName) {
    Json::Array list;
    for (int i = 0; i < 150; ++i) list.push_back(Json::Object{{"n", "Tool " + std::to_string(i)}});
    // Slot 0 goes far over the name limit and slot 1 sits exactly on it: the first must be cut to
    // 1000 bytes, the second kept whole. The cut name must not cost the tool its equipped flag.
    list[0] = Json::Object{{"n", std::string(200000, 'W')}, {"e", true}};
    list[1] = Json::Object{{"n", std::string(1000, 'x')}};
    session.dispatch(Json::Object{{"t", "tools"}, {"list", list}});
    ASSERT_EQ(session.tools.size(), 100u);
    EXPECT_EQ(session.tools[0].name, std::string(1000, 'W'));
    EXPECT_TRUE(session.tools[0].equipped);
    EXPECT_EQ(session.tools[1].name, std::string(1000, 'x'));
    // The first 100 of the 150 entries are kept, so the last slot is number 99 and tools 100 to
    // 149 are dropped.
    EXPECT_EQ(session.tools[99].name, "Tool 99");
}

TEST_F(Dispatcher, MazeRoundChangingTheModeTurnsTheCamera) {
    receive(R"({"t":"maze_round","mode":"maze"})");
    // Entering "maze" turns the camera to face the other way, at distance 9. Any other mode gives
    // yaw 0 and distance 11, as the end of this test shows, with the same pitch for both.
    EXPECT_EQ(session.controls.yaw, std::numbers::pi);
    EXPECT_EQ(session.controls.pitch, 0.27);
    EXPECT_EQ(session.controls.targetDistance, 9);

    // The same mode again leaves the camera where the player turned it.
    session.controls.yaw = 1;
    session.controls.pitch = 0.5;
    session.controls.targetDistance = 30;
    // The round number changes here but the mode does not: a new round alone must not take the
    // camera from the player.
    receive(R"({"t":"maze_round","mode":"maze","round":2})");
    EXPECT_EQ(session.controls.yaw, 1);
    EXPECT_EQ(session.controls.pitch, 0.5);
    EXPECT_EQ(session.controls.targetDistance, 30);

    // The order matters: the first message goes from "maze" to "lobby", the second from "lobby" to
    // no mode, so each is a change compared with the mode before it.
    for (const char* change : {R"({"t":"maze_round","mode":"lobby"})", R"({"t":"maze_round"})"}) {
        SCOPED_TRACE(change);
        // Yaw is moved off 0 again because the first case leaves it there, and the second could
        // then pass without turning anything.
        session.controls.yaw = 1;
        receive(change);
        EXPECT_EQ(session.controls.yaw, 0);
        EXPECT_EQ(session.controls.pitch, 0.27);
        EXPECT_EQ(session.controls.targetDistance, 11);
    }
}

TEST_F(Dispatcher, MazeRoundWithoutAModeAtTheStartLeavesTheCamera) {
    // A mode that is no string reads as empty, which is also the mode at the start, so nothing has
    // changed and the camera keeps its starting values. The round is still read.
    receive(R"({"t":"maze_round","mode":7,"round":1})");
    EXPECT_EQ(session.controls.yaw, 0);
    EXPECT_EQ(session.controls.pitch, 0.45);
    EXPECT_EQ(session.controls.targetDistance, 20);
    EXPECT_EQ(session.maze.round, 1);
}

TEST_F(Dispatcher, MazeRoundReadsItsMembers) {
    receive(R"({"t":"maze_round","mode":"maze","watch":"Bob","round":3.9,"countdown":-2.5,"boss":"5",
                "hits":2147483647,"escape":true,"ending":1})");
    EXPECT_EQ(session.maze.mode, "maze");
    EXPECT_EQ(session.maze.watched, "Bob");
    EXPECT_EQ(session.maze.round, 3);       // truncated
    EXPECT_EQ(session.maze.countdown, -2);  // towards zero
    EXPECT_EQ(session.maze.boss, 0);        // no number
    // The largest int is accepted as it is. The next message sends 2147483648 as the round, one
    // more, and that reads as missing.
    EXPECT_EQ(session.maze.hits, 2147483647);
    EXPECT_TRUE(session.maze.escape);
    EXPECT_FALSE(session.maze.ending);  // no bool

    // Numbers an int cannot hold read as missing; missing members reset.
    receive(R"({"t":"maze_round","mode":"maze","round":2147483648,"countdown":-1e12,"boss":1e300})");
    EXPECT_EQ(session.maze.round, 0);
    EXPECT_EQ(session.maze.countdown, 0);
    EXPECT_EQ(session.maze.boss, 0);
    // Absent from the second message, so the 2147483647 of the first does not linger: each message
    // describes the whole round, not a change to it.
    EXPECT_EQ(session.maze.hits, 0);
    EXPECT_EQ(session.maze.watched, "");
    EXPECT_FALSE(session.maze.escape);

    Json nanRound = Json::parse(R"({"t":"maze_round","mode":"maze","round":4})");
    // Converting NaN to an int is undefined behaviour in C++, so the reader has to refuse it
    // before the conversion, and a plain range check that NaN slips past is not enough.
    std::get<Json::Object>(nanRound.value)["round"] = std::numeric_limits<double>::quiet_NaN();
    session.dispatch(nanRound);
    EXPECT_EQ(session.maze.round, 0);
}

TEST_F(Dispatcher, SnapshotsReachThePartMapLightingAndCount) {
    receive(R"({"t":"snapshot","time":100,"full":true,"lighting":{"clock":6},
                "parts":[{"id":1,"n":"Base","p":[0,1,0]},{"id":2,"n":"Tower"}]})");
    EXPECT_EQ(session.snapshotCount, 1);
    EXPECT_EQ(session.lighting.clock, 6);
    EXPECT_EQ(session.snapshots.partMap.parts().size(), 2u);

    // Not later than the newest buffered snapshot: applied, not counted.
    receive(R"({"t":"snapshot","time":100,"parts":[{"id":3}],"gone":[2]})");
    EXPECT_EQ(session.snapshotCount, 1);
    EXPECT_EQ(session.snapshots.partMap.parts().size(), 2u);
    // The size alone cannot show that the message was applied: part 3 came and part 2 went, so
    // there are two parts before and after.
    EXPECT_TRUE(session.snapshots.partMap.parts().contains(3));

    // Later than 100, so the buffer takes it and the count rises, though it names no parts.
    receive(R"({"t":"snapshot","time":100.05})");
    EXPECT_EQ(session.snapshotCount, 2);
    EXPECT_EQ(session.lighting.clock, 6);  // no "lighting": unchanged

    // The next frame shows the buffered parts: the render time is still at
    // the older snap.
    std::vector<DrawPart> frameParts;
    interpolateFrame(session.snapshots, 0.016, 0.016, frameParts);
    // Part 2 is drawn although the part map has already dropped it, and part 3 is not drawn yet: a
    // frame is built from the buffered snapshots, not from the current state of the map.
    ASSERT_EQ(frameParts.size(), 2u);
    EXPECT_EQ(frameParts[0].name, "Base");
    EXPECT_EQ(frameParts[0].position.y, 1);
    EXPECT_EQ(frameParts[1].name, "Tower");
}

// The loading screen learns the game from the first welcome only, and
// counts what has come in.
TEST_F(Dispatcher, LoadingScreenFollowsTheWelcomeGuiPlayersAndSnapshots) {
    // A reference, so the checks below see what each later message changes.
    const loading::Screen& screen = session.loading;
    session.now = 2.5;
    receive(R"({"t":"welcome","name":"Ann","game":{"name":"Obby","creator":"Bo","id":42}})");
    EXPECT_TRUE(screen.started);
    // The start is taken from the session's clock at the welcome. The second welcome at 4 must not
    // move it, or the loading screen would begin again.
    EXPECT_EQ(screen.startedAt, 2.5);
    EXPECT_EQ(screen.gameName, "Obby");
    EXPECT_EQ(screen.creator, "Bo");
    // valid() says only that a download was started. With no web API set it fails at once, and the
    // test does not look at its result.
    EXPECT_TRUE(screen.logoDownload.valid());
    EXPECT_TRUE(screen.thumbnailDownload.valid());

    session.now = 4;
    receive(R"({"t":"welcome","name":"Cy","game":{"name":"Other","creator":"Di","id":7}})");
    EXPECT_EQ(screen.startedAt, 2.5);
    EXPECT_EQ(screen.gameName, "Obby");
    // The second welcome is not ignored as a whole: the player's name follows it, while the game
    // shown on the loading screen stays.
    EXPECT_EQ(session.status.playerName, "Cy");

    EXPECT_FALSE(screen.guiReceived);
    EXPECT_FALSE(screen.playersReceived);
    // An empty player list counts as received, and so does the "gui" message below without a tree:
    // the screen waits for the messages, not for their content.
    receive(R"({"t":"players","list":[]})");
    receive(R"({"t":"gui"})");
    EXPECT_TRUE(screen.guiReceived);
    EXPECT_TRUE(screen.playersReceived);

    // Only the snapshots the buffer takes are counted.
    receive(R"({"t":"snapshot","time":100})");
    receive(R"({"t":"snapshot","time":100})");
    receive(R"({"t":"snapshot","time":100.05})");
    // Three snapshots arrive, but the second has the same time as the first and is not buffered,
    // which leaves two.
    EXPECT_EQ(screen.snapshots, 2);
    EXPECT_FALSE(screen.fading);  // the session, not the dispatcher, ends loading
}

// The pictures come from the web API: the platform icon, and the game's
// thumbnail only for a game id above 0 that fits an int.
TEST(DispatcherPictures, WelcomeDownloadsTheLogoAndTheThumbnailOfAValidGameId) {
    hudtest::cacheFolder();
    // Pairs the welcome's "game" with the thumbnail path it should lead to, where an empty path
    // means no download. An id with a fraction is truncated, so 42.9 asks for game 42, while the
    // string "42" is no number and asks for nothing.
    for (const auto& [game, thumbnail] : std::vector<std::pair<std::string, std::string>>{
             {R"({"id":42})", "/render/game/42.rgba"},
             {R"({"id":42.9})", "/render/game/42.rgba"},
             {R"({"id":0})", ""},
             {R"({"id":-3})", ""},
             {R"({"id":1e300})", ""},
             {R"({"id":"42"})", ""},
             {"7", ""}}) {
        SCOPED_TRACE(game);
        // A server for each case, so its list of requests holds nothing from the case before.
        zantest::LoopbackServer api({zantest::answer(zantest::httpText(404, ""))});
        {
            // Has to be destroyed before the requests are read below. A download still on its way
            // would otherwise be missing from the list.
            MessageState session;
            session.options.api = api.url("");
            dispatchMessage(Json::parse(R"({"t":"welcome","name":"Ann","game":)" + game + "}"), session.targets());
            EXPECT_EQ(session.loading.thumbnailDownload.valid(), !thumbnail.empty());
        }  // waits for the downloads
        // A set, because the two downloads may reach the server in either order.
        std::set<std::string> asked;
        for (const std::string& request : api.requests()) asked.insert(zantest::requestTarget(request));
        // The icon does not depend on the game, so it is asked for even when the id is refused or
        // "game" is no object.
        std::set<std::string> expected{"/render/favicon.rgba"};
        if (!thumbnail.empty()) expected.insert(thumbnail);
        EXPECT_EQ(asked, expected);
    }
}

TEST_F(Dispatcher, OtherMessagesChangeNothing) {
    // "Nothing" means the members of Visible. Some of these messages do reach the overlay or the
    // GUI, which this state leaves out.
    const Visible before = visible();
    // The type must match exactly, so a capital letter or a trailing space makes it unknown. A
    // type that is no string and a message that is no object must be ignored without throwing.
    for (const char* message :
         {R"({"t":"hp","v":5,"m":10})", R"({"t":"gui","tree":{"c":"PlayerGui","n":"PlayerGui"}})",
          R"({"t":"guiupdate","tree":{}})", R"({"t":"players","list":[]})", R"({"t":"chat","name":"a","text":"b"})",
          R"({"t":"Welcome","name":"x"})", R"({"t":"welcome "})",
          R"({"t":["welcome"]})", R"({"name":"x"})", R"(["welcome"])", R"("kick")", "null"}) {
        SCOPED_TRACE(message);
        receive(message);
        EXPECT_EQ(visible(), before);
    }
}

// An offer opens the purchase dialog, with its picture from the web API; an
// open dialog takes the keyboard and the pointer from everything else.
TEST_F(Dispatcher, PurchaseOffersOpenTheDialogWhichTakesTheControls) {
    TempFolder home;  // for the picture cache
    // Must be set before the offer below, whose picture download uses the cache. The last argument
    // makes it replace a value already in the environment.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // Answers each request with 404: the test needs to see what is asked for, not a picture.
    zantest::LoopbackServer api([](const std::string&) { return zantest::answer(zantest::httpText(404, "")); });
    session.options.api = api.url("");
    std::vector<bool> focusCalls;
    // Records each call, so the test can tell that the chat focus was given up through the
    // callback and not just by clearing the flag.
    session.hud.onChatFocus = [&focusCalls](bool focused) { focusCalls.push_back(focused); };
    Controls& controls = session.controls;

    // A "cancelled" result leaves a closed dialog closed, and the controls alone.
    session.hud.chatFocused = true;
    // A key held down before the dialog opens. It must be let go when the dialog takes the
    // keyboard, or it would go on acting behind it.
    controls.keys[26] = true;
    receive(R"({"t":"pass_result","status":"cancelled"})");
    EXPECT_EQ(session.passDialog.state, 0);
    EXPECT_TRUE(session.hud.chatFocused);
    EXPECT_TRUE(controls.keys[26]);

    // All three are set first, so that the check after the offer proves that opening the dialog
    // cleared each of them.
    controls.jumpLatch = controls.rightDrag = controls.mouseLocked = true;
    receive(R"({"t":"pass_offer","token":3,"name":"Sword","image":true,"image_id":12})");
    EXPECT_EQ(session.passDialog.state, 1);
    EXPECT_EQ(session.passDialog.token, 3);
    EXPECT_FALSE(session.hud.chatFocused);
    // Exactly one call: the offer released the focus, and the "cancelled" result before it made no
    // call.
    EXPECT_EQ(focusCalls, std::vector<bool>{false});
    EXPECT_FALSE(controls.keys[26]);
    EXPECT_FALSE(controls.jumpLatch || controls.rightDrag || controls.mouseLocked);

    // Stops the test here if no download was started, because waiting on a future without a shared
    // state is undefined.
    ASSERT_TRUE(session.passDialog.pictureDownload.valid());
    session.passDialog.pictureDownload.wait();
    // Read only after the wait, when the request has surely been made. The offer's image_id of 12
    // becomes the number in the path.
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(zantest::requestTarget(api.requests()[0]), "/render/pass/12.rgba");
}

TEST_F(Dispatcher, PurchaseResultsReachTheDialogAndTheGui) {
    receive(R"({"t":"gui","tree":{"c":"PlayerGui","n":"PlayerGui"}})");
    session.controls.keys[26] = true;
    // No offer came before this, so the dialog is closed. Unlike "cancelled", a "purchased" result
    // opens it, and so releases the held key just as an offer does.
    receive(R"({"t":"pass_result","status":"purchased","balance":40,"pass_id":4,"owns":true})");
    EXPECT_EQ(session.passDialog.state, 3);
    EXPECT_EQ(session.passDialog.infoText, "You now have 40 Zancoin.");
    // The same message serves two receivers: the dialog shows the balance, and the GUI notes pass
    // 4 as owned.
    EXPECT_EQ(session.gui.ownedPasses, std::set<int>{4});
    EXPECT_FALSE(session.controls.keys[26]) << "the result opened the dialog";
}

// The GUI runtime's messages reach it: the GUI loads under the welcomed
// name, and "hp" reads missing numbers as 100.
TEST_F(Dispatcher, GuiMessagesReachTheGuiRuntime) {
    guiclient::Gui& gui = session.gui;
    receive(R"({"t":"hp","v":5,"m":10})");  // before the GUI: nothing to change
    receive(R"({"t":"welcome","name":"Ann"})");
    // This and the pass result arrive before the GUI is loaded. Both must be kept, as the checks
    // after the "gui" message show, so that the server may send them in this order.
    receive(R"({"t":"surfaceupdate","surfaces":{"c":"Folder","n":"Surfaces"}})");
    receive(R"({"t":"pass_result","pass_id":4,"owns":true})");
    receive(R"({"t":"gui","uid":9,"tree":{"c":"PlayerGui","n":"PlayerGui","k":[{"c":"ScreenGui","n":"Main"}]},
                "shared":[{"c":"RemoteEvent","n":"Ping"}]})");
    // The lines below follow pointers that exist only once the GUI has loaded, so a failure has to
    // end the test here.
    ASSERT_TRUE(gui.playerGui);
    // The "gui" message brings the user's id but no name; the name was remembered from the
    // welcome.
    EXPECT_EQ(gui.player->name(), "Ann");
    EXPECT_EQ(gui.userId, 9);
    EXPECT_TRUE(gui.surfaceRoot);
    EXPECT_EQ(gui.ownedPasses, std::set<int>{4});

    // An update replaces the tree instead of adding to it: "Other" appears and "Main" is gone.
    receive(R"({"t":"guiupdate","tree":{"c":"PlayerGui","n":"PlayerGui","k":[{"c":"ScreenGui","n":"Other"}]}})");
    EXPECT_TRUE(gui.playerGui->findFirstChild("Other", false));
    EXPECT_FALSE(gui.playerGui->findFirstChild("Main", false));

    int fired = 0;
    // "Ping" came in the "shared" list of the "gui" message and is found under ReplicatedStorage.
    // The "remote" message below names the same event and must fire it once.
    zan::findByPath(gui.dataModel->service("ReplicatedStorage"), "Ping")->OnClientEvent.connect(
        [&fired](const std::vector<zan::Value>&) { ++fired; });
    receive(R"({"t":"remote","name":"Ping","args":[]})");
    EXPECT_EQ(fired, 1);

    // The health is above 100, the value a missing maximum would read as, so the two numbers must
    // be taken together from the message.
    receive(R"({"t":"hp","v":150,"m":200})");
    EXPECT_EQ(gui.humanoid->number("MaxHealth", 0), 200);
    EXPECT_EQ(gui.humanoid->number("Health", 0), 150);
    // Here "v" is no number and "m" is missing. Both fall back to 100, and the 150 and 200 from
    // the message before are not kept.
    receive(R"({"t":"hp","v":"x"})");
    EXPECT_EQ(gui.humanoid->number("MaxHealth", 0), 100);
    EXPECT_EQ(gui.humanoid->number("Health", 0), 100);
}

}  // namespace
