/*
 * Runs a dialog-resource window as a COM property page. A frame sets a site, connects one object
 * through SetObjects, then calls Activate, which creates the dialog and runs the derived page's
 * hook before placing and showing it. Window messages reach the page through DialogProc, which
 * finds the instance in the dialog's user data. SetDirty and Apply share the dirty flag, while
 * m_hwnd tells whether the page is active, so Show, Move and Deactivate fail without it.
 */
#include "BasePropertyPage.h"

#include <cstring>

CBasePropertyPage::CBasePropertyPage(const char* pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk), m_hwnd(nullptr), m_pPageSite(nullptr), m_bObjectSet(FALSE), m_bDirty(FALSE),
      m_TitleId(TitleId), m_DialogId(DialogId)
{}

CBasePropertyPage::~CBasePropertyPage()
{
    // By now the derived part is already destroyed, so messages sent during this DestroyWindow
    // reach the base OnReceiveMessage, not an override.
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    if (m_pPageSite)
        m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBasePropertyPage::OnConnect(IUnknown*)
{
    return S_OK;
}

HRESULT CBasePropertyPage::OnDisconnect()
{
    return S_OK;
}

HRESULT CBasePropertyPage::OnActivate()
{
    return S_OK;
}

HRESULT CBasePropertyPage::OnDeactivate()
{
    return S_OK;
}

HRESULT CBasePropertyPage::OnApplyChanges()
{
    return S_OK;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT uMsg, WPARAM, LPARAM)
{
    // Let the dialog manager set the focus.
    return uMsg == WM_INITDIALOG ? TRUE : FALSE;
}

void CBasePropertyPage::SetDirty()
{
    // The flag is set before the site is told, so a site that calls IsPageDirty from within
    // OnStatusChange already gets S_OK.
    m_bDirty = TRUE;
    if (m_pPageSite)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CBasePropertyPage* pPage;
    // The page pointer arrives as the creation parameter and is kept in DWLP_USER for later
    // messages. Messages sent before WM_INITDIALOG, such as WM_SETFONT, find zero there and get
    // default handling.
    if (uMsg == WM_INITDIALOG) {
        pPage = reinterpret_cast<CBasePropertyPage*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        // Storing the handle here lets OnReceiveMessage use m_hwnd during WM_INITDIALOG, before
        // CreateDialogParamA has returned to Activate.
        if (pPage)
            pPage->m_hwnd = hwnd;
    } else {
        pPage = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!pPage)
        return FALSE;
    return pPage->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE pPageSite)
{
    if (pPageSite) {
        // A site can't be swapped directly: the old one must first be cleared with a null call,
        // which releases its reference.
        if (m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
    } else {
        if (!m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite->Release();
        m_pPageSite = nullptr;
    }
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT prect, BOOL)
{
    if (!prect)
        return E_POINTER;
    if (m_hwnd)
        return E_UNEXPECTED;
    HWND hwnd = CreateDialogParamA(ResourceInstance(), MAKEINTRESOURCEA(m_DialogId), hwndParent, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!hwnd)
        return E_OUTOFMEMORY;
    m_hwnd = hwnd;
    HRESULT hr = OnActivate();
    // A refused activation leaves the page inactive with no window, so Activate can be called
    // again.
    if (FAILED(hr)) {
        DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return hr;
    }
    Move(prect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate()
{
    if (!m_hwnd)
        return E_UNEXPECTED;
    // The hook runs while the window and its controls still exist, so it can read them. Its result
    // is returned, but a failure doesn't keep the window alive.
    HRESULT hr = OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    return hr;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO pPageInfo)
{
    if (!pPageInfo)
        return E_POINTER;
    char title[256] = {};
    LoadStringA(ResourceInstance(), static_cast<UINT>(m_TitleId), title, sizeof title);
    // The length of -1 makes the count include the terminating null, so a title that failed to
    // load still gives n = 1 and a valid empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, title, -1, nullptr, 0);
    // The title comes from the COM task allocator because the caller takes ownership and frees it
    // with CoTaskMemFree.
    LPOLESTR wide = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(n) * sizeof(WCHAR)));
    if (!wide)
        return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, title, -1, wide, n);

    // The size of the dialog as it would be created, in pixels.
    SIZE size = {0, 0};
    // The creation parameter is 0, so DialogProc sees no page: the probe neither overwrites m_hwnd
    // nor reaches OnReceiveMessage. If creation fails, the size stays 0 by 0.
    HWND probe =
        CreateDialogParamA(ResourceInstance(), MAKEINTRESOURCEA(m_DialogId), GetDesktopWindow(), DialogProc, 0);
    if (probe) {
        RECT rc;
        GetWindowRect(probe, &rc);
        size.cx = rc.right - rc.left;
        size.cy = rc.bottom - rc.top;
        DestroyWindow(probe);
    }
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = wide;
    pPageInfo->size = size;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk)
{
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk)
            return E_POINTER;
        // A new object replaces the one connected before.
        if (m_bObjectSet)
            OnDisconnect();
        // Set before OnConnect so the hook already sees the page as connected; a failure takes it
        // back, and Apply then returns E_UNEXPECTED.
        m_bObjectSet = TRUE;
        HRESULT hr = OnConnect(*ppUnk);
        if (FAILED(hr))
            m_bObjectSet = FALSE;
        return hr;
    }
    if (cObjects == 0) {
        // Disconnecting twice is harmless: OnDisconnect runs only if an object was set.
        if (!m_bObjectSet)
            return S_OK;
        m_bObjectSet = FALSE;
        m_bDirty = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow)
{
    if (!m_hwnd)
        return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect)
{
    if (!prect)
        return E_POINTER;
    if (!m_hwnd)
        return E_UNEXPECTED;
    // MoveWindow takes a width and height, not edges: a rectangle of 10, 20, 210, 120 becomes
    // position 10, 20 and size 200 by 100.
    MoveWindow(m_hwnd, prect->left, prect->top, prect->right - prect->left, prect->bottom - prect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply()
{
    if (!m_bObjectSet || !m_pPageSite)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    HRESULT hr = OnApplyChanges();
    // After a failure the page stays dirty, so the next Apply tries the changes again.
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}
