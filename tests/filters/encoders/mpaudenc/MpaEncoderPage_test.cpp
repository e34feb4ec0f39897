// The registered encoder's page in a window: its entries, what Apply hands
// the filter, the entry a forced rate selects, and a picture of it for
// people to look at (build/fixtures/mpaudenc/page.bmp).
#include <gtest/gtest.h>

#include <PageSite.h>

#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include <PageWindows.h>
#include <TestFiles.h>

#include "MpaEncoderPropertyPage.h"
#include "MpaEncoderResource.h"

namespace {

using Site = kit::PageSite;

void Pump()
{
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

struct PageWindow {
    PageWindow()
    {
        CoCreateInstance(CLSID_MpaEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&filter));
        CoCreateInstance(CLSID_MpaEncoderPropertyPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                         reinterpret_cast<void**>(&page));
        if (filter)
            filter->QueryInterface(IID_IAudioEncoderOptions, reinterpret_cast<void**>(&options));
        frame = CreateWindowExA(0, "STATIC", "Tervalis Audio Encoder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420,
                                300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    // Connects and shows the page over the filter.
    bool Open()
    {
        if (!page || !options || !frame)
            return false;
        page->SetPageSite(&site);
        IUnknown* objects[] = {filter};
        if (page->SetObjects(1, objects) != S_OK)
            return false;
        RECT r = {0, 0, 400, 260};
        if (page->Activate(frame, &r, FALSE) != S_OK)
            return false;
        page->Show(SW_SHOW);
        Pump();
        dialog = FindWindowExA(frame, nullptr, nullptr, nullptr);
        return dialog != nullptr;
    }
    ~PageWindow()
    {
        if (page) {
            page->Deactivate();
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
            page->Release();
        }
        if (options)
            options->Release();
        if (filter)
            filter->Release();
        if (frame)
            DestroyWindow(frame);
    }
    std::string Entry(int i)
    {
        char text[64] = {};
        SendDlgItemMessageA(dialog, IDC_MPAENC_RATE_LIST, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        return text;
    }
    int Selected() { return (int)SendDlgItemMessageA(dialog, IDC_MPAENC_RATE_LIST, CB_GETCURSEL, 0, 0); }

    Site site;
    IUnknown* filter = nullptr;
    IPropertyPage* page = nullptr;
    IAudioEncoderOptions* options = nullptr;
    HWND frame = nullptr;
    HWND dialog = nullptr;
};

struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

TEST(MpaEncoderPage, EntriesApplyAndPicture)
{
    ComApartment com;
    PageWindow w;
    ASSERT_TRUE(w.options) << "the registered encoder";
    w.options->SetSampleRate(44100);
    w.options->SetResampling(1);
    ASSERT_TRUE(w.Open());
    const std::vector<std::string> expected = {"48000", "44100", "32000", "24000", "22050", "16000", "same as input"};
    ASSERT_EQ(SendDlgItemMessageA(w.dialog, IDC_MPAENC_RATE_LIST, CB_GETCOUNT, 0, 0), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.Entry(i), expected[i]);
    EXPECT_EQ(w.Selected(), 1);
    EXPECT_EQ(IsDlgButtonChecked(w.dialog, IDC_MPAENC_RESAMPLING), BST_CHECKED);
    EXPECT_EQ(w.page->IsPageDirty(), S_OK) << "activation marks the page dirty";
    char label[64] = {};
    GetDlgItemTextA(w.dialog, IDC_MPAENC_RATE_LABEL, label, sizeof label);
    EXPECT_STREQ(label, "Output sample rate");

    const std::string dir = mvxtest::fixtureDir();
    if (!dir.empty()) {
        CreateDirectoryA((dir + "mpaudenc").c_str(), nullptr);
        EXPECT_TRUE(mvxtest::SaveWindowShot(w.frame, dir + "mpaudenc\\page.bmp", mvxtest::ShotArea::Client));
    }

    // "same as input" and no resampling.
    SendDlgItemMessageA(w.dialog, IDC_MPAENC_RATE_LIST, CB_SETCURSEL, 6, 0);
    CheckDlgButton(w.dialog, IDC_MPAENC_RESAMPLING, BST_UNCHECKED);
    ASSERT_EQ(w.page->Apply(), S_OK);
    int32_t rate = -1, on = -1;
    w.options->GetSampleRate(&rate);
    w.options->GetResampling(&on);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(on, 0);

    SendDlgItemMessageA(w.dialog, IDC_MPAENC_RATE_LIST, CB_SETCURSEL, 4, 0);
    w.page->Apply();  // clean after the last apply: nothing happens
    w.options->GetSampleRate(&rate);
    EXPECT_EQ(rate, 0);
}

TEST(MpaEncoderPage, ForcedRateOfNoEntryShowsSameAsInput)
{
    ComApartment com;
    PageWindow w;
    ASSERT_TRUE(w.options);
    w.options->SetSampleRate(11025);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.Selected(), 6);
    EXPECT_EQ(w.Entry(w.Selected()), "same as input");
}

// The page's disconnect hook without a connected filter.
class UnconnectedPage : public MpaEncoderPropertyPage {
public:
    UnconnectedPage() : MpaEncoderPropertyPage(nullptr) {}
    HRESULT Disconnect() { return OnDisconnect(); }
};

TEST(MpaEncoderPage, RatesOfEntriesAndUnconnectedDisconnect)
{
    for (int rate : {48000, 44100, 32000, 24000, 22050, 16000})
        EXPECT_EQ(MpaEncoderPropertyPage::RateOfEntry(MpaEncoderPropertyPage::EntryOfRate(rate)), rate);
    EXPECT_EQ(MpaEncoderPropertyPage::EntryOfRate(0), 6);
    EXPECT_EQ(MpaEncoderPropertyPage::RateOfEntry(6), 0);
    UnconnectedPage page;
    page.NonDelegatingAddRef();
    EXPECT_EQ(page.Disconnect(), E_UNEXPECTED);
    IUnknown* notAnEncoder = &page;
    EXPECT_EQ(page.SetObjects(1, &notAnEncoder), E_NOINTERFACE);
}

}  // namespace
