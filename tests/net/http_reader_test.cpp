// The HTTP response reader fed in pieces of every size: the same result
// wherever the pieces split, chunked bodies, reads that fail, and the size limit.
#include "net/http_reader.h"

#include <gtest/gtest.h>

namespace {

// Feeds the whole response in pieces of `piece` bytes and finishes with the
// given end of reading (or as soon as the reader wants no more).
zan::HttpResponse read(const std::string& bytes, std::size_t piece, bool closedByServer = true,
                       std::size_t limit = zan::kMaxHttpResponseBytes) {
    zan::HttpResponseReader reader(limit);
    // substr shortens the last piece to what is left. The piece size must be at least 1, or the
    // loop would never advance.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (!reader.feed(std::string_view(bytes).substr(at, piece))) return reader.finish(true);
    // Reached when the reader still wanted more, so here it matters how the reading ended: a close
    // can complete an open-ended body, a failed read cannot.
    return reader.finish(closedByServer);
}

// The expected result. A failure has status 0, an empty body and an error, but status 0 without an
// error also occurs, when the head is complete and its status line holds no number.
struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string body;
    std::string error;
};

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Every case is read whole and in every smaller piece size, so that each
// boundary between pieces falls at each place in the head and the chunks.
TEST(HttpResponseReader, GivesTheSameResultWhereverThePiecesSplit) {
    // Chunk data is counted, not searched for line ends, so "3" takes "a\rb" whole. Sizes may have
    // leading blanks, a plus sign or 0x: " 4", "+5", "0x3;x" and a tab with "0X2" give 4, 5, 3 and
    // 2 bytes, which join to "Wikipediaabcde". "0xg" reads as 0 and so ends the body, while a line
    // with no digits at all is malformed.
    const Case cases[] = {
        {"sized body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", ""},
        {"bytes past the announced length are not body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", 200,
         "he", ""},
        {"empty sized body", "HTTP/1.1 204 No Content\r\ncontent-length: 0\r\n\r\n", 204, "", ""},
        {"body ended by the close", "HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\nnot here", 404, "not here", ""},
        {"chunks with an extension", kChunkedHead + "4;name=value\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", 200,
         "Wikipedia", ""},
        {"upper-case chunk sizes and trailers dropped",
         kChunkedHead + "A\r\n0123456789\r\n0\r\nTrailer: 1\r\n\r\n", 200, "0123456789", ""},
        {"CR or LF alone inside a chunk", kChunkedHead + "3\r\na\rb\r\n2\r\n\nc\r\n0\r\n\r\n", 200, "a\rb\nc", ""},
        {"status without text", "HTTP/1.1 302\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 302, "", ""},
        {"no status in a status line without a space", "HTTP/1.1\r\nRetry: 200\r\nContent-Length: 0\r\n\r\n", 0,
         "", ""},
        {"no status on a line after the status line", "HTTP/1.1 \r\n200 x\r\nContent-Length: 0\r\n\r\n", 0, "", ""},
        {"head cut before its blank line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", 0, "", "malformed response"},
        {"not an HTTP response", "SSH-2.0-server\r\n\r\n", 0, "", "malformed response"},
        {"announced length not reached", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0, "",
         "incomplete response"},
        {"chunked body without its last chunk", kChunkedHead + "4\r\nWiki\r\n5\r\npedia\r\n", 0, "",
         "incomplete response"},
        {"chunk cut short", kChunkedHead + "9\r\nWiki", 0, "", "incomplete response"},
        {"chunk sizes read as strtoul reads them",
         kChunkedHead + " 4\r\nWiki\r\n+5\r\npedia\r\n0x3;x\r\nabc\r\n\t0X2\r\nde\r\n0\r\n\r\n", 200,
         "Wikipediaabcde", ""},
        {"chunk line without a size", kChunkedHead + "4\r\nWiki\r\n;name=value\r\npedia\r\n0\r\n\r\n", 0, "",
         "malformed response"},
        {"empty chunk line", kChunkedHead + "\r\n\r\n", 0, "", "malformed response"},
        {"chunk size after a bare 0x", kChunkedHead + "0xg\r\n\r\n", 200, "", ""},
        {"unreadable length", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", 0, "", "malformed response"},
        {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", 0, "",
         "malformed response"},
    };
    for (const Case& c : cases) {
        // Size 1 splits after every byte, even inside the blank line that ends the head; the last
        // size hands over the whole response at once.
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const zan::HttpResponse response = read(c.bytes, piece);
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.body);
            EXPECT_EQ(response.error, c.error);
        }
    }
}

TEST(HttpResponseReader, ChunkedCodingIsNamedInAnyLetterCaseWithOneSpace) {
    // The two chunks hold 4 and 5 bytes and join to "Wikipedia". If the coding were not
    // recognised, the size lines would show up in the body, as the last check expects for the
    // header without a space.
    const std::string chunks = "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n";
    for (const char* line : {"Transfer-Encoding: chunked", "TRANSFER-ENCODING: CHUNKED", "transfer-encoding: Chunked"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(read("HTTP/1.1 200 OK\r\n" + std::string(line) + "\r\n\r\n" + chunks, 8192).body, "Wikipedia");
    }
    // Without the space after the colon the body is taken as it came.
    EXPECT_EQ(read("HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n" + chunks, 8192).body, chunks);
}

TEST(HttpResponseReader, ReadFailureDuringAnOpenEndedBodyIsIncomplete) {
    // With neither a length nor chunks, the close of the connection is the only mark of the end.
    // After a failed read nobody can tell whether more was to come, so the part already received
    // is dropped.
    const std::string response = "HTTP/1.1 200 OK\r\n\r\npartial";
    EXPECT_EQ(read(response, 8192, true).body, "partial");
    const zan::HttpResponse failed = read(response, 8192, false);
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(failed.body, "");
    EXPECT_EQ(failed.error, "incomplete response");
}

TEST(HttpResponseReader, NothingGrowsPastTheLimit) {
    // The limit bounds the body and, apart from it, the head and each chunk-size line.
    const std::size_t limit = 64;
    // One text that just fits and one that is a byte too long.
    const std::string full(64, 'a'), over(65, 'a');
    // Chunk sizes are hexadecimal: 20 and 21 are 32 and 33 bytes, together 65, while 40 is exactly
    // 64 and 41 is refused from its size line, before its data is in. "-1" turns into a huge
    // unsigned number and fails likewise. The head that fits has 17 bytes of status line with its
    // break, 3 of "X: " and 44 of value, 64 in all, so the break and blank line after it are not
    // counted.
    const Case cases[] = {
        {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", 0, "", "response too large"},
        {"huge announced length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 0, "",
         "response too large"},
        {"open-ended body", "HTTP/1.1 200 OK\r\n\r\n" + over, 0, "", "response too large"},
        {"chunks adding up", kChunkedHead + "20\r\n" + full.substr(32) + "\r\n21\r\n" + over.substr(32) + "\r\n0\r\n\r\n",
         0, "", "response too large"},
        {"huge chunk size", kChunkedHead + "ffffffffffff\r\n" + over, 0, "", "response too large"},
        {"announced chunk past the limit", kChunkedHead + "41\r\nabc", 0, "", "response too large"},
        {"negative chunk size", kChunkedHead + "-1\r\nabc", 0, "", "response too large"},
        {"long head, blank line included", "HTTP/1.1 200 OK\r\nX: " + over + "\r\n\r\n", 0, "",
         "response too large"},
        {"head of exactly the limit", "HTTP/1.1 200 OK\r\nX: " + full.substr(20) + "\r\n\r\nbody", 200, "body",
         ""},
        {"endless chunk-size line", kChunkedHead + std::string(70, '1'), 0, "", "response too large"},
        {"endless head", "HTTP/1.1 200 OK\r\nX: " + over, 0, "", "response too large"},
        {"exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + full, 200, full, ""},
        {"open-ended, exactly the limit", "HTTP/1.1 200 OK\r\n\r\n" + full, 200, full, ""},
        {"chunked, exactly the limit", kChunkedHead + "40\r\n" + full + "\r\n0\r\n\r\n", 200, full, ""},
    };
    for (const Case& c : cases) {
        // The verdict may not depend on how much arrives at once: in small pieces the limit is
        // passed midway, in one piece the whole excess is there from the start.
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const zan::HttpResponse response = read(c.bytes, piece, true, limit);
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.body);
            EXPECT_EQ(response.error, c.error);
        }
    }
}

TEST(HttpResponseReader, AStartThatIsNoResponseIsMalformedWhateverTheLimit) {
    // With a tiny limit, the first bytes already pass it: that they can never
    // start a response is still the verdict, in pieces of any size.
    for (const std::string bytes : {"SSH-2.0-server\r\n\r\n", "HTTP2.0 200 OK\r\n\r\n"}) {
        // "HTTP2.0" differs from a real response only at its fifth byte. In pieces of one byte the
        // limit of 0 is thus passed while the text could still be a response, and the verdict has
        // to wait for the mismatch.
        for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
            SCOPED_TRACE(bytes + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(read(bytes, piece, true, 0).error, "malformed response");
        }
    }
}

}  // namespace
