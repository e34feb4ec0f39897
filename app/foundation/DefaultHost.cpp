#include "DefaultHost.h"

#include <mutex>
#include <set>
#include <string>

#include "DebugTrace.h"

void LogDefaultHost(const char* method)
{
    // Once per method: a default reached on every routed message or
    // progress tick must not flood the trace.
    static std::mutex lock;
    static std::set<std::string> logged;
    const std::string name = method ? method : "";
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!logged.insert(name).second)
            return;
    }
    DbgLog((LOG_ERROR, 0, "DEFAULT HOST %s", name.c_str()));
}
