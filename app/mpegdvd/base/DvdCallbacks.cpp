/*
 * Delivers a scoped log line when it is destroyed, and empties the shared stream even if the
 * logger is null or filters the type, so no text reaches the next line.
 */
#include "DvdCallbacks.h"

#include <string>

namespace dvdcl {

bool LogLine::isEnabled() const
{
    return logger && logger->isValid() && static_cast<int>(type) <= logger->getLevel();
}

LogLine::~LogLine()
{
    if (!stream)
        return;
    const std::string text = stream->str();
    if (logger)
        (*logger)(type, text.c_str());
    stream->str(std::string());
    stream->clear();
}

}  // namespace dvdcl
