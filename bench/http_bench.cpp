// Download of a 50 MB body over loopback through both transports: time, and
// the process's peak memory during the download measured against the body's
// size (the high-water mark is reset before each download).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "net/http.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace {

// Serves a large in-memory body from a loopback server and fetches it with zan::httpRequest, over
// plain HTTP or TLS, and with or without an announced length. Each pass resets the kernel's memory
// peak, notes the resident size, downloads, then reads the peak, and this order is what ties the
// peak to that one download. The worst pass is reported as a multiple of the body's size.
constexpr std::size_t kBodyBytes = 50'000'000;

// A kB figure from /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const std::string& key) {
    // Splits the file on whitespace, so a label arrives as one word with its colon and the next
    // word is its number. A label that isn't found gives 0.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key + ":") {
            double kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

zantest::Reply bigBody(bool announced) {
    zantest::Reply reply;
    // Without a Content-Length, the end of the body is marked only by the connection closing, so
    // the receiver can't know the size beforehand.
    const std::string head = announced ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n"
                                       : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    reply.steps = {{0, head, kBodyBytes}};
    return reply;
}

void download(benchmark::State& state, bool secure, bool announced) {
    zantest::LoopbackServer server({bigBody(announced)}, secure ? &zantest::trustedLocalhostIdentity() : nullptr);
    const std::string url = server.url("/big", "localhost");
    double peakOverBody = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusKb("VmRSS");
        // The last argument is 67,108,864, which leaves room above the 50,000,000 bytes of the
        // body.
        zan::HttpResponse response = zan::httpRequest("GET", url, "", {}, 10000, std::size_t{64} << 20);
        const double peak = statusKb("VmHWM");
        if (response.body.size() != kBodyBytes) state.SkipWithError(("download failed: " + response.error).c_str());
        // The figures are in kB, hence the 1024: a rise from 10,000 to 60,000 kB gives 50,000 *
        // 1024 / 50,000,000 = 1.024.
        peakOverBody = std::max(peakOverBody, (peak - before) * 1024 / double(kBodyBytes));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBodyBytes));
    state.counters["peak_memory_per_body"] = peakOverBody;
}

BENCHMARK_CAPTURE(download, plain_sized, false, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(download, plain_open_ended, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(download, https_sized, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(download, https_open_ended, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
