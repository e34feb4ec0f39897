/*
 * Fills the global texts for title, registry root, link and log location, then creates the log
 * folder and writes its place to the log. The log folder is first built from the documents folder
 * and the title, then replaced when a debug trace file is in use. The wide copy is made last, so
 * it matches whichever folder was chosen.
 */
#include "Branding.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "AppRegistry.h"
#include "DebugTrace.h"
#include "nFilePath.h"
#include "nLogger.h"

char g_szProductTitle[200] = PRODUCT_TITLE;
char g_szProductTitle2[200] = PRODUCT_TITLE;
char g_szHomepageLink[200] = "http://www.tervalis.example/goto.php?t=MorvantixPro&v=201";
char g_szLogFileName[256] = "MorvantixPro.log";
char g_szLogFolder[200] = "";
wchar_t g_wszLogFolder[200] = L"";

namespace {

void CopyText(char* to, size_t room, const char* from)
{
    // Cuts the text to room - 1 characters and terminates it; callers pass sizeof, which works
    // because the targets are arrays.
    lstrcpynA(to, from, static_cast<int>(room));
}

}  // namespace

bool SetupBranding()
{
    CopyText(g_szProductTitle, sizeof(g_szProductTitle), PRODUCT_TITLE);
    CopyText(g_szProductTitle2, sizeof(g_szProductTitle2), PRODUCT_TITLE);
    CopyText(g_AppRegistryRoot, sizeof(g_AppRegistryRoot), APP_REGISTRY_ROOT_DEFAULT);
    CopyText(g_szHomepageLink, sizeof(g_szHomepageLink), "http://www.tervalis.example/goto.php?t=MorvantixPro&v=201");

    nFilePath documents(CSIDL_PERSONAL);
    CString folder = static_cast<const char*>(documents);
    folder += "\\";
    folder += g_szProductTitle;
    folder += "\\log";
    CopyText(g_szLogFolder, sizeof(g_szLogFolder), folder);

    const char* traceFile = DbgGetLogFileName();
    if (traceFile && *traceFile) {
        char name[MAX_PATH];
        char path[MAX_PATH];
        // Both Path calls edit their buffer in place, so each gets its own copy: "D:\t\a.log"
        // becomes "a.log" in name and "D:\t" in path.
        lstrcpynA(name, traceFile, sizeof(name));
        lstrcpynA(path, traceFile, sizeof(path));
        PathStripPathA(name);
        PathRemoveFileSpecA(path);
        CopyText(g_szLogFileName, sizeof(g_szLogFileName), name);
        CopyText(g_szLogFolder, sizeof(g_szLogFolder), path);
    }

    CreateDirectoryPath(g_szLogFolder);
    if (g_Logger)
        g_Logger->Log("Log File: %s %s", g_szLogFolder, g_szLogFileName);
    MultiByteToWideChar(CP_ACP, 0, g_szLogFolder, -1, g_wszLogFolder, 200);
    return true;
}
