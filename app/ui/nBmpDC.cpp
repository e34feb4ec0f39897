/*
 * Owns a memory DC and its bitmap: both creators release the previous pair first, and Release puts
 * replaced objects back before deleting, as GDI does not delete a bitmap that is still selected.
 */
#include "nBmpDC.h"

nBmpDC::~nBmpDC()
{
    Release();
}

bool nBmpDC::Create(HWND window)
{
    Release();
    RECT client = {};
    ::GetClientRect(window, &client);
    HDC windowDC = ::GetDC(window);
    bool made = CreateForDC(client.right - client.left, client.bottom - client.top, windowDC);
    ::ReleaseDC(window, windowDC);
    // Set last, because the Release inside CreateForDC clears it.
    m_hWnd = window;
    return made;
}

bool nBmpDC::CreateForDC(int width, int height, HDC reference)
{
    Release();
    m_hDC = CreateCompatibleDC(reference);
    // Made from the reference, since a fresh memory DC is monochrome and would yield a monochrome
    // bitmap. Empty sizes become one pixel.
    m_hBitmap = CreateCompatibleBitmap(reference, width > 0 ? width : 1, height > 0 ? height : 1);
    if (m_hDC && m_hBitmap)
        m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    return true;
}

HGDIOBJ nBmpDC::SelectObject(HGDIOBJ object)
{
    HGDIOBJ previous = ::SelectObject(m_hDC, object);
    // Only the first replaced object is kept; later ones are the caller's own to restore.
    if (!m_hFirstReplaced)
        m_hFirstReplaced = previous;
    return previous;
}

BOOL nBmpDC::Release()
{
    if (!m_hDC)
        return FALSE;
    if (m_hOldBitmap)
        ::SelectObject(m_hDC, m_hOldBitmap);
    if (m_hFirstReplaced)
        ::SelectObject(m_hDC, m_hFirstReplaced);
    BOOL result = TRUE;
    if (m_hBitmap && !DeleteObject(m_hBitmap))
        result = FALSE;
    if (!DeleteDC(m_hDC))
        result = FALSE;
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hWnd = nullptr;
    m_hFirstReplaced = nullptr;
    m_hOldBitmap = nullptr;
    return result;
}

bool nBmpDC::CopyTo(HDC target, HWND window) const
{
    RECT client = {};
    if (!m_hDC || !::GetClientRect(window, &client))
        return false;
    return ::BitBlt(target, 0, 0, client.right - client.left, client.bottom - client.top, m_hDC, 0, 0, SRCCOPY) !=
           FALSE;
}
