// The Nero burn object as the options dialog uses it: only to list the Nero
// drives. Until the disc projects' burn dialog brings the real one, no Nero
// API is ever found.
#pragma once

#include "AfxWin.h"

class CNeroBurn {
public:
    explicit CNeroBurn(CWnd* parent) : m_pParent(parent) {}
    // 0 and the drives in the box when the Nero API is ready; 1 when it
    // cannot be loaded (always, here).
    int InitNeroApi(CComboBox* drives)
    {
        (void)drives;
        return 1;
    }
    void DoneNeroApi() {}
    // The object has no window of its own.
    void DestroyWindow() {}

private:
    CWnd* m_pParent;
};
