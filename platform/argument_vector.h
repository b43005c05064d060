#pragma once
// The NUL-terminated argv array that exec and posix_spawn take, built from
// strings that it keeps alive.
#include <string>
#include <vector>

namespace platform {

class ArgumentVector {
public:
    // argv[0] is `program`, followed by `args`.
    ArgumentVector(const std::string& program, const std::vector<std::string>& args);
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    char** data() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

}  // namespace platform
