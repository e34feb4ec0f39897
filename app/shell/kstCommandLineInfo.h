// kstCommandLineInfo: the program's command line, one media file and an
// optional output-format flag ("/DVD movie.mpg"). The file goes into the
// convert list, then the flag selects the format as if the user had picked
// it. An unknown flag voids the whole line; the framework's own shell
// commands (print, DDE, ...) are never recognised.
#pragma once

#include "AfxWin.h"

class kstCommandLineInfo : public CCommandLineInfo {
public:
    kstCommandLineInfo();

    void ParseParam(LPCSTR param, BOOL isFlag, BOOL isLast) override;

    // The format flag's command, 0 for none.
    static UINT FormatCommand(const char* flag);

    int m_bHelp;
    CString m_strFile;
    int m_bValid;
    UINT m_nCommand;
};
