/*
 * Reads the test mode's values through the StandinRegistry functions, turns them into numbers,
 * names and dialog steps for the DLL's calls, and writes results back.
 */
#include "NeroScript.h"

#include <stdlib.h>

#include "StandinRegistry.h"

bool NeroScriptNumber(const char* value, unsigned* number)
{
    bool found = false;
    unsigned read = StandinReadNumber(NERO_SCRIPT_SUBKEY, value, 0, &found);
    // number is left untouched when the value is absent, so the caller's own default survives.
    if (found)
        *number = read;
    return found;
}

bool NeroScriptDrives(std::vector<std::string>* names)
{
    bool found = false;
    *names = StandinReadList(NERO_SCRIPT_SUBKEY, "Drives", &found);
    return found;
}

std::vector<NeroDialogStep> NeroScriptDialogs()
{
    bool found = false;
    std::vector<NeroDialogStep> steps;
    for (const std::string& line : StandinReadList(NERO_SCRIPT_SUBKEY, "UserDialogs", &found)) {
        char* end = 0;
        NeroDialogStep step;
        step.request = static_cast<int>(strtol(line.c_str(), &end, 10));
        // strtol leaves end at the start when a line holds no number, and such a line is skipped.
        // "20 5" gives request 20 with data 5, and "20" alone gives data 0.
        if (end == line.c_str())
            continue;
        step.data = static_cast<int>(strtol(end, 0, 10));
        steps.push_back(step);
    }
    return steps;
}

void NeroScriptWrite(const char* value, const std::string& text)
{
    StandinWriteSubkeyText(NERO_SCRIPT_SUBKEY, value, text);
}
