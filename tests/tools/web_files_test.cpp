// Which file of its folder the demo web API serves for a request target.
#include <gtest/gtest.h>

#include "tools/web_files.h"

namespace {

// An empty expected path means that the target names no file. The query is cut off before the path
// is judged, while dot segments, empty segments and backslashes refuse the whole target instead of
// being tidied up.
TEST(WebFiles, TargetsNameFilesUnderTheFolderOnly) {
    struct Case {
        const char* target;
        const char* path;
    };
    // The percent-encoded dots are refused as they stand, and so are a target without its leading
    // slash and one with a scheme and host.
    for (const Case& c : {Case{"/render/favicon.rgba", "render/favicon.rgba"},
                          Case{"/items/100/texture?rgba=1", "items/100/texture"},
                          Case{"/items/201/clothing", "items/201/clothing"},
                          Case{"/", ""},
                          Case{"", ""},
                          Case{"render/favicon.rgba", ""},
                          Case{"/render/../../etc/passwd", ""},
                          Case{"/render/./favicon.rgba", ""},
                          Case{"/..", ""},
                          Case{"/items//mesh", ""},
                          Case{"/items/100/", ""},
                          Case{"/items/%2e%2e/mesh", ""},
                          Case{"/items\\mesh", ""},
                          Case{"http://host/items", ""}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(gameserver::webFilePath(c.target), c.path);
    }
}

}  // namespace
