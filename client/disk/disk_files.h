#pragma once
// Naming and replacing the files the client keeps in its per-user data folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace diskcache {

// The file-system path for UTF-8 path text. Text that is not valid UTF-8
// (bad or truncated sequences, overlong forms, surrogates, code points past
// U+10FFFF) throws std::filesystem::filesystem_error.
std::filesystem::path utf8Path(const std::string& text);

// The player's per-user data folder, which SDL names from "Zandrel" and
// "Player" and creates when missing, with a trailing separator; empty when
// there is none.
std::string playerFolder();

// Replaces the file at path by data in one step: data goes to a temporary
// file beside it, which is then renamed over it, so readers see the whole old
// or the whole new file. Nothing happens for an empty path or empty data;
// failures are silent and leave the old file (or none) in place.
void write(const std::string& path, const std::string& data);

// The name of the file that a temporary file of write() is to replace, as a
// view into name: "a.bin" for "a.bin.1234.5678.tmp" (the target's name, two
// decimal numbers each after a dot, then ".tmp"); empty when name is no such
// temporary.
std::string_view temporaryTarget(std::string_view name);

}  // namespace diskcache
