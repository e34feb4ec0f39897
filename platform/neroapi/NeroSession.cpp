// Version, initialisation, the error log and memory.
#include "NeroSession.h"

#include <stdlib.h>
#include <string.h>

#include "NeroScript.h"

NeroSession& TheNeroSession()
{
    // Built on first use and shared by every call into the DLL, so there is one session per loaded
    // DLL.
    static NeroSession session;
    return session;
}

char* NeroCopyText(const std::string& text)
{
    // malloc pairs with the free in NeroFreeMem, which keeps allocation and release in the same
    // runtime. The extra byte holds the terminator; a failed allocation returns null.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

extern "C" int NERO_CALL NeroGetAPIVersionEx(uint16_t* major, uint16_t* minor, uint16_t* release, uint16_t* build,
                                             void*)
{
    // All four pointers are required; if one is null, nothing is written.
    if (!major || !minor || !release || !build)
        return 0;
    *major = 6;
    *minor = 6;
    *release = 1;
    *build = 4;
    return 1;
}

extern "C" int NERO_CALL NeroInit(const NeroSettings* settings, const char*)
{
    NeroSession& session = TheNeroSession();
    // A scripted failure returns before the arguments are looked at and leaves the session as it
    // was. A scripted OK goes on to the usual checks.
    unsigned scripted = 0;
    // A scripted failure stands in for what a real installation may answer.
    if (NeroScriptNumber("InitResult", &scripted) && scripted != NEROAPI_INIT_OK)
        return static_cast<int>(scripted);
    if (!settings)
        return NEROAPI_INIT_INVALID_ARGS;
    if (session.initialised)
        return NEROAPI_INIT_ALREADY_INITIALISED;
    // The structure is copied, so the caller's own may go away, but the callbacks and user data it
    // points to must stay valid until NeroDone.
    session.settings = *settings;
    session.initialised = true;
    session.errorLog.clear();
    return NEROAPI_INIT_OK;
}

extern "C" int NERO_CALL NeroDone(void)
{
    NeroSession& session = TheNeroSession();
    bool was = session.initialised;
    // Assigning a fresh session drops the settings, callbacks and log together. The result is 0
    // after a successful NeroInit and 1 when there was nothing to end.
    session = NeroSession();
    return was ? 0 : 1;
}

extern "C" void NERO_CALL NeroClearErrors(void)
{
    TheNeroSession().errorLog.clear();
}

extern "C" char* NERO_CALL NeroGetErrorLog(void)
{
    return NeroCopyText(TheNeroSession().errorLog);
}

extern "C" void NERO_CALL NeroFreeMem(void* memory)
{
    free(memory);
}

extern "C" char* NERO_CALL NeroGetLocalizedWaitCDTexts(int waitType)
{
    static const char* const kTexts[] = {
        "Please insert a disc.",
        "Please insert a writable disc.",
        "Please insert a blank disc.",
        "Please wait while the disc is prepared.",
    };
    // A wait type outside the table, 0 to 3, gets the general text.
    if (waitType >= 0 && waitType < int(sizeof kTexts / sizeof kTexts[0]))
        return NeroCopyText(kTexts[waitType]);
    return NeroCopyText("Please wait.");
}
