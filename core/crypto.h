#pragma once
// SHA-256, HMAC-SHA256 (used to sign server web API requests) and random
// version-4 GUID texts.
#include <string>
#include <string_view>

namespace zan {

// Lower-case hex of the SHA-256 digest of the message (64 characters).
std::string sha256Hex(std::string_view message);

// Lower-case hex of HMAC-SHA256(key, message) (64 characters).
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// A new random version-4 GUID, "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx".
std::string generateGuid();

}  // namespace zan
