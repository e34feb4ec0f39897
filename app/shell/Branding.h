// The values that name the product and place its files: the product title
// (main window caption in converter mode, tray tooltip, message-box caption,
// name of the settings folder and the window a second start looks for),
// the settings registry root, the homepage link and the log file's name and
// folder. Their final texts are also their initial values, so code that runs
// before start-up sees the same; SetupBranding fixes the log location.
#pragma once

#include <windows.h>

extern char g_szProductTitle[200];
extern char g_szProductTitle2[200];
extern char g_szHomepageLink[200];
extern char g_szLogFileName[256];
extern char g_szLogFolder[200];
extern wchar_t g_wszLogFolder[200];

#define PRODUCT_TITLE "Tervalis Morvantix Pro"
#define PLAYER_TITLE "Tervalis Morvantix - Player"
#define CUTTER_TITLE "Tervalis Morvantix - Cutter"
#define DV_TITLE "Tervalis Morvantix - DV-Capture"

// Sets the values (the log folder in the documents folder, or the folder of
// the debug trace's own file when it writes one) and creates the log
// folder; always true.
bool SetupBranding();
