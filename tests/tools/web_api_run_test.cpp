// The demo web API as the client meets it: files of its folder by their
// request path, nothing outside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "net/http.h"
#include "tests/support/child_process.h"
#include "tests/support/web_api_process.h"

namespace {

// A request for anything the folder cannot give as a file gets 404, so the answer does not tell a
// missing file from a refused path.
TEST(WebApi, ServesTheFilesOfItsFolderOnly) {
    TempFolder folder;
    const std::string root = folder / "web";
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/items").c_str(), 0700);
    // The length is passed because the bytes begin with a zero, where a plain C string would end.
    writeFile(root + "/items/texture", std::string("\0\1\0\1abcd", 8));
    // This file really exists one level above the root, so the 404s below cannot come from its
    // absence.
    writeFile(folder / "secret", "not served");
    WebApiProcess web(root);
    ASSERT_GT(web.port(), 0);

    const zan::HttpResponse texture = zan::httpRequest("GET", web.base() + "/items/texture?rgba=1", "", {}, 3000);
    EXPECT_EQ(texture.status, 200) << texture.error;
    EXPECT_EQ(texture.body, std::string("\0\1\0\1abcd", 8));
    for (const char* path : {"/items/missing", "/items", "/../secret", "/items/../../secret"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(zan::httpRequest("GET", web.base() + path, "", {}, 3000).status, 404);
    }
    // GET serves this same path above, so the 405 comes from the method alone.
    EXPECT_EQ(zan::httpRequest("POST", web.base() + "/items/texture", "x", {}, 3000).status, 405);
}

}  // namespace
