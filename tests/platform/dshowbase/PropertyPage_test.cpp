// CBasePropertyPage through IPropertyPage, as a property frame drives it:
// the test module's page, created by class id, on a kit property bag.
#include <gtest/gtest.h>

#include "FakeMoniker.h"
#include "TestFilterIds.h"
#include "TestPageIds.h"

namespace {

// Drives one property page through its whole life in the order a frame would: site, objects,
// activation, edit, apply, deactivation and disconnect. Site stands in for the frame and records
// the status flags the page reports, while the kit bag holds the value being edited. Calls made
// out of order are mixed in to check that they are refused. The value moves from the bag to the
// edit control on activation and goes back on Apply.
class Site : public IPropertyPageSite {
public:
    std::vector<DWORD> changes;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the test's stack, so the page must drop the
    // site before the scope ends.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD dwFlags) override
    {
        changes.push_back(dwFlags);
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID* pLocaleID) override
    {
        *pLocaleID = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** ppUnk) override
    {
        *ppUnk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// Returns -1 when the read fails, which none of the values written here can be mistaken for.
LONG ReadLevel(kit::PropertyBag* bag)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    return SUCCEEDED(bag->Read(L"Level", &v, nullptr)) ? V_I4(&v) : -1;
}

}  // namespace

TEST(DShowPropertyPage, ActivateEditApplyAndDisconnect)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        IPropertyPage* page = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_TestPropertyPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                   reinterpret_cast<void**>(&page)),
                  S_OK);
        PROPPAGEINFO info = {};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_STREQ(info.pszTitle, L"Test Settings");
        EXPECT_GT(info.size.cx, 0);
        EXPECT_GT(info.size.cy, 0);
        // The title string belongs to the caller, who frees it as task memory.
        CoTaskMemFree(info.pszTitle);

        kit::PropertyBag* bag = kit::PropertyBag::Create();
        bag->WriteInt(L"Level", 7);
        Site site;
        RECT rc = {0, 0, 300, 120};
        EXPECT_EQ(page->Apply(), E_UNEXPECTED);  // nothing connected yet
        ASSERT_EQ(page->SetPageSite(&site), S_OK);
        EXPECT_EQ(page->SetPageSite(&site), E_UNEXPECTED);
        IUnknown* objects[1] = {bag};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        HWND parent = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 320, 160, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(page->Activate(parent, &rc, TRUE), S_OK);
        EXPECT_EQ(page->Activate(parent, &rc, TRUE), E_UNEXPECTED);
        // The dialog is the sole child of the new parent window, so a search without class or
        // title finds it.
        HWND dialog = FindWindowExA(parent, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        HWND edit = GetDlgItem(dialog, IDC_LEVEL);
        char text[16] = {};
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, "7");  // OnActivate showed the value
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
        // Filling the control also raises a change notification; the page must not take that for
        // an edit by the user.
        EXPECT_TRUE(site.changes.empty());

        // A change in the dialog makes the page dirty and tells the site.
        SetWindowTextA(edit, "42");
        // The edit control notifies its parent during SetWindowTextA, so no message loop is needed
        // before this check.
        EXPECT_EQ(page->IsPageDirty(), S_OK);
        ASSERT_FALSE(site.changes.empty());
        EXPECT_EQ(site.changes.back(), static_cast<DWORD>(PROPPAGESTATUS_DIRTY));
        // An edit stays in the dialog until Apply; the bag still holds 7.
        EXPECT_EQ(ReadLevel(bag), 7);
        EXPECT_EQ(page->Apply(), S_OK);
        EXPECT_EQ(ReadLevel(bag), 42);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);

        EXPECT_EQ(page->Show(SW_MAXIMIZE), E_INVALIDARG);
        EXPECT_EQ(page->Deactivate(), S_OK);
        EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
        EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
        // The array has one entry, so the count of 2 must be refused before a second is read.
        EXPECT_EQ(page->SetObjects(2, objects), E_UNEXPECTED);
        EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
        EXPECT_EQ(page->Release(), 0u);
        EXPECT_EQ(bag->Release(), 0u);  // the page released the bag
        DestroyWindow(parent);
    }
    CoUninitialize();
}
