// The launcher's reading of a play link, on any argument: normalising,
// checking, the log line and the client's arguments. A link that starts the
// client gives it exactly its five options, each value free of double quotes,
// line breaks and spaces; the log line does not change when the ticket does,
// so no ticket reaches the log.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii_text.h"
#include "fuzz/check.h"
#include "launcher/launch_link.h"

namespace {

constexpr std::string_view kScheme = "zandrel-player://";

bool isPlainValue(const std::string& value) {
    return value.find_first_of("\"\r\n ") == std::string::npos;
}

// The link with the value of its query's last "ticket" piece changed, or an
// empty text when the query holds no ticket.
std::string withOtherTicket(const std::string& link) {
    const std::size_t question = link.find('?');
    if (question == std::string::npos) return "";
    std::size_t found = std::string::npos;
    for (std::size_t start = question + 1; start <= link.size();) {
        std::size_t end = link.find('&', start);
        if (end == std::string::npos) end = link.size();
        const std::size_t equals = link.find('=', start);
        if (equals < end && parseQuery("?" + link.substr(start, end - start)).contains("ticket")) found = end;
        start = end + 1;
    }
    if (found == std::string::npos) return "";
    std::string other = link;
    other.insert(found, "Zz9");
    return other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string link = normalizeLaunchUrl(inputText(data, size));
    if (link.size() >= kScheme.size() && zan::asciiLower(link.substr(0, kScheme.size())) == kScheme)
        check(link.starts_with(kScheme), "the scheme is folded to lower case");

    const std::string other = withOtherTicket(link);
    if (!other.empty() && parseQuery(other).at("ticket") != parseQuery(link).at("ticket"))
        check(launchLogLine(other) == launchLogLine(link), "the log line does not depend on the ticket");

    const PlayLink play = checkPlayLink(link);
    check(play.fault.empty() || play.fault == "url" || play.fault == "ticket" || play.fault == "host" ||
              play.fault == "port" || play.fault == "job" || play.fault == "api",
          "a fault names the link or one of its keys");
    check((play.fault == "url") == !link.starts_with("zandrel-player://play?"), "only play links are read");
    if (!play.fault.empty()) return 0;

    const std::vector<std::string> args = clientArguments(play);
    const char* const options[] = {"--ticket", "--host", "--port", "--job", "--api"};
    std::size_t at = 0;
    for (const char* option : options) {
        check(at < args.size() && args[at] == option, "the client gets its five options in order");
        ++at;
        const auto value = play.query.find(option + 2);
        if (value == play.query.end() || value->second.empty()) continue;
        check(at < args.size() && args[at] == value->second, "each option is followed by the link's value");
        check(isPlainValue(args[at]), "no argument holds a double quote, a line break or a space");
        ++at;
    }
    check(at == args.size() && args.size() >= 9, "the client gets no other arguments");
    return 0;
}
