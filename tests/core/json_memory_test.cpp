// What the JSON reader allocates while it reads a large array. The program
// counts every allocation through its own operator new, so it stands alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "core/json.h"

namespace {

// Bytes allocated and not yet freed, and the most there were since the last
// reset. The tests run on one thread.
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

// Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    liveBytes += size;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return static_cast<char*>(block) + kHeader;
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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
        const std::size_t before = liveBytes;
        peakBytes = before;
        const zan::Json value = zan::Json::parse(c.text);
        const std::size_t kept = liveBytes - before;
        const std::size_t peak = peakBytes - before;

        const zan::Json& large = c.nested ? value.array().at(1).at("a") : value;
        ASSERT_EQ(large.array().size(), count);
        EXPECT_LT(peak - kept, count * sizeof(zan::Json));
    }
}

}  // namespace
