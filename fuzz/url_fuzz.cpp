// parseUrl on any text. A URL is split only when it begins with "http://";
// its parts then put the URL together again: the host, the port text after
// the host's last ':' (read as atoi reads it) and the path, which is "/" when
// the URL has no '/' after the scheme. It is ok exactly when the host is not
// empty and the port is above 0.
#include <cstdint>
#include <string>

#include "core/ascii_text.h"
#include "fuzz/check.h"
#include "net/http.h"
#include "net/http_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url = inputText(data, size);
    const zan::ParsedUrl parsed = zan::parseUrl(url);
    check(parsed.ok == (!parsed.host.empty() && parsed.port > 0), "ok means a host and a port above 0");
    if (!url.starts_with("http://")) {
        check(!parsed.ok && parsed.host.empty() && parsed.path.empty() && parsed.port == 80,
              "a URL of another scheme gives the defaults");
        return 0;
    }
    const std::string rest = url.substr(7);
    const std::size_t slash = rest.find('/');
    const std::string hostAndPort = rest.substr(0, slash);
    check(parsed.path == (slash == std::string::npos ? "/" : rest.substr(slash)), "the path is the rest from its '/'");
    check(parsed.host.find('/') == std::string::npos && hostAndPort.starts_with(parsed.host),
          "the host comes first and holds no '/'");
    if (parsed.host.size() == hostAndPort.size()) {
        check(parsed.port == 80 && hostAndPort.find(':') == std::string::npos, "without a ':' the port is 80");
    } else {
        check(hostAndPort[parsed.host.size()] == ':' &&
                  hostAndPort.find(':', parsed.host.size() + 1) == std::string::npos,
              "the port follows the last ':'");
        check(parsed.port == zan::leadingInt(hostAndPort, parsed.host.size() + 1), "the port is read as atoi reads it");
    }
    return 0;
}
