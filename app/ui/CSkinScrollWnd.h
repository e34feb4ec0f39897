// CSkinScrollWnd: skinned scroll bars for any scrollable window without
// changing its code. The frame takes the window's place (its rectangle, id
// and border), holds it inside a clipping child ("LIMIT") sized so that the
// window's own scroll bars fall outside it, mirrors the window's scroll
// state into two CSkinScrollBar controls and turns their actions into the
// window's own scroll messages.
//
//   SkinWndScroll(listBox.m_hWnd, scrollBitmap);   // the frame lives until
//                                                   // the list box goes
//
// The frame is made on the heap and deletes itself when its window is
// destroyed; destroying the target destroys the frame.
#pragma once

#include "CSkinScrollBar.h"

class CSkinScrollWnd : public CWnd {
public:
    // Message the frame posts to itself to lay out the clipping child:
    // wParam non-zero when the target has a vertical bar, lParam non-zero
    // when that bar is on the left.
    enum { WM_SKINSCROLL_LAYOUT = WM_USER + 100 };
    enum { HorizontalBarId = 100, VerticalBarId = 101, LimitId = 200 };

    bool AttachTarget(HWND target, HBITMAP bitmap);
    HWND GetTarget() const { return m_hTarget; }
    CSkinScrollBar& GetHorizontalBar() { return m_horizontal; }
    CSkinScrollBar& GetVerticalBar() { return m_vertical; }
    HWND GetLimit() const { return m_limit.GetSafeHwnd(); }
    // 0 none, 1 bottom left, 2 bottom right.
    int GetCorner() const { return m_nCorner; }

    // Gives the target its own procedure and parent back; the frame goes.
    void Release();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    static LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnTargetMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The target's scroll state into a bar when it differs.
    void Sync(CSkinScrollBar& bar, int which, bool redraw);
    void PlaceBars(const RECT& client);

    int m_nCell = 0;
    CSkinScrollBar m_horizontal;
    CSkinScrollBar m_vertical;
    CWnd m_limit;
    HBITMAP m_hBitmap = nullptr;
    BYTE m_bUpdating = 0;
    BYTE m_bDestroying = 0;
    int m_nCorner = 0;
    WNDPROC m_pTargetProc = nullptr;
    HWND m_hTarget = nullptr;
};

// Puts a frame round the target; null when it cannot be made.
CSkinScrollWnd* SkinWndScroll(HWND target, HBITMAP bitmap);
// Takes the frame off the target; 1.
int UnskinWndScroll(HWND target);
