// SHA-256 and HMAC-SHA256 against published test vectors, and the shape and
// independence of GUID texts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/crypto.h"

namespace {

struct DigestCase {
    std::string message;
    const char* hex;
};

TEST(Sha256, MatchesKnownDigests) {
    // SHA-256 padding adds one marker byte and an eight-byte length. With 55 bytes of message that
    // makes 55 + 1 + 8 = 64, exactly one block; 56 bytes already need a second one, and 119 + 9 =
    // 128 fills two blocks exactly.
    const std::vector<DigestCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths around the padding boundaries of one 64-byte block.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
    };
    for (const auto& c : cases) EXPECT_EQ(zan::sha256Hex(c.message), c.hex) << "length " << c.message.size();
}

TEST(Sha256, HashesEveryByteValue) {
    std::string all;
    // The counter is an int because a char could never reach 256. The first byte appended is NUL,
    // so code that treats the message as a C string would hash an empty text and fail.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(zan::sha256Hex(all), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880");
}

struct HmacCase {
    std::string key;
    std::string message;
    const char* hex;
};

// Builds a string from numeric byte values, so a NUL can stand in the middle; a string made from a
// plain literal would end at the first one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(HmacSha256, MatchesPublishedAndBoundaryVectors) {
    std::string key25;
    for (int i = 1; i <= 25; ++i) key25 += static_cast<char>(i);
    std::string key64, key65;
    for (int i = 0; i < 64; ++i) key64 += static_cast<char>(i);
    // Shares its first 64 bytes with key64 and adds the byte 64, which puts it just over the block
    // size.
    key65 = key64 + static_cast<char>(64);
    const std::vector<HmacCase> cases = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        // A key of exactly one block is used as it is; one byte more is hashed first.
        {key64, "message", "eb97f15211c02e38e3213edb045e8301601867c1cd49df01c687eb04f8909e98"},
        {key65, "message", "2d55f05a56fff8d5ba47a50eb1c006240377002f70e09d8862f8a5cb1c880e4a"},
        {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(zan::hmacSha256Hex(cases[i].key, cases[i].message), cases[i].hex) << "case " << i;
}

TEST(HmacSha256, KeyWithNulBytesIsNotCutShort) {
    // HMAC fills short keys up with zero bytes, so "a" and "a" followed by a NUL are the same key
    // by definition. Only the 'b' after the NUL makes these two keys differ, and it must not be
    // dropped from the test.
    EXPECT_NE(zan::hmacSha256Hex(bytes({'a', 0, 'b'}), "m"), zan::hmacSha256Hex("a", "m"));
}

TEST(Guid, HasVersionFourShape) {
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<char> variants;
    for (int i = 0; i < 200; ++i) {
        std::string guid = zan::generateGuid();
        // Stops the test on a wrong length, since the index 19 used below relies on it.
        ASSERT_EQ(guid.size(), 36u);
        EXPECT_TRUE(std::regex_match(guid, shape)) << guid;
        // Index 19 is the first digit of the fourth group: 8 + 1 + 4 + 1 + 4 + 1 = 19 characters
        // come before it.
        variants.insert(guid[19]);
    }
    EXPECT_GT(variants.size(), 1u) << "the variant digit takes more than one of 8, 9, a, b";
}

// The first GUID of a new thread.
std::string guidOfANewThread() {
    std::string guid;
    // join() makes the write to guid complete before it is returned, and keeps the captured
    // reference from outliving the local.
    std::thread([&guid] { guid = zan::generateGuid(); }).join();
    return guid;
}

TEST(Guid, ThreadsDrawFromIndependentlySeededEngines) {
    // Sized before any thread starts, so each thread writes its own element and the vector never
    // reallocates under them.
    std::vector<std::string> first(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&first, t] { first[t] = zan::generateGuid(); });
    for (auto& thread : threads) thread.join();
    std::set<std::string> distinct(first.begin(), first.end());
    distinct.insert(zan::generateGuid());
    distinct.insert(zan::generateGuid());
    // Four from the threads and two from this one; a single repeat would shrink the set.
    EXPECT_EQ(distinct.size(), 6u);

    // A forked process starts with a copy of every engine made so far. A new
    // thread on each side seeds its own, so the two draw different GUIDs; an
    // engine shared by the threads would hand both the same one.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string guid = guidOfANewThread();
        const bool written = write(pipeEnds[1], guid.data(), guid.size()) == ssize_t(guid.size());
        // _exit ends the child at once, without running the exit handlers or flushing the stdio
        // buffers it copied from the test process. The exit code tells the parent whether the
        // whole GUID was written.
        _exit(written ? 0 : 1);
    }
    // The parent has to give up its own write end before reading. Otherwise a child that dies
    // without writing would leave read() waiting for ever instead of returning 0.
    close(pipeEnds[1]);
    const std::string parentGuid = guidOfANewThread();
    // Larger than the 36 characters of a GUID, so a longer text would show in the count instead of
    // being cut to fit.
    std::string childGuid(64, '\0');
    const ssize_t got = read(pipeEnds[0], childGuid.data(), childGuid.size());
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, ssize_t(parentGuid.size()));
    // Needed for the comparison to mean anything: with the spare NULs left on, the strings would
    // differ even if both sides drew the same GUID. The length check above has already ruled out a
    // negative count.
    childGuid.resize(std::size_t(got));
    EXPECT_NE(childGuid, parentGuid);
}

}  // namespace
