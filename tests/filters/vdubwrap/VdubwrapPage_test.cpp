// The host's page under the window test display, as a user drives it: in
// a property frame it shows the parameters and loads a plug-in picked
// through the file dialog (screenshots go to the fixture folder); Apply,
// which Wine's frame does not pass on to its pages, runs through a page
// site of the test's own: the parameters shown are handed back, and a
// plug-in without a dialog brings the warning, then starts.
#include <gtest/gtest.h>

#include <olectl.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ModalScript.h>
#include <TestFiles.h>
#include <PageWindows.h>

#include "CVdubwrap.h"
#include "FilterChain.h"
#include "PluginFiles.h"
#include "VdubwrapResource.h"
#include "VideoInfoType.h"

namespace {

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

HWND PageOf(HWND parent)
{
    return mvxtest::FindPageWithControl(parent, IDC_VDUBWRAP_BROWSE);
}

BOOL CALLBACK CollectStatic(HWND w, LPARAM p)
{
    char cls[16] = {}, t[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(w, t, sizeof t) > 0)
        *reinterpret_cast<std::string*>(p) += t;
    return TRUE;
}

std::string MessageText(HWND box)
{
    std::string text;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

// A graph with the kit source connected to the host, one RGB32 frame of 0x21.
struct HostGraph {
    HostGraph()
    {
        CMediaType mt = VideoInfoType(MEDIASUBTYPE_RGB32, 32, 16, 32);
        reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biSizeImage = 32 * 16 * 4;
        kit::PushSourceConfig sc;
        sc.types = {mt};
        sc.bufferSize = 32 * 16 * 4;
        kit::SampleScript frame;
        frame.data.assign(32 * 16 * 4, 0x21);
        frame.stop = 400000;
        sc.samples = {frame};
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Video;
        ok = chain.Build(sc, kc, CLSID_Vdubwrap) == S_OK &&
             chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr) == S_OK &&
             chain.filter->QueryInterface(IID_IVdubwrap, reinterpret_cast<void**>(&wrap)) == S_OK;
        if (ok)
            wrap->SetParameters(&kDefaults);
    }
    ~HostGraph()
    {
        if (wrap) {
            wrap->SetParameters(&kDefaults);
            wrap->Release();
        }
    }
    static constexpr VdubwrapParameters kDefaults = {1, 0.5};
    FilterChain chain;
    IVdubwrap* wrap = nullptr;
    bool ok = false;
};

// Fills the file dialog with path and accepts it; true when it did.
bool AcceptFileDialog(HWND top, const std::string& path)
{
    // The file name field: an edit in the old layout, a combo box that
    // passes its text on in the explorer layout.
    HWND edit = GetDlgItem(top, 0x480);
    if (!edit)
        edit = GetDlgItem(top, 0x47c);
    if (!edit)
        return false;
    SetWindowTextA(edit, path.c_str());
    PostMessageA(top, WM_COMMAND, IDOK, 0);
    return true;
}

TEST(VdubwrapPage, FrameShowsTheParametersAndLoadsAPickedPlugin)
{
    ComScope com;
    HostGraph g;
    ASSERT_TRUE(g.ok);
    const std::string plugin = TestPluginPath("noconfig");
    const std::string shots = mvxtest::fixtureDir() + "vdubwrap";
    CreateDirectoryA(shots.c_str(), nullptr);
    std::string shown2, afterLoadPath;
    int shown1 = -1;
    bool configureEnabled = false;
    int step = 0;
    const DWORD deadline = GetTickCount() + 30000;
    ModalScript script([&] {
        HWND top = FindModalDialog();
        if (!top)
            return false;
        if (GetTickCount() > deadline) {  // stuck: close what is open, the checks tell where
            PostMessageA(top, WM_COMMAND, IDCANCEL, 0);
            return false;
        }
        HWND page = PageOf(top);
        if (step == 0 && page) {  // what it shows; then browse
            shown1 = IsDlgButtonChecked(page, IDC_VDUBWRAP_PARAMETERS1);
            char text[64] = {};
            GetDlgItemTextA(page, IDC_VDUBWRAP_PARAMETERS2, text, sizeof text);
            shown2 = text;
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_VDUBWRAP_CONFIGURE)));
            mvxtest::SaveWindowShot(top, shots + "\\page_opened.bmp");
            PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_VDUBWRAP_BROWSE, BN_CLICKED),
                         (LPARAM)GetDlgItem(page, IDC_VDUBWRAP_BROWSE));
            step = 1;
        } else if (step == 1 && !page && AcceptFileDialog(top, plugin)) {
            step = 2;
        } else if (step == 2 && page) {  // loaded
            configureEnabled = IsWindowEnabled(GetDlgItem(page, IDC_VDUBWRAP_CONFIGURE)) != FALSE;
            char text[MAX_PATH] = {};
            GetDlgItemTextA(page, IDC_VDUBWRAP_PATH, text, sizeof text);
            afterLoadPath = text;
            mvxtest::SaveWindowShot(top, shots + "\\page_loaded.bmp");
            PostMessageA(top, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        return false;
    });
    IUnknown* object = g.chain.filter;
    CLSID page = CLSID_VdubwrapPropertyPage;
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, L"vdubwrap", 1, &object, 1, &page, 0, 0, nullptr), S_OK);
    EXPECT_TRUE(script.Done()) << "stopped at step " << step;
    EXPECT_EQ(shown1, BST_CHECKED);
    EXPECT_EQ(shown2, "0.500000");
    EXPECT_TRUE(configureEnabled);
    EXPECT_EQ(afterLoadPath, plugin);
    char name[300];
    char* p = name;
    ASSERT_EQ(g.wrap->GetFilterName(&p), S_OK);
    EXPECT_STREQ(name, "test plug-in");
}

// The least a page needs of its site.
class TestPageSite : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override
    {
        dirty |= (flags & PROPPAGESTATUS_DIRTY) != 0;
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID* lcid) override
    {
        *lcid = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
    bool dirty = false;
};

void Pump(DWORD ms, const std::function<bool()>& until)
{
    const DWORD end = GetTickCount() + ms;
    while (!until() && GetTickCount() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

TEST(VdubwrapPage, ApplyHandsBackTheParametersAndStartsAPluginWithoutDialog)
{
    ComScope com;
    HostGraph g;
    ASSERT_TRUE(g.ok);
    TestPageSite site;
    auto hosted = std::make_unique<mvxtest::HostedPage>(CLSID_VdubwrapPropertyPage, g.chain.filter, &site);
    ASSERT_TRUE(hosted->ok);
    IPropertyPage* page = hosted->page;
    HWND dlg = PageOf(hosted->parent);
    ASSERT_NE(dlg, nullptr);

    const std::string plugin = TestPluginPath("noconfig");
    std::vector<std::string> boxes;
    ModalScript script([&] {
        HWND top = FindModalDialog();
        if (top && !AcceptFileDialog(top, plugin)) {
            boxes.push_back(MessageText(top));
            PostMessageA(top, WM_COMMAND, IDOK, 0);
        }
        return false;
    });
    // Browse: the file dialog opens inside the page's handler.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_VDUBWRAP_BROWSE, BN_CLICKED),
                 (LPARAM)GetDlgItem(dlg, IDC_VDUBWRAP_BROWSE));
    Pump(20000, [&] { return GetWindowTextLengthA(GetDlgItem(dlg, IDC_VDUBWRAP_PATH)) > 0; });
    ASSERT_GT(GetWindowTextLengthA(GetDlgItem(dlg, IDC_VDUBWRAP_PATH)), 0);
    EXPECT_TRUE(site.dirty);
    EXPECT_EQ(page->IsPageDirty(), S_OK);

    CheckDlgButton(dlg, IDC_VDUBWRAP_PARAMETERS1, BST_UNCHECKED);
    SetDlgItemTextA(dlg, IDC_VDUBWRAP_PARAMETERS2, "3.25");
    EXPECT_EQ(page->Apply(), S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "There is no configure dialog");
    VdubwrapParameters got = {};
    g.wrap->GetParameters(&got);
    EXPECT_EQ(got.Parameters1, 0);
    EXPECT_EQ(got.Parameters2, 3.25);

    hosted.reset();

    // Started by Apply: the plug-in inverts the frame.
    ASSERT_EQ(g.chain.graph->ConnectDirect(g.chain.filterOut, g.chain.sinkIn, nullptr), S_OK);
    ASSERT_TRUE(g.chain.RunFor(1));
    const auto samples = g.chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].data[0], 0xde);
    EXPECT_EQ(samples[0].data[3], 0x21);
}

}  // namespace
