#pragma once
// The demo web API (zanwebapi) started for one test on a free port, serving
// the files of a folder.
#include <string>

#include "tests/support/child_process.h"

class WebApiProcess {
public:
    explicit WebApiProcess(const std::string& root) : process_(ZAN_WEB_API, {"--port", "0", "--root", root}) {
        eventually([this] { return process_.out().find('\n') != std::string::npos || !process_.running(); });
        const std::string out = process_.out();
        const std::string prefix = "listening on port ";
        if (out.starts_with(prefix)) port_ = std::stoi(out.substr(prefix.size()));
    }

    // 0 when it did not start.
    int port() const { return port_; }
    // The base to give the client with "--api".
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    ChildProcess process_;
    int port_ = 0;
};
