// Throughput of small reliable messages through NetClient and NetServer on
// the loopback interface, both ends pumped by this one thread; and how many
// full world snapshots sent unreliably reach a client that reads its socket
// once per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/net.h"
#include "tests/net/transport_loopback.h"

namespace {

struct Link {
    Link() {
        const int port = nettest::listenOnFreePort(server);
        ready = port != 0 && client.startConnect("127.0.0.1", port) &&
                nettest::pumpUntil([&] { return client.connected() && server.peerCount() == 1; },
                                   [&] {
                                       client.poll(1, nullptr);
                                       server.poll(1, nullptr, nullptr);
                                   });
    }
    zan::NetServer server;
    zan::NetClient client;
    bool ready = false;
};

const zan::Json& inputMessage() {
    static const zan::Json m(zan::Json::Object{
        {"t", "input"}, {"mx", 0.5}, {"mz", -1}, {"jump", false}, {"yaw", 1.25}});
    return m;
}

// Each iteration sends a batch of messages, from the client to the server or
// back, and pumps both ends until the receiver has taken all of it.
void reliableMessages(benchmark::State& state) {
    Link link;
    if (!link.ready) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const auto batch = static_cast<std::size_t>(state.range(0));
    const bool toClient = state.range(1) != 0;
    std::size_t received = 0;
    const auto countAtClient = [&](const zan::Json&) { ++received; };
    const auto countAtServer = [&](int, const zan::Json&, int) { ++received; };
    for (auto _ : state) {
        const std::size_t target = received + batch;
        for (std::size_t i = 0; i < batch; ++i) {
            if (toClient)
                link.server.send(1, inputMessage(), true);
            else
                link.client.send(inputMessage(), true);
        }
        while (received < target) {
            link.client.poll(0, countAtClient);
            link.server.poll(0, countAtServer, nullptr);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}

// A full snapshot of 5,000 parts, about 560 KB of text: some 400 datagrams.
const zan::Json& fullSnapshot() {
    static const zan::Json m = [] {
        zan::Json::Array parts;
        for (int i = 0; i < 5000; ++i)
            parts.push_back(zan::Json::Object{{"id", i + 1},
                                              {"n", "Part" + std::to_string(i)},
                                              {"p", zan::Json::Array{i * 0.125 - 300, 2.5, -i * 0.375}},
                                              {"s", zan::Json::Array{4, 1.2, 4}},
                                              {"c", zan::Json::Array{0.625, 0.5, 0.375}}});
        return zan::Json(zan::Json::Object{{"t", "snapshot"}, {"full", true}, {"parts", std::move(parts)}});
    }();
    return m;
}

// The server sends one full snapshot unreliably every 50 ms (its 20 Hz), the
// client reads its socket once per 60 Hz frame. Reports the share of the
// snapshots that arrived whole.
void unreliableFullSnapshots(benchmark::State& state) {
    Link link;
    if (!link.ready) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::int64_t sent = 0, received = 0;
    const auto countAtClient = [&](const zan::Json&) { ++received; };
    for (auto _ : state) {
        link.server.send(1, fullSnapshot(), false);
        ++sent;
        for (int frame = 0; frame < 3; ++frame) {
            link.server.poll(0, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(16'667));
            link.client.poll(0, countAtClient);
        }
    }
    state.counters["delivered"] = static_cast<double>(received) / static_cast<double>(sent);
}

}  // namespace

BENCHMARK(unreliableFullSnapshots)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(reliableMessages)
    ->ArgNames({"batch", "toClient"})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->UseRealTime();

BENCHMARK_MAIN();
