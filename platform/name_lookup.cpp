#include "platform/name_lookup.h"

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

namespace platform {
namespace {

// How often the wait for an answer looks at the stop request.
constexpr std::chrono::milliseconds kLookupStopCheck{50};

}  // namespace

AddressList lookUpStreamAddresses(const std::string& host, int port, std::chrono::steady_clock::time_point deadline,
                                  const std::stop_token& stop) {
    // The promise's shared state outlives whichever side lets go last: an
    // answer that comes after the caller gave up is freed with it.
    std::promise<AddressList> answer;
    std::future<AddressList> answered = answer.get_future();
    try {
        std::thread([answer = std::move(answer), host, service = std::to_string(port)]() mutable {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
            answer.set_value(AddressList(found));
        }).detach();
    } catch (...) {
        return {};  // no thread (or no memory for one): as a name without addresses
    }
    for (;;) {
        if (stop.stop_requested()) return {};
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return {};
        const auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now, kLookupStopCheck);
        if (answered.wait_for(slice) == std::future_status::ready) return answered.get();
    }
}

}  // namespace platform
