// The log stream through which the DVD library reports to the caller's log
// function: compose a message with the ordinary stream operators and end it
// with one of the manipulators, which hands the whole text over once.
#pragma once

#include "DvdCallbacks.h"

#include <ostream>
#include <sstream>

namespace qorv {

class LogCallback : public std::stringstream {
public:
    explicit LogCallback(DvdLogFn callback = nullptr);
    ~LogCallback() override;

    using std::stringstream::flush;
    // Delivers everything composed since the last delivery as one message of
    // the given type and empties the buffer. Without a function the buffer
    // is kept (it goes out with the next delivery) and 0 is returned.
    int flush(int type);
    // Calls the function directly with the text; the buffer is untouched.
    int send(int type, const char* text);

    // May be assigned after construction; null drops nothing but sends nothing.
    DvdLogFn callback;
};

// Stream manipulators (like std::endl): on a LogCallback they flush it with
// the message type 0, 1, 2 or 3; on any other stream they do nothing.
std::ostream& logerror(std::ostream& os);
std::ostream& logwarning(std::ostream& os);
std::ostream& loginfo(std::ostream& os);
std::ostream& logdebug(std::ostream& os);

}  // namespace qorv
