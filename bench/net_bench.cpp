// Throughput of small reliable messages through NetClient and NetServer on
// the loopback interface, both ends pumped by this one thread.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(reliableMessages)
    ->ArgNames({"batch", "toClient"})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->UseRealTime();

BENCHMARK_MAIN();
