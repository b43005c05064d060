// The cache folder kept within its size: the files written longest ago go
// first, when the folder is taken up and as files are written into it, however
// many writers share it; only the cache's own regular files are counted or
// removed, and a folder that is a link is never trimmed through.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "client/disk/disk_cache.h"
#include "client/disk/folder_limit.h"
#include "tests/client/disk/named_pipe.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The name of the cache file numbered n.
std::string entry(unsigned n) {
    char name[32];
    std::snprintf(name, sizeof name, "%016x.bin", n);
    return name;
}

// Puts a file of `size` bytes into the folder, written `age` seconds ago.
void put(const TempFolder& folder, const std::string& name, std::size_t size, int age) {
    writeFile(folder / name, std::string(size, 'x'));
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

bool has(const TempFolder& folder, const std::string& name) {
    return fs::exists(fs::symlink_status(folder / name));
}

// What the regular files in the folder hold, whatever their names.
std::uintmax_t folderBytes(const TempFolder& folder) {
    std::uintmax_t total = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
        if (file.is_regular_file() && !file.is_symlink()) total += file.file_size();
    return total;
}

diskcache::FolderLimit cacheLimit(const std::string& folder, std::uintmax_t maxBytes) {
    return diskcache::FolderLimit(folder, maxBytes, diskcache::isCacheFileName);
}

TEST(FolderLimit, TakingUpAFolderRemovesItsOldestFilesFirst) {
    TempFolder folder;
    put(folder, entry(1), 400, 40);
    put(folder, entry(2), 400, 30);
    put(folder, entry(3), 400, 20);
    put(folder, entry(4), 400, 10);
    diskcache::FolderLimit limit = cacheLimit(folder.path() + "/", 1000);
    EXPECT_FALSE(has(folder, entry(1)));
    EXPECT_FALSE(has(folder, entry(2)));
    EXPECT_TRUE(has(folder, entry(3)));
    EXPECT_TRUE(has(folder, entry(4)));
}

TEST(FolderLimit, OnlyTheCachesOwnRegularFilesAreCountedOrRemoved) {
    TempFolder folder, outside;
    writeFile(outside / "big", std::string(5000, 'x'));
    put(folder, entry(1), 600, 100);
    put(folder, entry(1) + ".1234.5678.tmp", 300, 200);  // left by a write that never ended
    put(folder, entry(2), 600, 1);
    put(folder, "notes.txt", 5000, 1000);
    put(folder, "00000000000000ab.bin.old", 5000, 1000);
    fs::create_symlink(outside / "big", folder / entry(3));
    fs::create_directory(folder / entry(4));
    const NamedPipe pipe(folder / entry(5));
    ASSERT_TRUE(pipe.made());
    diskcache::FolderLimit limit = cacheLimit(folder.path(), 1000);
    // Had the other names or the link's target counted, entry 2 would have gone too.
    EXPECT_FALSE(has(folder, entry(1)));
    EXPECT_FALSE(has(folder, entry(1) + ".1234.5678.tmp"));
    EXPECT_TRUE(has(folder, entry(2)));
    EXPECT_TRUE(has(folder, "notes.txt"));
    EXPECT_TRUE(has(folder, "00000000000000ab.bin.old"));
    EXPECT_TRUE(has(folder, entry(3)));
    EXPECT_TRUE(has(folder, entry(4)));
    EXPECT_TRUE(has(folder, entry(5)));
    EXPECT_TRUE(fs::exists(outside / "big"));
}

TEST(FolderLimit, WritingPastTheLimitTrimsToThreeQuartersOfIt) {
    TempFolder folder;
    diskcache::FolderLimit limit = cacheLimit(folder.path() + "/", 1000);
    // Rewriting a file takes no more room than it did.
    for (int i = 0; i < 5; ++i) limit.write(folder / entry(1), std::string(300, 'x'));
    fs::last_write_time(folder / entry(1), fs::file_time_type::clock::now() - std::chrono::seconds(50));
    limit.write(folder / entry(2), std::string(300, 'x'));
    fs::last_write_time(folder / entry(2), fs::file_time_type::clock::now() - std::chrono::seconds(40));
    limit.write(folder / entry(3), std::string(300, 'x'));
    EXPECT_EQ(folderBytes(folder), 900u);

    limit.write(folder / entry(4), std::string(300, 'x'));
    EXPECT_EQ(folderBytes(folder), 600u);
    EXPECT_FALSE(has(folder, entry(1)));
    EXPECT_FALSE(has(folder, entry(2)));
    EXPECT_TRUE(has(folder, entry(3)));
    EXPECT_TRUE(has(folder, entry(4)));

    // A file larger than the whole limit is not kept, and takes nothing out.
    limit.write(folder / entry(5), std::string(1001, 'x'));
    EXPECT_FALSE(has(folder, entry(5)));
    EXPECT_EQ(folderBytes(folder), 600u);
}

TEST(FolderLimit, TwoWritersOfOneFolderNeverLeaveItPastTheLimit) {
    TempFolder folder;
    // As two processes would: neither knows what the other wrote.
    diskcache::FolderLimit first = cacheLimit(folder.path() + "/", 1000);
    diskcache::FolderLimit second = cacheLimit(folder.path() + "/", 1000);
    for (unsigned i = 0; i < 12; ++i) {
        (i % 2 == 0 ? first : second).write(folder / entry(i), std::string(300, 'x'));
        EXPECT_TRUE(has(folder, entry(i))) << "write " << i;
        EXPECT_LE(folderBytes(folder), 1000u) << "after write " << i;
    }
}

TEST(FolderLimit, AFolderThatIsALinkIsNeitherTrimmedNorWrittenThrough) {
    TempFolder place, real;
    put(real, entry(1), 800, 100);
    put(real, entry(2), 800, 50);
    fs::create_symlink(real.path(), place / "cache");
    diskcache::FolderLimit limit = cacheLimit(place / "cache/", 1000);
    limit.write(place / "cache/" + entry(3), std::string(300, 'x'));
    EXPECT_TRUE(has(real, entry(1)));
    EXPECT_TRUE(has(real, entry(2)));
    EXPECT_FALSE(has(real, entry(3)));
}

}  // namespace
