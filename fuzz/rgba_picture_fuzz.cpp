// The ".rgba" picture check on any data, for every size limit the client
// uses. An accepted picture is exactly its header and width x height pixels
// of 4 bytes with both sides 1 to the limit; the header's numbers are always
// read, and data shorter than a header leaves them alone.
#include <cstdint>

#include "client/disk/disk_cache.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string picture = inputText(data, size);
    for (const unsigned max : {256u, 512u, 1024u}) {
        unsigned width = 70000, height = 70000;
        const bool accepted = diskcache::rgbaSize(picture, max, width, height);
        if (size < 4) {
            check(!accepted && width == 70000 && height == 70000, "no header leaves the sides alone");
            continue;
        }
        check(width == (unsigned{data[0]} << 8 | data[1]) && height == (unsigned{data[2]} << 8 | data[3]),
              "the sides are the header's big-endian numbers");
        const bool fits = width >= 1 && width <= max && height >= 1 && height <= max &&
                          size == 4 + std::uint64_t{width} * height * 4;
        check(accepted == fits, "accepted exactly when the sides fit and the pixels fill the rest");
        check(!accepted || size <= diskcache::rgbaBytes(max), "an accepted picture fits the download limit");
    }
    return 0;
}
