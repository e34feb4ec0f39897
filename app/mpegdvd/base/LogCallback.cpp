/*
 * Turns text composed with stream operators into single calls of the caller's log function, the
 * manipulators sharing one helper that picks the message type's target.
 */
#include "LogCallback.h"

#include <string>

namespace qorv {

LogCallback::LogCallback(DvdLogFn callback) : std::stringstream(std::ios::in | std::ios::out), callback(callback) {}

LogCallback::~LogCallback() = default;

int LogCallback::flush(int type)
{
    if (!callback)
        return 0;
    const std::string text = str();
    const int result = callback(type, text.c_str());
    str(std::string());
    // Emptying the text does not reset the stream's error flags; without this, one failed
    // insertion would mute the messages after it.
    clear();
    return result;
}

int LogCallback::send(int type, const char* text)
{
    return callback ? callback(type, text ? text : "") : 0;
}

namespace {

std::ostream& flushAs(std::ostream& os, int type)
{
    // The operators return a plain std::ostream, so the cast recovers the log stream and gives
    // null for other streams.
    if (LogCallback* log = dynamic_cast<LogCallback*>(&os))
        log->flush(type);
    return os;
}

}  // namespace

std::ostream& logerror(std::ostream& os)
{
    return flushAs(os, dvdcl::error);
}
std::ostream& logwarning(std::ostream& os)
{
    return flushAs(os, dvdcl::warning);
}
std::ostream& loginfo(std::ostream& os)
{
    return flushAs(os, dvdcl::info);
}
std::ostream& logdebug(std::ostream& os)
{
    return flushAs(os, dvdcl::debug);
}

}  // namespace qorv
