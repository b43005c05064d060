/*
 * Copies the program name and arguments, then builds the null-terminated pointer array over those
 * copies.
 */
#include "platform/argument_vector.h"

namespace platform {

ArgumentVector::ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
    strings_.reserve(args.size() + 1);
    strings_.push_back(program);
    strings_.insert(strings_.end(), args.begin(), args.end());
    // Pointers are taken only after the last insertion, since moving a short string moves its
    // characters.
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

}  // namespace platform
