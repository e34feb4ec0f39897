/*
 * Gives drawing code a memory bitmap the size of the target's clip box and copies it to the target
 * when the object is destroyed.
 */
#include "CSkinMemDC.h"

CSkinMemDC::CSkinMemDC(HDC target) : m_target(target)
{
    ::GetClipBox(target, &m_clip);
    m_bOffScreen = ::GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER;
    if (!m_bOffScreen) {
        m_hDC = m_hAttribDC = target;
        return;
    }
    Attach(::CreateCompatibleDC(target));
    int width = m_clip.right - m_clip.left, height = m_clip.bottom - m_clip.top;
    // An empty clip box still gets a bitmap of one pixel each way.
    m_hBitmap = ::CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1);
    m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    ::SetWindowOrgEx(m_hDC, m_clip.left, m_clip.top, nullptr);
}

CSkinMemDC::~CSkinMemDC()
{
    if (!m_bOffScreen) {
        // CDC's destructor deletes the DC it holds; the target belongs to the caller, so it is let
        // go first.
        m_hDC = m_hAttribDC = nullptr;
        return;
    }
    ::BitBlt(m_target, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top, m_hDC,
             m_clip.left, m_clip.top, SRCCOPY);
    ::SelectObject(m_hDC, m_hOldBitmap);
    ::DeleteObject(m_hBitmap);
}
