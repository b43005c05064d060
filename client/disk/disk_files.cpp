/*
 * Checks path text, replaces files through temporaries and recognises the names of those
 * temporaries. utf8Path rejects a bad path before write touches the disk. The name pattern that
 * write builds is the one temporaryTarget takes apart, so the two have to change together.
 */
#include "client/disk/disk_files.h"

#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

#include <SDL.h>

namespace diskcache {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Only the second byte's range depends on the lead: E0 80 80 fails because 80 is below A0,
    // while E0 A0 80 passes.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // This has to come before the continuation bytes are read, since a sequence cut off at the end
    // would index past the text.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::filesystem::path utf8Path(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0)
            throw std::filesystem::filesystem_error("path is not valid UTF-8", text,
                                                    std::make_error_code(std::errc::illegal_byte_sequence));
        i += length;
    }
    return std::filesystem::path(text);
}

void write(const std::string& path, const std::string& data) {
    if (path.empty() || data.empty()) return;
    const std::filesystem::path target = utf8Path(path);
    std::random_device random;
    const unsigned first = random();
    const unsigned second = random();
    // The temporary stays in the target's folder so that the rename does not cross file systems,
    // and the random numbers keep simultaneous writers off each other's file.
    const std::filesystem::path temporary =
        target.native() + "." + std::to_string(first) + "." + std::to_string(second) + ".tmp";

    std::error_code ignored;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return;
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing flushes what is still buffered, so a full disk may show only now; testing before
        // the close could rename a truncated file over a good one.
        file.close();
        if (file.fail()) {
            std::filesystem::remove(temporary, ignored);
            return;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, target, renameError);
    if (renameError) std::filesystem::remove(temporary, ignored);
}

std::string_view temporaryTarget(std::string_view name) {
    static constexpr std::string_view suffix = ".tmp";
    if (!name.ends_with(suffix)) return {};
    std::size_t end = name.size() - suffix.size();
    // Numbers are peeled off from the right: "a.bin.12.34.tmp" starts with end at 11, then 8, then
    // 5, leaving "a.bin". A dot with no digits after it is refused.
    for (int number = 0; number < 2; ++number) {
        if (end == 0) return {};
        const std::size_t dot = name.find_last_not_of("0123456789", end - 1);
        if (dot == std::string_view::npos || dot + 1 == end || name[dot] != '.') return {};
        end = dot;
    }
    return name.substr(0, end);
}

std::string playerFolder() {
    char* folder = SDL_GetPrefPath("Zandrel", "Player");
    if (!folder) return "";
    // SDL allocated the text, so it is copied before SDL_free releases it.
    std::string path(folder);
    SDL_free(folder);
    return path;
}

}  // namespace diskcache
