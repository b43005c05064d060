// What the JSON reader allocates while it reads a large array, counted
// through the program's own operator new.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "tests/support/counted_heap.h"

namespace {

std::string ones(std::size_t count) {
    std::string text = "1";
    for (std::size_t i = 1; i < count; ++i) text += ",1";
    return text;
}

// Beyond the storage the value keeps, the reader holds less than one more
// copy of a large array's elements at any moment.
TEST(JsonReaderMemory, LargeArraysAreNotHeldTwice) {
    constexpr std::size_t count = 100000;
    const std::string elements = ones(count);
    struct Case {
        const char* name;
        std::string text;
        bool nested;  // the large array is the "a" of the second element
    };
    const Case cases[] = {
        {"top level", "[" + elements + "]", false},
        {"inside an array and an object", "[[0],{\"a\":[" + elements + "]}]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = zantest::heapLiveBytes();
        zantest::resetHeapPeak();
        const zan::Json value = zan::Json::parse(c.text);
        const std::size_t kept = zantest::heapLiveBytes() - before;
        const std::size_t peak = zantest::heapPeakBytes() - before;

        const zan::Json& large = c.nested ? value.array().at(1).at("a") : value;
        ASSERT_EQ(large.array().size(), count);
        EXPECT_LT(peak - kept, count * sizeof(zan::Json));
    }
}

}  // namespace
