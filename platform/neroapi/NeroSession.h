// What the stand-in keeps between calls: whether NeroInit succeeded, the
// caller's settings (its user-dialog callback serves NeroBurn) and the
// error log of the last burn.
#pragma once

#include <string>

#include <neroapi.h>

struct NeroSession {
    bool initialised = false;
    NeroSettings settings = {};
    std::string errorLog;
};

NeroSession& TheNeroSession();

// A malloc'd copy that the caller releases with NeroFreeMem.
char* NeroCopyText(const std::string& text);
