// Per-thread state of the window layer (internal).
#pragma once

#include <vector>

#include "AfxDefs.h"

class CWnd;

// Set while a dialog hands a command on to its owner, so that the owner's
// own routing does not also ask the application: the dialog asks it once,
// last.
struct AfxRoutingGuard {
    BOOL bToOwner = FALSE;
    UINT nID = 0;
    int nCode = 0;
};

struct AfxWinState {
    // The message in progress (Default, the reflecting handlers).
    MSG msgCur = {};
    AfxRoutingGuard routing;
    // Window creation through an object (the WH_CBT hook).
    CWnd* pWndInit = nullptr;
    std::vector<CWnd*> savedInit;  // outer creations in progress
    HHOOK hCbtHook = NULL;
    int nCbtHookUsers = 0;
};

AfxWinState& AfxGetWinState();

// Trimming of the temporary maps of each family.
void AfxTrimTempMenus();
void AfxTrimTempGdiObjects();
void AfxTrimTempImageLists();
