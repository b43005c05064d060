// Build tool: writes a C++ source file that holds a binary file's bytes as a
// constant array, so the program carries the file in its read-only data.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: embed_file <input> <namespace> <symbol> <output.cpp>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed_file: cannot read %s\n", argv[1]);
        return 1;
    }
    // The iterators copy raw bytes without skipping whitespace. The extra parentheses around the
    // first argument keep this from being parsed as a function declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string ns = argv[2], symbol = argv[3];
    // A namespace-scope const has internal linkage by default, so the extern declarations come
    // before the definitions: without them other source files could not link to the array or its
    // size.
    std::string text = "// Generated at build time from " + std::string(argv[1]) + "\n#include <cstddef>\n"
                       "namespace " + ns + " {\nextern const unsigned char " + symbol + "[];\n"
                       "extern const std::size_t " + symbol + "Size;\nconst unsigned char " + symbol + "[] = {\n";
    // The longest entry, "255,", takes four characters and a terminator.
    char buf[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", bytes[i]);
        text += buf;
        if (i % 32 == 31) text += '\n';
    }
    text += "};\nconst std::size_t " + symbol + "Size = " + std::to_string(bytes.size()) + ";\n}\n";
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open also leaves the stream in a failed state, so this test covers it too.
    if (!out) {
        std::fprintf(stderr, "embed_file: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
