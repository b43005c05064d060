// What the host copies out of scripts and keeps for them, seen through a
// count of every byte the program allocates outside Luau: a copy the budget
// would refuse is never made.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "script/host_record.h"
#include "tests/script/script_cases.h"
#include "tests/support/counted_heap.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr const char* kRefused = "false\tnot enough memory";

// A host with a lowered memory budget, and a time budget that copying tens
// of megabytes under the sanitizers on a busy machine does not reach.
struct SmallRun : ScriptRun {
    explicit SmallRun(std::size_t limit) {
        host->impl().budget.memoryLimit = limit;
        host->impl().budget.timeLimit = std::chrono::minutes(1);
        host->impl().budget.frameLimit = std::chrono::minutes(1);
    }
};

// The most the program allocated outside Luau beyond what was live when
// this was made.
class HeapGrowth {
public:
    HeapGrowth() : before_(zantest::heapLiveBytes()) { zantest::resetHeapPeak(); }
    std::size_t peak() const { return zantest::heapPeakBytes() - before_; }

private:
    std::size_t before_;
};

// A 40 MiB text in a 64 MiB budget: the script may hold it, the host may not
// copy it as well.
const std::string kBig = "local big = string.rep('k', 40 * 1024 * 1024)\n";

TEST(JsonMemory, ANameOrTextTheBudgetCannotHoldIsNeverCopied) {
    for (const std::string encoded : {
             "{[big] = 1}",
             "{a = {b = {[big] = true}}}",
             "{[big] = {}}",
             "{big}",
             "{a = big}",
         }) {
        SCOPED_TRACE(encoded);
        SmallRun run(64 * kMiB);
        const HeapGrowth heap;
        run.run(kBig + "local http = game:GetService('HttpService')\n"
                       "print(pcall(http.JSONEncode, http, " + encoded + "))");
        EXPECT_EQ(run.take(), (Lines{kRefused}));
        EXPECT_LT(heap.peak(), 4 * kMiB);
        EXPECT_LE(run.host->impl().budget.memoryUsed, 64 * kMiB);
    }
    // A name that fits is encoded.
    SmallRun run(64 * kMiB);
    run.run("local http = game:GetService('HttpService')\n"
            "print(#http:JSONEncode({[string.rep('k', 8 * 1024 * 1024)] = 1}))");
    EXPECT_EQ(run.take(), (Lines{"8388614"}));
}

}  // namespace
