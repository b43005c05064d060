#pragma once
// A web API on 127.0.0.1 that never finishes an answer, for tests that a
// client's downloads end on time and stay few. It takes every connection at
// once (no queue), reads the request, and then either stays silent or
// trickles a response one byte a second, never idle long enough for a
// client's wait to time out. It counts the connections open at the same
// time that asked for targets ending in a given text.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zantest {

class SlowWebApi {
public:
    enum class Pace { silent, trickle };

    // Counts the connections whose request target ends with `counted` (all
    // when it is empty), from the moment their request has come.
    explicit SlowWebApi(Pace pace, std::string counted = "");
    ~SlowWebApi();
    SlowWebApi(const SlowWebApi&) = delete;
    SlowWebApi& operator=(const SlowWebApi&) = delete;

    // The base to give the client with "--api".
    std::string base() const;
    // Counted connections open now, and the most that were ever open at once.
    std::size_t open() const { return open_; }
    std::size_t mostOpen() const { return mostOpen_; }
    // The request targets received so far ("/items/5/clothing"), oldest first.
    std::vector<std::string> targets() const;

private:
    void run();

    Pace pace_;
    std::string counted_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> open_{0};
    std::atomic<std::size_t> mostOpen_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    std::thread thread_;
};

}  // namespace zantest
