#pragma once
// Reads an HTTP/1.1 response as its bytes arrive: the head up to the blank
// line, then a body delimited by Content-Length, by the chunked transfer
// coding (removed on the way) or by the close of the connection. Nothing it
// holds grows past the body limit, whatever sizes the server announces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http_response.h"

namespace zan {

class HttpResponseReader {
public:
    explicit HttpResponseReader(std::size_t maxBodyBytes);

    // Takes the next bytes received. True while more are wanted; false once the
    // body is complete or the response has failed.
    bool feed(std::string_view bytes);

    // The result once reading has ended. `closedByServer` is true when the
    // server closed the connection, false when a receive failed or timed out.
    HttpResponse finish(bool closedByServer);

private:
    enum class Stage { head, sizedBody, closeBody, chunkSize, chunkData, chunkEnd, complete, failed };

    std::string_view takeHead(std::string_view bytes);
    void startBody();
    std::string_view takeChunkSize(std::string_view bytes);
    bool fitsLimit(std::size_t more) const { return more <= maxBodyBytes_ - body_.size(); }
    void fail(const char* error);

    std::size_t maxBodyBytes_;
    Stage stage_ = Stage::head;
    std::string head_;
    std::string line_;         // a chunk-size line still being received
    std::uint64_t left_ = 0;   // body bytes still due (sized body, chunk data, CR LF after a chunk)
    int status_ = 0;
    std::string body_;
    std::string error_;
};

}  // namespace zan
