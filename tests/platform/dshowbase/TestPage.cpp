// The test module's property page: edits the "Level" value of an object's
// property bag.
#include "TestPage.h"
#include "TestPageIds.h"

#include <cstdio>

// Shows one integer from a property bag in an edit control and writes it back on request. The base
// class calls the overrides in turn: OnConnect takes the bag, OnActivate fills the control,
// OnReceiveMessage marks edits as dirty, OnApplyChanges stores the number and OnDisconnect lets
// the bag go.
TestPage::TestPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(NAME("Test property page"), pUnk, IDD_TESTPAGE, IDS_TESTPAGE_TITLE), m_pBag(nullptr),
      m_bLoading(false)
{}

TestPage::~TestPage()
{
    if (m_pBag)
        m_pBag->Release();
}

CUnknown* CALLBACK TestPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CUnknown* p = new (std::nothrow) TestPage(pUnk);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

// The reference from QueryInterface is held until OnDisconnect or the destructor; an object
// without a property bag fails the connection.
HRESULT TestPage::OnConnect(IUnknown* pUnknown)
{
    return pUnknown->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&m_pBag));
}

HRESULT TestPage::OnDisconnect()
{
    if (m_pBag) {
        m_pBag->Release();
        m_pBag = nullptr;
    }
    return S_OK;
}

HRESULT TestPage::OnActivate()
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    LONG level = SUCCEEDED(m_pBag->Read(L"Level", &v, nullptr)) ? V_I4(&v) : 0;
    // SetDlgItemInt raises EN_CHANGE before it returns, and the flag keeps that from marking the
    // page dirty.
    m_bLoading = true;
    SetDlgItemInt(m_hwnd, IDC_LEVEL, static_cast<UINT>(level), TRUE);
    m_bLoading = false;
    return S_OK;
}

INT_PTR TestPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND && LOWORD(wParam) == IDC_LEVEL && HIWORD(wParam) == EN_CHANGE) {
        if (!m_bLoading)
            SetDirty();
        return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

HRESULT TestPage::OnApplyChanges()
{
    BOOL ok = FALSE;
    INT level = static_cast<INT>(GetDlgItemInt(m_hwnd, IDC_LEVEL, &ok, TRUE));
    // Empty or non-numeric text is refused before the bag is touched.
    if (!ok)
        return E_INVALIDARG;
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = level;
    return m_pBag->Write(L"Level", &v);
}
