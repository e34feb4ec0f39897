// CSkinWnd: a window drawn from an image set that knows whether the mouse is
// over it (repainting as it comes and goes).
#pragma once

#include "AfxWin.h"

class CSkinImageSet;

class CSkinWnd : public CWnd {
public:
    virtual void SetImageSet(CSkinImageSet* images) { m_pImages = images; }
    CSkinImageSet* GetImageSet() const { return m_pImages; }
    bool IsHovered() const { return m_bHover != 0; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CSkinImageSet* m_pImages = nullptr;
    BYTE m_bHover = 0;
};
