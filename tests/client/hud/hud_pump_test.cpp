// The overlay's per-frame upkeep: expiry, picture downloads, their retries
// and the bound on how many run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "client/disk/download_tasks.h"
#include "client/hud/hud.h"
#include "client/hud/hud_layout.h"
#include "client/hud/pictures.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/support/gl_window.h"

namespace {

using social::Hud;
using zan::Json;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;

// For a test that looks at expiry alone: pump needs an address, but no picture is expected from
// it.
std::string closedApi() {
    return "http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort());
}

// Waits until no download of the overlay is still running.
void settle(const Hud& hud) {
    // A future without a shared state counts as finished. It has to be tested first, since
    // wait_for on such a future is undefined.
    auto done = [](const std::future<std::string>& f) {
        return !f.valid() || f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // Gives up after about ten seconds and returns without failing the test. The hud is const
    // here, so finished results stay in their futures until the next pump collects them; tests
    // therefore pump again after settling.
    for (int i = 0; i < 1000; ++i) {
        bool all = done(hud.faviconDownload);
        for (const auto& [id, download] : hud.downloads) all = all && done(download);
        if (all) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int requestsFor(const LoopbackServer& server, const std::string& target) {
    const auto requests = server.requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const std::string& r) {
        return zantest::requestTarget(r) == target;
    }));
}

// The window gives the tests a GL context for the textures that pump makes. It is a member of the
// fixture, so it outlives each Hud declared in a test body, and their textures can still be
// deleted.
class HudPump : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        hudtest::cacheFolder();
    }
    GlWindow gl;
};

TEST_F(HudPump, BubblesGoWithTheirNewestAndToastsAfterTheirFade) {
    Hud hud;
    hud.faviconRequested = true;  // no downloads in this test
    hud.onMessage(Json::parse(R"({"t":"chat","name":"Ann","text":"a"})"), 0);
    hud.onMessage(Json::parse(R"({"t":"chat","name":"Ann","text":"b"})"), 2);
    hud.onMessage(Json::parse(R"({"t":"chat","name":"Bob","text":"c"})"), 1);
    hud.onMessage(Json::parse(R"({"t":"badge","name":"Star"})"), 3);  // until 10
    // Ann's bubbles run until 6 and 8, Bob's until 7. A bubble whose end equals the current time
    // is already over, so Bob's goes, while Ann's newest holds her whole queue.
    hud.pump(closedApi(), 7);
    EXPECT_FALSE(hud.bubbles.contains("Bob"));
    ASSERT_TRUE(hud.bubbles.contains("Ann"));
    EXPECT_EQ(hud.bubbles.at("Ann").size(), 2u);  // the expired older one stays with the newest
    // A toast is kept for 0.3 seconds past its end to fade out. The badge ends at 10, so it is
    // still there at exactly 10.3 and gone at 10.31.
    hud.pump(closedApi(), 10.3);
    EXPECT_FALSE(hud.bubbles.contains("Ann"));
    EXPECT_EQ(hud.toasts.size(), 1u);
    hud.pump(closedApi(), 10.31);
    EXPECT_TRUE(hud.toasts.empty());
}

TEST_F(HudPump, FaviconAndHeadshotsAreTriedTwelveTimesASecondApart) {
    LoopbackServer server([](const std::string&) { return answer(httpText(404, "")); });
    const std::string api = server.url("");
    Hud hud;
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":77}]})"), 0);
    // Twenty seconds leave room for more than twelve tries a second apart, so a count of exactly
    // twelve shows the limit. Settling after each pump has every answer ready for the next one,
    // however slow the machine is.
    for (double now = 0; now < 20; now += 0.5) {
        hud.pump(api, now);
        settle(hud);
    }
    EXPECT_EQ(requestsFor(server, "/render/favicon.rgba"), 12);
    EXPECT_EQ(requestsFor(server, "/render/avatar/77-headshot.rgba"), 12);
    // Texture id 0 means that there is no picture.
    EXPECT_EQ(hud.favicon.id(), 0u);
    EXPECT_EQ(hud.retries.at(77).first, 12);
    // A player no longer listed is forgotten: coming back, it is tried anew.
    hud.onMessage(Json::parse(R"({"t":"players","list":[]})"), 20);
    EXPECT_FALSE(hud.retries.contains(77));
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":77}]})"), 20);
    // The twelve failures were forgotten with the player, so this pump asks once more, which makes
    // 13 requests in all. Settling first makes sure that the request has been answered before it
    // is counted.
    hud.pump(api, 30);
    settle(hud);
    EXPECT_EQ(requestsFor(server, "/render/avatar/77-headshot.rgba"), 13);
}

TEST_F(HudPump, AThreadThatCannotStartIsAFailedDownload) {
    LoopbackServer server([](const std::string&) { return answer(httpText(200, hudtest::picture(1, 1, 1))); });
    Hud hud;
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":5}]})"), 0);
    // The switch is not tied to this Hud, so it has to be turned off again before the pumps below,
    // which need their threads.
    downloads::failThreadStarts(true);
    hud.pump(server.url(""), 0);
    downloads::failThreadStarts(false);
    // Over at once, with no picture: counted and tried again a second later.
    EXPECT_EQ(hud.faviconTries, 1);
    EXPECT_EQ(hud.favicon.id(), 0u);
    EXPECT_EQ(hud.retries.at(5).first, 1);
    // A download that could not start leaves no entry behind. One left here would keep its user
    // from being tried again and would take up a place among the running downloads.
    EXPECT_TRUE(hud.downloads.empty());
    EXPECT_TRUE(server.requests().empty());
    // The first of these pumps comes a second after the failure and starts both downloads again; a
    // later one collects them.
    for (double now = 1; now < 3; now += 0.5) {
        hud.pump(server.url(""), now);
        settle(hud);
    }
    EXPECT_NE(hud.favicon.id(), 0u);
    EXPECT_TRUE(hud.headshots.contains(5));
}

TEST_F(HudPump, PicturesBecomeTexturesForTheirUsers) {
    LoopbackServer server([](const std::string& request) {
        if (zantest::requestTarget(request) == "/render/avatar/5-headshot.rgba")
            return answer(httpText(200, hudtest::picture(2, 2, 1)));
        if (zantest::requestTarget(request) == "/render/favicon.rgba")
            return answer(httpText(200, hudtest::picture(1, 1, 1)));
        return answer(httpText(404, ""));
    });
    Hud hud;
    // User 5 is known from a friend request alone and user 6 from the player list alone, so both
    // sources have to lead to a headshot download.
    hud.onMessage(Json::parse(R"({"t":"friendreq","from":5,"name":"Ann"})"), 0);
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":6}]})"), 0);
    for (double now = 0; now < 2; now += 0.25) {
        hud.pump(server.url(""), now);
        settle(hud);
    }
    EXPECT_NE(hud.favicon.id(), 0u);
    ASSERT_TRUE(hud.headshots.contains(5));
    EXPECT_NE(hud.headshots.at(5).id(), 0u);
    EXPECT_FALSE(hud.headshots.contains(6));
    // User 6 is answered with 404 and tried again within the loop. That try has been collected
    // too, so nothing is left running although there is no picture.
    EXPECT_TRUE(hud.downloads.empty());
}

TEST_F(HudPump, AtMostEightDownloadsRunAtOnce) {
    // Each answer takes a while, so the downloads pile up unless held back.
    LoopbackServer server([](const std::string&) {
        zantest::Reply reply = answer(httpText(404, ""));
        reply.steps.front().pauseMs = 20;
        return reply;
    });
    Hud hud;
    Json::Array list;
    for (int id = 1; id <= 30; ++id) list.push_back(Json(Json::Object{{"id", id}}));
    hud.onMessage(Json(Json::Object{{"t", "players"}, {"list", Json(list)}}), 0);
    // Four is as many toasts as the hud keeps, so none of these senders is pushed out and all four
    // want a headshot.
    for (int from = 101; from <= 104; ++from) hud.onMessage(Json(Json::Object{{"t", "friendreq"}, {"from", from}}), 0);
    hud.pump(server.url(""), 0);
    EXPECT_TRUE(hud.faviconDownload.valid());
    // The favicon counts toward the limit and holds one of the places, which leaves one fewer for
    // headshots.
    EXPECT_EQ(hud.downloads.size(), social::kMaxRunningDownloads - 1);
    // The favicon, four requests' senders and the rows the menu can show.
    const std::size_t wanted = 4 + social::layout::Menu::kMostRows;
    // Every answer is a 404, so each headshot that was tried and collected leaves a count above 0
    // in retries.
    auto asked = [&] {
        return static_cast<std::size_t>(
            std::count_if(hud.retries.begin(), hud.retries.end(), [](const auto& r) { return r.second.first > 0; }));
    };
    for (int frame = 0; frame < 1000 && asked() < wanted; ++frame) {
        // The time stands still at 0.5, less than a second after the first tries, so no retry
        // falls due. Each free place goes to a user not yet asked for, and the loop ends once all
        // have had their turn.
        hud.pump(server.url(""), 0.5);
        EXPECT_LE(hud.downloads.size() + (hud.faviconDownload.valid() ? 1 : 0), social::kMaxRunningDownloads);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle(hud);
    // Collects what was still running and gives the hud one more chance to ask for a row the menu
    // cannot show; the count must stay where it was.
    hud.pump(server.url(""), 0.5);
    EXPECT_EQ(asked(), wanted);
}

TEST_F(HudPump, HeadshotsFollowTheRowsTheMenuCanShow) {
    LoopbackServer server([](const std::string&) { return answer(httpText(200, hudtest::picture(1, 1, 1))); });
    const std::string api = server.url("");
    Hud hud;
    Json::Array list;
    for (int id = 1; id <= 200; ++id) list.push_back(Json(Json::Object{{"id", id}}));
    hud.onMessage(Json(Json::Object{{"t", "players"}, {"list", Json(list)}}), 0);
    const auto frames = [&](double from) {
        // Several pumps are needed because one pump cannot start more downloads than the limit
        // allows: the first starts some, and later ones collect them and start the rest.
        for (double now = from; now < from + 1; now += 0.25) {
            hud.pump(api, now);
            settle(hud);
        }
    };
    // Looks up headshots by row rather than by id, because the hud puts the players in a random
    // order of its own and row 0 need not be player 1.
    const auto rowsWithHeadshots = [&] {
        std::vector<int> rows;
        for (std::size_t row = 0; row < hud.players.size(); ++row)
            if (hud.headshots.contains(hud.players[row].id)) rows.push_back(static_cast<int>(row));
        return rows;
    };
    const int shown = social::layout::Menu::kMostRows;
    const auto rows = [](int from, int count) {
        std::vector<int> list;
        for (int row = from; row < from + count; ++row) list.push_back(row);
        return list;
    };
    frames(0);
    EXPECT_EQ(rowsWithHeadshots(), rows(0, shown));

    // Scrolled a little, the rows above keep theirs; scrolled far, they go.
    hud.menuFirstRow = 10;
    frames(1);
    std::vector<int> both = rows(0, shown);
    // The two ranges are simply joined, so this expectation holds while kMostRows is at most 10;
    // with more, the shared rows would be listed twice.
    for (int row : rows(10, shown)) both.push_back(row);
    EXPECT_EQ(rowsWithHeadshots(), both);
    hud.menuFirstRow = 150;
    frames(2);
    // Row 150 is far from both earlier places, so the headshots of rows 0 and 10 onward are all
    // dropped.
    EXPECT_EQ(rowsWithHeadshots(), rows(150, shown));
    // Three separate ranges were shown. A larger count would mean that a headshot still held was
    // fetched again.
    EXPECT_EQ(server.requests().size(), 1u + 3 * shown) << "the favicon and each row's headshot once";
}

TEST_F(HudPump, HeadshotsGoWithTheirUsers) {
    // Headshot answers take a while, so that one is still on its way when
    // its user leaves.
    LoopbackServer server([](const std::string& request) {
        zantest::Reply reply = answer(httpText(200, hudtest::picture(1, 1, 1)));
        // The pause of 300 ms keeps this one download running across the pump that starts it and
        // the message after that.
        if (zantest::requestTarget(request) == "/render/avatar/4-headshot.rgba") reply.steps.front().pauseMs = 300;
        return reply;
    });
    const std::string api = server.url("");
    Hud hud;
    const auto frames = [&](double from, double to) {
        for (double now = from; now < to; now += 0.25) {
            hud.pump(api, now);
            settle(hud);
        }
    };
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":1},{"id":2}]})"), 0);
    hud.onMessage(Json::parse(R"({"t":"friendreq","from":3,"name":"Ann"})"), 0);  // until 20
    frames(0, 1);
    ASSERT_TRUE(hud.headshots.contains(1) && hud.headshots.contains(2) && hud.headshots.contains(3));
    // The texture names are noted now, because the hud forgets the first one when its user leaves.
    const unsigned left = hud.headshots.at(1).id(), stays = hud.headshots.at(2).id();

    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":2},{"id":4}]})"), 1);
    // There is no settling after this pump, so the download for 4 is still under way when the
    // checks below run.
    hud.pump(api, 1);
    EXPECT_FALSE(hud.headshots.contains(1));
    // The texture itself must be deleted, not just its entry in the map. This pump makes no new
    // texture, as the answer for 4 is still to come, so the freed name cannot have been given out
    // again.
    EXPECT_EQ(glIsTexture(left), GL_FALSE);
    // The same texture name shows that a player who stays keeps the picture and is not fetched
    // anew.
    EXPECT_EQ(hud.headshots.at(2).id(), stays);
    EXPECT_TRUE(hud.headshots.contains(3)) << "the request's sender is still shown";
    ASSERT_TRUE(hud.downloads.contains(4));
    // Player 4 leaves with the download still running. The pumps that follow collect its picture
    // and must discard it, or it would stay with no user to remove it for.
    hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":2}]})"), 1);
    frames(1, 2);
    EXPECT_FALSE(hud.headshots.contains(4)) << "fetched for a user who has left";

    // The request's toast gone, its sender's headshot goes too.
    frames(20, 21);
    // The toast ends at 20 and fades until 20.3, so the pump at 20.5 removes it. The sender is in
    // no player list, which leaves player 2 as the last user with a headshot.
    EXPECT_TRUE(hud.toasts.empty());
    EXPECT_EQ(hud.headshots.size(), 1u);
    EXPECT_TRUE(hud.headshots.contains(2));
}

}  // namespace
