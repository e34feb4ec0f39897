// nSingleInstance: one copy of the program at a time. The first instance
// holds a named mutex for its whole life and registers a window class of
// the same name; a later start finds the mutex, brings the running
// program's window to the front (or says that it runs) and ends before it
// touches any settings.
#pragma once

#include "AfxWin.h"

class nSingleInstance {
public:
    nSingleInstance();
    nSingleInstance(const nSingleInstance&) = delete;
    nSingleInstance& operator=(const nSingleInstance&) = delete;
    virtual ~nSingleInstance();

    // True when this is the only instance. The name is the first line of
    // string nameId (also the icon id of the class); windowTitle is the
    // title the running instance's main window carries; messageId is told
    // when no window of the other instance can be found.
    bool Check(UINT nameId, UINT messageId, const char* windowTitle);
    CString GetName() const { return m_strName; }

protected:
    // The user is told; tests replace it.
    virtual void ShowMessage(const char* text);

private:
    HANDLE m_hMutex;
    CString m_strName;
};
