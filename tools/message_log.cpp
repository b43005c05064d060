/*
 * Writes each event as one line of JSON, with both kinds of event passing through line().
 */
#include "tools/message_log.h"

namespace gameserver {

MessageLog::MessageLog(const std::string& path) : path_(path) {
    // An earlier record at this path is emptied.
    if (!path_.empty()) file_.open(path_, std::ios::binary | std::ios::trunc);
}

void MessageLog::message(int peer, double time, const zan::Json& message, int channel) {
    line(zan::Json::Object{{"peer", peer}, {"time", time}, {"channel", channel}, {"message", message}});
}

void MessageLog::left(int peer, double time) {
    line(zan::Json::Object{{"peer", peer}, {"time", time}, {"left", true}});
}

void MessageLog::line(const zan::Json& entry) {
    // Without a path the file was not opened, so nothing may be written.
    if (path_.empty()) return;
    file_ << entry.dump() << '\n';
    file_.flush();
}

}  // namespace gameserver
