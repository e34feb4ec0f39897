// The function table the host hands every plug-in call, and the boundary
// around those calls. A plug-in's Except ends the call it is in: the
// boundary returns false with the message, and the plug-in's frames are
// left without running anything of the host's in between (a C++ throw from
// the host could not be trusted to unwind a module built by another
// compiler).
#pragma once

#include <string>

#include <VdfPluginApi.h>

// The error objects of Except and ExceptOutOfMemory when a plug-in calls
// them outside any host call (from a thread of its own).
class MyError {
public:
    explicit MyError(const char* text);
    MyError(const MyError& other);
    MyError& operator=(const MyError&) = delete;
    virtual ~MyError();
    const char* gets() const { return text_; }

private:
    char* text_;
};

class MyMemoryError : public MyError {
public:
    MyMemoryError() : MyError("Out of memory") {}
};

const FilterFunctions* HostFilterFunctions();

// The records addFilter fills: set before every call into a plug-in to the
// module and definition of the object making the call.
void SetCurrentPluginRecords(FilterModule* module, FilterDefinition* definition);

// Runs call(context) inside the boundary. False when the plug-in ended it
// through Except or ExceptOutOfMemory; message then holds the text.
bool CallPlugin(void (*call)(void* context), void* context, std::string* message);

template <class F> bool CallPluginWith(F& f, std::string* message)
{
    return CallPlugin([](void* c) { (*static_cast<F*>(c))(); }, &f, message);
}
