#pragma once
// The test game server's record of what its clients sent: one JSON object per
// line, {"peer": id, "time": seconds, "channel": 0 or 1, "message": {...}} for
// a message (channel 0 reliable, 1 unreliable) and
// {"peer": id, "time": seconds, "left": true} when a client has gone. Each
// line is flushed at once, so a reader sees every event of a running server.
#include <fstream>
#include <string>

#include "core/json.h"

namespace gameserver {

class MessageLog {
public:
    // An empty path records nothing.
    explicit MessageLog(const std::string& path);
    bool good() const { return path_.empty() || file_.good(); }

    void message(int peer, double time, const zan::Json& message, int channel);
    void left(int peer, double time);

private:
    void line(const zan::Json& entry);

    std::string path_;
    std::ofstream file_;
};

}  // namespace gameserver
