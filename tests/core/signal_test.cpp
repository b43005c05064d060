// Signals: connection ids, firing order and arguments, listeners that change
// the table or fire again while a fire runs, and an exception from a listener.
#include "core/signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan {
namespace {

// Ids come from a counter that disconnecting does not lower: after 3 is dropped the next id is 4.
// An old id kept by a caller therefore cannot hit a later listener.
TEST(Signal, IdsStartAtOneAndAreNeverReused) {
    Signal s;
    EXPECT_EQ(s.connect([](auto&) {}), 1);
    EXPECT_EQ(s.connect([](auto&) {}), 2);
    EXPECT_EQ(s.connect([](auto&) {}), 3);
    s.disconnect(3);
    EXPECT_EQ(s.connect([](auto&) {}), 4);
}

TEST(Signal, FiresInConnectionOrderWithTheSameArguments) {
    Signal s;
    std::vector<std::string> calls;
    const std::vector<Value> args{1.0, std::string("x")};
    for (const char* name : {"a", "b", "c"}) {
        // The name is captured by value because the loop variable is gone by the time the signal
        // fires.
        s.connect([&, name](const std::vector<Value>& got) {
            // Addresses are compared, not contents: a listener must see the caller's own vector,
            // so a copy made on the way would fail here.
            EXPECT_EQ(&got, &args);
            calls.push_back(name);
        });
    }
    s.fire(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    Signal().fire({});  // no listeners: nothing happens
}

TEST(Signal, UnknownIdsAreIgnoredByDisconnect) {
    Signal s;
    int calls = 0;
    const int id = s.connect([&](auto&) { ++calls; });
    s.disconnect(id);
    // Zero, a negative number, an id already disconnected and one not yet given out must all leave
    // the table alone. The listener connected next then accounts for the single call.
    for (int bad : {0, -1, id, 99}) s.disconnect(bad);
    s.connect([&](auto&) { ++calls; });
    s.fire({});
    EXPECT_EQ(calls, 1);
}

// Each case connects listeners 1..3 that record their number and apply an
// action to the signal while it fires.
struct ReentryCase {
    const char* what;
    std::function<void(Signal&, int self, std::vector<int>& calls)> action;  // run by listener 1
    std::vector<int> firstFire;
    std::vector<int> secondFire;
};

TEST(Signal, ListenersMayChangeTheTableWhileItFires) {
    // The first list shows what the running fire does: it skips a listener disconnected before its
    // turn and does not reach one connected meanwhile. The second list shows the table that the
    // action left behind.
    const ReentryCase cases[] = {
        {"disconnects a later one", [](Signal& s, int, auto&) { s.disconnect(2); }, {1, 3}, {1, 3}},
        {"disconnects itself", [](Signal& s, int self, auto&) { s.disconnect(self); }, {1, 2, 3}, {2, 3}},
        {"connects a new one",
         [](Signal& s, int, auto& calls) { s.connect([&calls](auto&) { calls.push_back(4); }); },
         {1, 2, 3},
         {1, 2, 3, 4}},
        {"disconnects all others", [](Signal& s, int, auto&) { s.disconnect(2), s.disconnect(3); }, {1}, {1}},
        {"disconnects everyone then connects one",
         [](Signal& s, int self, auto& calls) {
             // Listener 1 removes itself too and may still finish its work, so the new listener is
             // connected from a function no longer in the table. The running fire ends with {1}
             // and the next gives {4}.
             for (int id : {self, 2, 3}) s.disconnect(id);
             s.connect([&calls](auto&) { calls.push_back(4); });
         },
         {1},
         {4}},
    };
    for (const auto& c : cases) {
        Signal s;
        std::vector<int> calls;
        // Limits the action to the first fire. Otherwise the second fire would change the table
        // again instead of only showing it.
        bool acted = false;
        s.connect([&](auto&) {
            calls.push_back(1);
            if (!acted) {
                acted = true;
                // The 1 is both the recorded number and the real id, since each case starts with a
                // fresh signal and this listener is connected first.
                c.action(s, 1, calls);
            }
        });
        s.connect([&](auto&) { calls.push_back(2); });
        s.connect([&](auto&) { calls.push_back(3); });
        s.fire({});
        EXPECT_EQ(calls, c.firstFire) << c.what;
        calls.clear();
        s.fire({});
        EXPECT_EQ(calls, c.secondFire) << c.what;
    }
}

TEST(Signal, ReconnectedFunctionIsNotCalledByTheRunningFire) {
    Signal s;
    std::vector<int> calls;
    Listener second = [&](auto&) { calls.push_back(2); };
    int secondId = 0;
    // The id is captured by reference because it is assigned only after this listener is
    // connected. During the fire id 2 is dropped and the same function comes back as id 3, which
    // counts as new and waits for the next fire.
    s.connect([&](auto&) {
        calls.push_back(1);
        s.disconnect(secondId);
        secondId = s.connect(second);
    });
    secondId = s.connect(second);
    s.fire({});
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_EQ(secondId, 3);
}

TEST(Signal, NestedFireRunsToItsEndFirst) {
    Signal s;
    std::vector<std::string> calls;
    int depth = 0;
    s.connect([&](auto&) {
        calls.push_back("a" + std::to_string(depth));
        // The increment comes before the nested fire, so the inner call sees 1 and does not
        // recurse. Order: a0, then the inner a1 and b2, then the outer b2, with depth already at 2
        // for both b calls.
        if (depth++ == 0) s.fire({});
    });
    s.connect([&](auto&) { calls.push_back("b" + std::to_string(depth)); });
    s.fire({});
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "b2", "b2"}));
}

TEST(Signal, ListenerStateCapturedByValueIsNotKept) {
    Signal s;
    std::vector<int> seen;
    // The raised count is lost after each fire, as happens when a copy of the stored function is
    // called. A listener that needs lasting state must refer to it, as it does with seen.
    s.connect([&seen, count = 0](auto&) mutable { seen.push_back(++count); });
    s.fire({});
    s.fire({});
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
}

TEST(Signal, ExceptionStopsTheFireAndReachesTheCaller) {
    Signal s;
    std::vector<int> calls;
    s.connect([&](auto&) { calls.push_back(1); });
    s.connect([&](auto&) -> void { throw std::runtime_error("boom"); });
    s.connect([&](auto&) { calls.push_back(3); });
    EXPECT_THROW(s.fire({}), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1}));

    Signal empty;
    // Connecting an empty function is accepted; the failure shows only when the fire tries to call
    // it.
    empty.connect(Listener{});
    EXPECT_THROW(empty.fire({}), std::bad_function_call);
}

}  // namespace
}  // namespace zan
