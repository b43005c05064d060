// The cache folder kept within its size: the files written longest ago go
// first, when the folder is taken up and as files are written into it, and
// nothing but regular files is counted or removed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/disk/folder_limit.h"
#include "tests/client/disk/named_pipe.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Puts a file of `size` bytes into the folder, written `age` seconds ago.
void put(const TempFolder& folder, const std::string& name, std::size_t size, int age) {
    writeFile(folder / name, std::string(size, 'x'));
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

bool has(const TempFolder& folder, const std::string& name) {
    return fs::exists(fs::symlink_status(folder / name));
}

TEST(FolderLimit, TakingUpAFolderRemovesItsOldestFilesFirst) {
    TempFolder folder;
    put(folder, "a.bin", 400, 40);
    put(folder, "b.bin", 400, 30);
    put(folder, "c.bin", 400, 20);
    put(folder, "d.bin", 400, 10);
    const diskcache::FolderLimit limit(folder.path() + "/", 1000);
    EXPECT_FALSE(has(folder, "a.bin"));
    EXPECT_FALSE(has(folder, "b.bin"));
    EXPECT_TRUE(has(folder, "c.bin"));
    EXPECT_TRUE(has(folder, "d.bin"));
    EXPECT_EQ(limit.bytes(), 800u);
}

TEST(FolderLimit, OnlyRegularFilesAreCountedOrRemoved) {
    TempFolder folder, outside;
    writeFile(outside / "big", std::string(5000, 'x'));
    put(folder, "old.bin", 600, 100);
    put(folder, "new.bin", 600, 1);
    fs::create_symlink(outside / "big", folder / "link.bin");
    fs::create_directory(folder / "sub");
    const NamedPipe pipe(folder / "pipe.bin");
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(diskcache::trimFolder(folder.path(), 1000), 600u);
    EXPECT_FALSE(has(folder, "old.bin"));
    EXPECT_TRUE(has(folder, "new.bin"));
    EXPECT_TRUE(has(folder, "link.bin"));
    EXPECT_TRUE(has(folder, "sub"));
    EXPECT_TRUE(has(folder, "pipe.bin"));
    EXPECT_TRUE(fs::exists(outside / "big"));
}

TEST(FolderLimit, WritingPastTheLimitTrimsToThreeQuartersOfIt) {
    TempFolder folder;
    diskcache::FolderLimit limit(folder.path() + "/", 1000);
    // Rewriting a file counts only what it grew by.
    for (int i = 0; i < 5; ++i) limit.write(folder / "same.bin", std::string(300, 'x'));
    EXPECT_EQ(limit.bytes(), 300u);
    fs::last_write_time(folder / "same.bin", fs::file_time_type::clock::now() - std::chrono::seconds(50));
    limit.write(folder / "second.bin", std::string(300, 'x'));
    fs::last_write_time(folder / "second.bin", fs::file_time_type::clock::now() - std::chrono::seconds(40));
    limit.write(folder / "third.bin", std::string(300, 'x'));
    EXPECT_EQ(limit.bytes(), 900u);
    EXPECT_TRUE(has(folder, "same.bin"));

    limit.write(folder / "fourth.bin", std::string(300, 'x'));
    EXPECT_EQ(limit.bytes(), 600u);
    EXPECT_FALSE(has(folder, "same.bin"));
    EXPECT_FALSE(has(folder, "second.bin"));
    EXPECT_TRUE(has(folder, "third.bin"));
    EXPECT_TRUE(has(folder, "fourth.bin"));
}

}  // namespace
