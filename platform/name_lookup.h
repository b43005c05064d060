#pragma once
// Looks a host name up on a thread of its own, so that the caller can stop
// waiting (a stop request, a deadline) while the system's resolver has not
// answered. A lookup given up on is left to finish by itself and frees what
// it found; nobody ever waits for it.
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

#include <netdb.h>

namespace platform {

struct AddressListFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

// The stream-socket addresses (any family) of host and port; empty when the
// name has none, when no thread could be had for the lookup, or when the
// deadline passed or the stop was requested before the resolver answered
// (the stop is looked at about every 50 ms).
AddressList lookUpStreamAddresses(const std::string& host, int port, std::chrono::steady_clock::time_point deadline,
                                  const std::stop_token& stop);

}  // namespace platform
