// File names as UTF-8 text, and the disk write that replaces a whole file
// through a temporary one, so that no reader or second writer sees half of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/disk/disk_files.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Gives bare names, subfolders included, in whatever order the iterator meets them. The tests
// compare with a list of one name, so the order does not matter there and a leftover temporary
// shows as a second entry.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(Utf8Path, KeepsValidTextAsItIs) {
    // The multi-byte texts sit at the edges of what UTF-8 allows: "\xF4\x8F\xBF\xBF" is U+10FFFF,
    // the last code point, and "\xED\x9F\xBF" is U+D7FF, the last one before the surrogates.
    for (const std::string text : {"", "settings.txt", "/home/x/D\xC3\xA9j\xC3\xA0/a.txt", "\xE2\x82\xAC",
                                   "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(diskcache::utf8Path(text).native(), text);
    }
}

TEST(Utf8Path, RejectsTextThatIsNotUtf8) {
    // Covers sequences cut short, a stray continuation byte, overlong forms of "/" (C0 AF and E0
    // 80 AF), the surrogate U+D800 and U+110000, one past the last code point.
    for (const std::string text : {"\xC3", "a\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                   "\xF5\x80\x80\x80", "\xE2\x82", "\xC3\x41", "\xFF"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_THROW(diskcache::utf8Path(text), fs::filesystem_error);
    }
}

TEST(DiskWrite, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "settings.txt";
    writeFile(path, "an older and longer content");
    // The new text is shorter than the old, so writing over the old bytes without truncating would
    // leave their tail behind.
    diskcache::write(path, "1 0 0.5");
    EXPECT_EQ(readFile(path), "1 0 0.5");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"settings.txt"});
}

TEST(DiskWrite, KeepsBinaryData) {
    TempFolder folder;
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "a".
    const std::string data("a\0b\r\n\xFF", 6);
    diskcache::write(folder / "x.bin", data);
    EXPECT_EQ(readFile(folder / "x.bin"), data);
}

TEST(DiskWrite, EmptyPathOrDataDoesNothing) {
    TempFolder folder;
    const std::string path = folder / "kept.txt";
    writeFile(path, "old");
    // Empty data does not truncate: the old file stays as it was.
    diskcache::write(path, "");
    EXPECT_EQ(readFile(path), "old");
    diskcache::write(folder / "new.txt", "");
    EXPECT_FALSE(fs::exists(folder / "new.txt"));
    diskcache::write("", "data");
    EXPECT_EQ(entries(folder.path()).size(), 1u);
}

TEST(DiskWrite, MissingFolderCreatesNothing) {
    TempFolder folder;
    diskcache::write(folder / "missing/settings.txt", "1 0 0.5");
    EXPECT_TRUE(entries(folder.path()).empty());
}

TEST(DiskWrite, FailedRenameRemovesTheTemporaryFile) {
    TempFolder folder;
    const std::string target = folder / "busy";
    fs::create_directory(target);
    writeFile(target + "/inside", "x");  // a non-empty folder cannot be replaced
    diskcache::write(target, "data");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"busy"});
    EXPECT_EQ(readFile(target + "/inside"), "x");
}

TEST(DiskWrite, ConcurrentWritersLeaveOneWholeContent) {
    TempFolder folder;
    const std::string path = folder / "shared.bin";
    // Different letters and lengths make a mixture, a cut or a leftover tail differ from both
    // strings.
    const std::string a(200000, 'a'), b(300000, 'b');
    for (int round = 0; round < 20; ++round) {
        std::thread first([&] { diskcache::write(path, a); });
        std::thread second([&] { diskcache::write(path, b); });
        first.join();
        second.join();
        const std::string content = readFile(path);
        // Either writer may rename last, so both results are right.
        EXPECT_TRUE(content == a || content == b) << "round " << round << ", size " << content.size();
    }
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"shared.bin"});
}

}  // namespace
