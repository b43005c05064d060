// The disk cache against a loopback web API: file names, freshness, stale
// copies when the web API fails, validators and the ".rgba" check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/disk/disk_cache.h"
#include "tests/client/disk/named_pipe.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;

// The per-user folder of this test program, made before the cache folder is
// first asked for (it is computed once per process).
const std::string& cacheFolder() {
    // Declared before the folder so that it exists when the initializer below puts its path into
    // the environment.
    static TempFolder home;
    static const std::string folder = [] {
        // Must come before directory(), which keeps its first answer for the rest of the process.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        return diskcache::directory();
    }();
    return folder;
}

// The cache folder is decided at its first use, so it is decided before any
// test runs: this program's own, not the user's, which other test programs
// write to as well.
class OwnCacheFolder : public testing::Environment {
public:
    // Environments are set up before the first test, so even a test that never calls cacheFolder()
    // itself finds the folder decided.
    void SetUp() override { cacheFolder(); }
};
// Only the registration matters, and it happens during static initialization, ahead of the test
// run. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const ownCacheFolder = testing::AddGlobalTestEnvironment(new OwnCacheFolder);

// Puts a cache file for the URL that was written `age` seconds ago.
void store(const std::string& url, const std::string& content, double age) {
    const std::string path = diskcache::entryPath(cacheFolder(), url);
    writeFile(path, content);
    // The time is set after the write, since writing would set it back to now. The cast turns the
    // fractional seconds into the whole ticks of the file clock.
    fs::last_write_time(path, fs::file_time_type::clock::now() -
                                  std::chrono::duration_cast<fs::file_time_type::duration>(
                                      std::chrono::duration<double>(age)));
}

// Accepts everything but bodies starting with "bad".
bool notBad(const std::string& body) {
    // An empty body passes here, so where the tests see one refused, the cache itself did it.
    return !body.starts_with("bad");
}

// The age limit is in seconds, like the age given to store(): with the default of 100, an entry
// stored 1000 seconds ago is stale.
std::string get(const std::string& url, double maxAge = 100) {
    return diskcache::get(url, maxAge, 2000, diskcache::kMaxEntryBytes, notBad);
}

// The cache folder is shared by all tests of the process, so the counter keeps one test from
// finding an entry that another one left, even if two servers get the same port.
std::string uniqueUrl(const LoopbackServer& server) {
    static int counter = 0;
    return server.url("/items/" + std::to_string(++counter) + "/mesh");
}

TEST(DiskCache, FolderIsCacheInThePerUserFolder) {
    const std::string& folder = cacheFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.ends_with("/Zandrel/Player/cache/")) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(&diskcache::directory(), &diskcache::directory());
}

TEST(DiskCache, FilesAreNamedAfterTheUrlHash) {
    // The name is the hash as 16 lowercase hex digits, appended directly to the folder, which
    // therefore has to end with a slash. An empty URL has a name too, and a trailing space counts
    // as part of the URL.
    EXPECT_EQ(diskcache::entryPath("/c/", "abc"), "/c/e16801510db89efd.bin");
    EXPECT_EQ(diskcache::entryPath("/c/", ""), "/c/14650fb0739d0383.bin");
    EXPECT_NE(diskcache::urlHash("http://a/items/1/mesh"), diskcache::urlHash("http://a/items/1/mesh "));
}

// An own name is exactly 16 lowercase hex digits and ".bin", optionally followed by two
// dot-separated numbers and ".tmp". Both numbers need at least one digit, so "1..tmp" and
// "1.x.tmp" fail, and a temporary of another file, such as the settings, is not the cache's.
TEST(DiskCache, OwnFileNamesAreCacheFilesAndTheirWriteTemporaries) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"e16801510db89efd.bin", true},
        {"e16801510db89efd.bin.3141592653.27.tmp", true},
        {"E16801510DB89EFD.bin", false},
        {"e16801510db89ef.bin", false},
        {"e16801510db89efd0.bin", false},
        {"e16801510db89efg.bin", false},
        {"e16801510db89efd.bin.tmp", false},
        {"e16801510db89efd.bin.1..tmp", false},
        {"e16801510db89efd.bin.1.x.tmp", false},
        {"e16801510db89efd.bin.old", false},
        {"settings.txt", false},
        {"settings.txt.1.2.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(diskcache::isCacheFileName(c.name), c.own) << c.name;
}

TEST(DiskCache, DownloadIsStoredAndThenServedFreshWithoutTheNetwork) {
    LoopbackServer server({answer(httpText(200, "mesh text"))});
    const std::string url = uniqueUrl(server);
    EXPECT_EQ(get(url), "mesh text");
    EXPECT_EQ(readFile(diskcache::entryPath(cacheFolder(), url)), "mesh text");
    EXPECT_EQ(get(url), "mesh text");
    // Both calls return the same text, so only the request count shows that the second was
    // answered from the file.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(zantest::requestTarget(server.requests()[0]), url.substr(url.find("/items")));
}

TEST(DiskCache, EntryExactlyAsOldAsTheLimitIsFreshAndOlderIsFetchedAgain) {
    LoopbackServer server({answer(httpText(200, "new"))});
    const std::string url = uniqueUrl(server);
    store(url, "old", 50);
    EXPECT_EQ(get(url, 60), "old");
    EXPECT_EQ(server.requests().size(), 0u);

    // An age of 61 against a limit of 60 makes the entry stale, so the server is asked for the
    // first time.
    store(url, "old", 61);
    EXPECT_EQ(get(url, 60), "new");
    EXPECT_EQ(server.requests().size(), 1u);
    // Replaced whole, with no temporary file left beside it.
    EXPECT_EQ(readFile(diskcache::entryPath(cacheFolder(), url)), "new");
    // A write temporary ends in ".tmp", so its extension would differ. The loop sees the entries
    // of earlier tests as well, which therefore must not leave other files here either.
    for (const auto& entry : fs::directory_iterator(cacheFolder()))
        EXPECT_EQ(entry.path().extension(), ".bin") << entry.path();
}

TEST(DiskCache, StaleEntryIsServedWhenTheWebApiFails) {
    struct Case {
        const char* what;
        zantest::Reply reply;
    };
    // Each case fails at a different point: the status, the validator, the body's length, or a
    // connection that closes without any response.
    const std::vector<Case> cases{{"status 404", answer(httpText(404, "missing"))},
                                  {"status 500", answer(httpText(500, "oops"))},
                                  {"rejected body", answer(httpText(200, "bad body"))},
                                  {"empty body", answer(httpText(200, ""))},
                                  {"connection closed", answer("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server({c.reply});
        const std::string url = uniqueUrl(server);
        store(url, "stale", 1000);
        EXPECT_EQ(get(url), "stale");
        // One request means that a failure is not retried, and the file must keep its old content,
        // since a failed download may not overwrite the only usable copy.
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(readFile(diskcache::entryPath(cacheFolder(), url)), "stale");
    }
    // No server at all.
    const std::string url = "http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort()) + "/items/9/mesh";
    // Nothing listens on this port, so the connection itself fails instead of the response.
    store(url, "stale", 1000);
    EXPECT_EQ(get(url), "stale");
}

TEST(DiskCache, NothingWithoutAnAcceptableCopy) {
    LoopbackServer server({answer(httpText(404, "missing"))});
    const std::string url = uniqueUrl(server);
    EXPECT_EQ(get(url), "");
    // A failed download leaves no file behind, so the error text "missing" can't be served later
    // as a cached body.
    EXPECT_FALSE(fs::exists(diskcache::entryPath(cacheFolder(), url)));

    // A cached file that its validator rejects counts as absent, fresh or
    // not, and is neither served nor deleted.
    store(url, "bad cached", 1);
    // At 1 second old the entry is fresh by age, but the rejection sends the call to the network,
    // which raises the count to 2. The download brings nothing usable, so the result is empty.
    EXPECT_EQ(get(url), "");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(readFile(diskcache::entryPath(cacheFolder(), url)), "bad cached");
}

TEST(DiskCache, ValidatorEndsWithWhatItAcceptedLast) {
    LoopbackServer server({answer(httpText(200, "bad download"))});
    const std::string url = uniqueUrl(server);
    store(url, "cached", 1000);
    std::vector<std::string> accepted;
    // A validator may keep what it decoded, so the last body it accepted has to be the one
    // returned. Here the download is rejected before it is recorded, and the stale copy is
    // accepted exactly once.
    const std::string body = diskcache::get(url, 100, 2000, diskcache::kMaxEntryBytes, [&](const std::string& b) {
        if (!notBad(b)) return false;
        accepted.push_back(b);
        return true;
    });
    EXPECT_EQ(body, "cached");
    EXPECT_EQ(accepted, std::vector<std::string>{"cached"});
}

TEST(DiskCache, DownloadsLargerThanTheLimitAreRefused) {
    zantest::Reply big;
    // The header announces 2001 bytes and the step sends that many 'x' after it, one more than the
    // first limit below. The limit is inclusive: 2000 refuses the body and 2001 takes it whole.
    big.steps.push_back({0, "HTTP/1.1 200 OK\r\nContent-Length: 2001\r\nConnection: close\r\n\r\n", 2001});
    LoopbackServer server({big});
    const std::string url = uniqueUrl(server);
    EXPECT_EQ(diskcache::get(url, 100, 2000, 2000, notBad), "");
    EXPECT_EQ(diskcache::get(url, 100, 2000, 2001, notBad), std::string(2001, 'x'));
}

TEST(DiskCache, ReadTakesFilesOfOneByteTo8MiB) {
    TempFolder folder;
    std::string out;
    // Starts at an impossible age, so the range check at the end proves that read() filled it in.
    double age = -1;
    EXPECT_FALSE(diskcache::read(folder / "missing.bin", out, age));
    writeFile(folder / "empty.bin", "");
    EXPECT_FALSE(diskcache::read(folder / "empty.bin", out, age));
    writeFile(folder / "big.bin", std::string(diskcache::kMaxEntryBytes + 1, 'x'));
    EXPECT_FALSE(diskcache::read(folder / "big.bin", out, age));
    // Exactly kMaxEntryBytes is still accepted, one byte more is not.
    writeFile(folder / "full.bin", std::string(diskcache::kMaxEntryBytes, 'y'));
    ASSERT_TRUE(diskcache::read(folder / "full.bin", out, age));
    EXPECT_EQ(out.size(), diskcache::kMaxEntryBytes);
    EXPECT_GE(age, 0);
    EXPECT_LT(age, 60);
}

TEST(DiskCache, NamedPipeAtAnEntrysNameCountsAsMissing) {
    LoopbackServer server({answer(httpText(200, "fresh"))});
    const std::string url = uniqueUrl(server);
    const std::string path = diskcache::entryPath(cacheFolder(), url);
    NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    std::string out;
    double age = 0;
    bool read = true;
    // Opening a named pipe for reading normally blocks until a writer appears, which would hang
    // the caller, so read() has to return by itself. The flag starts as true so that false can
    // only come from the call.
    EXPECT_TRUE(pipe.readsWithoutWaiting([&] { read = diskcache::read(path, out, age); }));
    EXPECT_FALSE(read);
    // The download goes to the network, and its file takes the pipe's place.
    std::string body;
    EXPECT_TRUE(pipe.readsWithoutWaiting([&] { body = get(url); }));
    EXPECT_EQ(body, "fresh");
    EXPECT_EQ(server.requests().size(), 1u);
    // The pipe must be replaced, not written into, or the download would never be cached under
    // this name.
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(DiskCache, RgbaSizeChecksHeaderAndLength) {
    // The header is width then height, each two bytes with the high one first, followed by four
    // bytes per pixel. The explicit length is needed because the text contains zero bytes.
    const std::string oneByOne = std::string("\0\1\0\1", 4) + "rgba";
    struct Case {
        std::string data;
        unsigned max;
        bool ok;
        unsigned width, height;
    };
    // The length must match exactly, one byte more or less fails, and neither side may be 0 or
    // above the limit: 5 by 1 has its 20 bytes but exceeds 4. The last case would need
    // 17,179,344,900 bytes of pixels, more than 32 bits can hold, and has only a header.
    const std::vector<Case> cases{
        {oneByOne, 4, true, 1, 1},
        {oneByOne + "x", 4, false, 1, 1},
        {oneByOne.substr(0, 7), 4, false, 1, 1},
        {std::string("\0\0\0\1", 4) + "rgba", 4, false, 0, 1},
        {std::string("\0\5\0\1", 4) + std::string(20, 'p'), 4, false, 5, 1},
        {std::string("\1\0\0\1", 4) + std::string(1024, 'p'), 256, true, 256, 1},
        {std::string("\xFF\xFF\xFF\xFF", 4), 65535, false, 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data.substr(0, 4)));
        unsigned width = 0, height = 0;
        EXPECT_EQ(diskcache::rgbaSize(c.data, c.max, width, height), c.ok);
        // The sizes are written even when the picture is refused, as long as the header is
        // complete.
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // With only three bytes there is no full header, so both values keep what the caller put in
    // them.
    unsigned width = 7, height = 8;
    EXPECT_FALSE(diskcache::rgbaSize(std::string("\0\1\0", 3), 4, width, height));
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 8u);
}

}  // namespace
