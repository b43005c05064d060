#pragma once
// The JSON reader behind Json::parse, open to callers that walk a text's
// objects and arrays themselves: a reader of a large message can turn the
// parts it knows straight into records of its own and read everything else
// as Json values, with the grammar, the errors and the depth limit of
// Json::parse unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zan {

class JsonReader {
public:
    // Reads `text`, which must outlive the reader, from its start.
    explicit JsonReader(const std::string& text);

    // One value at the current offset (white space before it skipped).
    Json value();
    // The same into `out`, replacing what it held.
    void value(Json& out);
    // The value at the current offset when it is a number: true with the
    // number in `out`. Any other value is read all the same (and must be
    // well-formed), and false returned.
    bool number(double& out);
    // The string at the current offset, which must be its opening quote.
    std::string str();
    // The same into `out`, replacing what it held (and reusing its storage).
    void str(std::string& out);

    // Skips white space; whether the next byte is c.
    bool next(char c) {
        skipSpace();
        return more() && data[pos] == c;
    }
    // At an object's "{": steps in; false when the object is empty (and
    // already closed).
    bool openObject();
    // Reads a member's name and the ":" after it. The name returned lies in
    // the text itself, or in `scratch` when it holds escapes; it stays valid
    // while the text and `scratch` do.
    std::string_view memberName(std::string& scratch);
    // After a member's value: true when another member follows, false when
    // the object closed.
    bool nextMember();
    // At an array's "[": steps in; false when the array is empty (and
    // already closed).
    bool openArray();
    // After an element: true when another element follows, false when the
    // array closed.
    bool nextElement();
    // After the top-level value: only white space may remain.
    void finish();

    // Throws "json: <reason> at <offset>".
    [[noreturn]] void fail(const char* reason) const;

private:
    bool more() const { return pos < size; }
    // Texts written by this system hold no white space at all, so the first
    // test nearly always ends it.
    void skipSpace() {
        if (more() && static_cast<unsigned char>(data[pos]) > ' ') return;
        skipSpaceRun();
    }
    void skipSpaceRun();
    bool startsWith(const char* word, std::size_t length) const;
    void enter();
    // Just inside an array or object: skips white space and steps over the
    // closing bracket when it comes next, the container being empty.
    bool closesAtOnce(char close);
    // After an element: skips white space, then steps over a "," (true:
    // another element follows) or the closing bracket (false); anything else
    // fails with `reason`.
    bool another(char close, const char* reason);
    void array(Json::Array& out);
    void object(Json::Object& out);
    // The number at the current offset, which begins no other kind of value.
    double numberHere();
    std::uint32_t codeUnit();
    void codePoint(std::string& out);

    // The text's bytes and length, and the byte offset reached. An offset
    // may pass the text's end by up to three bytes after a code-point escape
    // cut short by the end of the text.
    const char* data;
    std::size_t size;
    std::size_t pos = 0;
    int depth = 0;
    // The elements read so far of the arrays being read, innermost last; an
    // array is built from its own at its end, in one allocation. An array
    // that grows past largeArray elements moves to storage of its own and
    // grows there instead: built from the list, it would be held twice at
    // its end, once in the list (whose capacity the doubling growth leaves
    // up to twice its length) and once in the array.
    static constexpr std::size_t largeArray = 1024;
    std::vector<Json> pending;
};

}  // namespace zan
