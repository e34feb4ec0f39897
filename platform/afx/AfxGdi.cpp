/*
 * Ties GDI handles and device contexts to C++ objects through two maps, one for each kind of
 * handle. Attach enters an object as the permanent owner of its handle, Detach takes it out, and
 * the destructors delete a handle only if the map still names the object as its owner. FromHandle
 * asks the same maps for the object of a raw handle. The paint, client and window DC classes
 * attach in the constructor and detach in the destructor, then give the DC back by the call that
 * matches how they got it.
 */
#include "AfxGdi.h"

#include "AfxHandleMap.h"
#include "AfxWinState.h"

namespace {
// Fills the holder directly and not through Attach, so it gets no permanent entry. It is a plain
// CGdiObject even for a pen or a font.
CGdiObject* NewTempGdi(HGDIOBJ h)
{
    CGdiObject* p = new CGdiObject;
    p->m_hObject = h;
    return p;
}
// Clears the handle without freeing it, since a temporary holder does not own it.
void DetachTempGdi(CGdiObject* p)
{
    p->m_hObject = NULL;
}
// GetObjectType returns 0 for a value that is not a GDI handle.
bool GdiStillExists(HGDIOBJ h)
{
    return ::GetObjectType(h) != 0;
}

CDC* NewTempDC(HDC h)
{
    CDC* p = new CDC;
    p->m_hDC = p->m_hAttribDC = h;
    return p;
}
void DetachTempDC(CDC* p)
{
    p->m_hDC = p->m_hAttribDC = NULL;
}
bool DCStillExists(HDC h)
{
    return ::GetObjectType(h) != 0;
}

CAfxHandleMap<CGdiObject, HGDIOBJ>& GdiMap()
{
    // Only the pointer is static, so no destructor frees the map at exit, and global GDI objects
    // destroyed late can still look themselves up.
    static auto* s_map = new CAfxHandleMap<CGdiObject, HGDIOBJ>(NewTempGdi, DetachTempGdi);
    return *s_map;
}
CAfxHandleMap<CDC, HDC>& DCMap()
{
    static auto* s_map = new CAfxHandleMap<CDC, HDC>(NewTempDC, DetachTempDC);
    return *s_map;
}
}  // namespace

void AfxTrimTempGdiObjects()
{
    GdiMap().TrimTemporary(GdiStillExists);
    DCMap().TrimTemporary(DCStillExists);
}

// ---- CGdiObject --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::CGdiObject() : m_hObject(NULL), m_bShared(false) {}

// The map decides ownership: temporary and shared holders have no permanent entry, so their
// handles are left alone here.
CGdiObject::~CGdiObject()
{
    if (m_hObject != NULL && GdiMap().LookupPermanent(m_hObject) == this)
        DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return GdiMap().FromHandle(hObject);
}

CGdiObject* CGdiObject::FromHandlePermanent(HGDIOBJ hObject)
{
    return GdiMap().LookupPermanent(hObject);
}

HGDIOBJ CGdiObject::GetSafeHandle() const
{
    const CGdiObject* self = this;
    // The empty asm hides from the compiler that self is this. Without it the null test could be
    // removed, and calls through a null pointer rely on that test to get NULL.
    __asm__("" : "+r"(self));
    return self == nullptr ? NULL : self->m_hObject;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (hObject == NULL)
        return FALSE;
    if (m_hObject != NULL) {
        DbgLog((LOG_ERROR, 1, "CGdiObject::Attach: object already holds %p", m_hObject));
        return FALSE;
    }
    // The map refuses a handle that has another owner; m_hObject is set only after it agrees, so a
    // failed Attach leaves this object empty.
    if (!GdiMap().SetPermanent(hObject, this)) {
        DbgLog((LOG_ERROR, 1, "CGdiObject::Attach: %p belongs to another object", hObject));
        return FALSE;
    }
    m_hObject = hObject;
    return TRUE;
}

BOOL CGdiObject::AttachShared(HGDIOBJ hObject)
{
    if (hObject == NULL)
        return FALSE;
    if (m_hObject != NULL) {
        DbgLog((LOG_ERROR, 1, "CGdiObject::AttachShared: object already holds %p", m_hObject));
        return FALSE;
    }
    // No permanent entry: a second holder of the same system object must not
    // be refused, and no holder may delete it.
    m_hObject = hObject;
    m_bShared = true;
    return TRUE;
}

// The caller takes over the handle, and the object is empty and can be attached again. A shared
// handle was never entered in the map, so there is nothing to remove.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    if (hObject != NULL && !m_bShared)
        GdiMap().RemovePermanent(hObject, this);
    m_hObject = NULL;
    m_bShared = false;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == NULL)
        return FALSE;
    // Read before Detach, which resets the flag. A shared handle is only let go, and that counts
    // as success.
    bool bShared = m_bShared;
    HGDIOBJ hObject = Detach();
    return bShared ? TRUE : ::DeleteObject(hObject);
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle()));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename)
{
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

// The size is in tenths of a point and an inch has 72 points, hence 720: 120 (12 points) at 96
// dots per inch gives 96 * 120 / 720 = 16 pixels.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, lpszFaceName != NULL ? lpszFaceName : "", LF_FACESIZE);
    HDC hDC = pDC != nullptr ? pDC->m_hDC : ::GetDC(NULL);
    // Tenths of a point to logical units of the device.
    POINT pt = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), nPointSize, 720)};
    // The origin is converted too and subtracted, so that a shifted viewport or window origin does
    // not change the height.
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &pt, 1);
    ::DPtoLP(hDC, &ptOrg, 1);
    // A negative height asks for the character height and not the cell height; abs covers mapping
    // modes whose y axis points up.
    lf.lfHeight = -abs(pt.y - ptOrg.y);
    if (pDC == nullptr)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName)
{
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

// This is the size stored with SetBitmapDimensionEx, not the size in pixels; it stays 0 by 0 if
// none was set. GetBitmap gives the pixels.
CSize CBitmap::GetBitmapDimension() const
{
    SIZE size = {0, 0};
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &size);
    return size;
}

// ---- CDC ------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL) {}

// DeleteDC is right only for created DCs, so the derived classes detach in their own destructors
// before this one runs.
CDC::~CDC()
{
    if (m_hDC != NULL && DCMap().LookupPermanent(m_hDC) == this)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    return DCMap().FromHandle(hDC);
}

HDC CDC::GetSafeHdc() const
{
    const CDC* self = this;
    // Keeps the null test below from being optimized away, as in CGdiObject::GetSafeHandle.
    __asm__("" : "+r"(self));
    return self == nullptr ? NULL : self->m_hDC;
}

BOOL CDC::Attach(HDC hDC)
{
    if (hDC == NULL)
        return FALSE;
    if (m_hDC != NULL) {
        DbgLog((LOG_ERROR, 1, "CDC::Attach: object already holds %p", (void*)m_hDC));
        return FALSE;
    }
    if (!DCMap().SetPermanent(hDC, this)) {
        DbgLog((LOG_ERROR, 1, "CDC::Attach: %p belongs to another object", (void*)hDC));
        return FALSE;
    }
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hDC = m_hDC;
    if (hDC != NULL)
        DCMap().RemovePermanent(hDC, this);
    m_hDC = m_hAttribDC = NULL;
    return hDC;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == NULL)
        return FALSE;
    // Detach runs first, so the map entry is gone before the system can hand out the same handle
    // value again.
    return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->GetSafeHandle()));
}

// Like the other origin setters and MoveTo, returns the previous value so that the caller can put
// it back; it is (0, 0) if the call fails.
CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old = {0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT pt = {0, 0};
    ::GetViewportOrgEx(m_hDC, &pt);
    return pt;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT old = {0, 0};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old = {0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    POINT pt = {0, 0};
    ::GetWindowOrgEx(m_hDC, &pt);
    return pt;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old = {0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

// The background colour is borrowed for the fill and then put back, so later text output is not
// affected.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // An opaque empty text fills with the background colour and no brush.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Right and bottom are exclusive: (10, 20, 5, 3) becomes {10, 20, 15, 23} and fills 5 by 3.
    RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(&rc, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

// Draws four strips one unit thick. For (0, 0, 10, 5) the top covers x 0 to 8 and the left y 0 to
// 3; the right column x 9 and the bottom row y 4 run full length, so the top right and bottom left
// corners take clrBottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    SIZE size = {0, 0};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return size;
}

// Attaching makes FromHandle return this object for the paint DC while it lives.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(pWnd->GetSafeHwnd())
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // Detached before EndPaint, which ends the DC's life; otherwise the base destructor would try
    // to delete it.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // Once detached, the base destructor finds no handle, and the DC goes back through ReleaseDC,
    // as GetDC requires.
    HDC hDC = Detach();
    if (hDC != NULL)
        ::ReleaseDC(m_hWnd, hDC);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    HDC hDC = Detach();
    if (hDC != NULL)
        ::ReleaseDC(m_hWnd, hDC);
}
