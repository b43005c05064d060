#pragma once
// What an HTTP request gave: the response read, or why there was none.
#include <string>

namespace zan {

struct HttpResponse {
    int status = 0;     // the server's status code (any, 4xx and 5xx too); 0 when no response was had
    std::string body;   // raw bytes, chunked coding removed
    std::string error;  // empty when a response was had
};

}  // namespace zan
