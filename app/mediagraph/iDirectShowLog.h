// The toolkit's log sink. The application object installs itself once at
// start-up; the toolkit writes a line only while a sink is installed.
//
//   class kstApp : public DirectShow::iDirectShowLog {
//       void Log(const char* text, int level, HRESULT code) override;
//   };
//   DirectShow::SetLog(&theApp);
//
// Levels are those of the application log: 0 information, 1 warning,
// 2 error.
#pragma once

#include <windows.h>

#include "AfxDefs.h"

namespace DirectShow {

class iDirectShowLog {
public:
    virtual void Log(const char* text, int level, HRESULT code) = 0;

protected:
    ~iDirectShowLog() = default;
};

// The installed sink (not owned), null at start.
extern iDirectShowLog* g_Log;

// Installs the sink; null removes it.
void SetLog(iDirectShowLog* sink);

// Formats a line and hands it to the sink; nothing (and no formatting)
// without one.
void LogLine(int level, HRESULT code, const char* format, ...) AFX_PRINTF(3, 4);

}  // namespace DirectShow
