// CSkinMemDC: an off-screen DC over the clip box of a target DC. Drawing
// uses the target's coordinates; the destructor copies the picture to the
// target in one blit. A printer target is drawn to directly.
//
//   { CSkinMemDC dc(itemDC); ... draw into dc ... }   // shown here
#pragma once

#include "AfxWin.h"

class CSkinMemDC : public CDC {
public:
    explicit CSkinMemDC(HDC target);
    ~CSkinMemDC() override;
    CSkinMemDC(const CSkinMemDC&) = delete;
    CSkinMemDC& operator=(const CSkinMemDC&) = delete;

    const RECT& GetClipRect() const { return m_clip; }

private:
    HDC m_target;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    RECT m_clip = {};
    bool m_bOffScreen = false;
};
