// The resizer's page under the window test display: in a property frame it
// shows the connected input size, the output size and the mode (a
// screenshot goes to the fixture folder); driven as a user would in a page
// site of the test's own (Wine's frame never passes Apply to its pages),
// edited sizes and a picked mode reach the filter on Apply.
#include <gtest/gtest.h>

#include <olectl.h>

#include <string>

#include <ModalScript.h>
#include <PageSite.h>
#include <TestFiles.h>
#include <PageWindows.h>

#include <dshow_subtypes.h>
#include <resize_interfaces.h>

#include "FastResizerFilter.h"
#include "FilterChain.h"
#include "ResizerResource.h"
#include "VideoInfoType.h"

namespace {

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

HWND PageOf(HWND parent)
{
    return mvxtest::FindPageWithControl(parent, IDC_RESIZER_MODE_FIRST);
}

std::string TextOf(HWND page, int id)
{
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// The resizer with a 720 x 576 I420 source on its input, set to 352 x 288
// letterboxed.
struct ResizerGraph {
    ResizerGraph()
    {
        CMediaType mt = VideoInfoType(MEDIASUBTYPE_I420, 720, 576, 12, MAKEFOURCC('I', '4', '2', '0'));
        reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biSizeImage = 720 * 576 * 3 / 2;
        kit::PushSourceConfig sc;
        sc.types = {mt};
        sc.bufferSize = 720 * 576 * 3 / 2;
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Video;
        ok = chain.Build(sc, kc, CLSID_FastResizer) == S_OK &&
             chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr) == S_OK &&
             chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)) == S_OK &&
             resize->put_Size(352, 288, 2) == S_OK;
    }
    ~ResizerGraph()
    {
        if (resize)
            resize->Release();
    }
    FilterChain chain;
    IResize* resize = nullptr;
    bool ok = false;
};

class DirtySite : public kit::PageSite {
public:
    STDMETHODIMP OnStatusChange(DWORD flags) override
    {
        dirty |= (flags & PROPPAGESTATUS_DIRTY) != 0;
        return S_OK;
    }
    bool dirty = false;
};

TEST(ResizerPage, FrameShowsTheInputSizeTheOutputSizeAndTheMode)
{
    ComScope com;
    ResizerGraph g;
    ASSERT_TRUE(g.ok);
    const std::string shots = mvxtest::fixtureDir() + "sizefast";
    CreateDirectoryA(shots.c_str(), nullptr);
    std::string input, width, height;
    UINT checked[4] = {};
    const DWORD deadline = GetTickCount() + 30000;
    ModalScript script([&] {
        HWND top = FindModalDialog();
        if (!top)
            return false;
        HWND page = PageOf(top);
        if (!page && GetTickCount() < deadline)
            return false;
        if (page) {
            input = TextOf(page, IDC_RESIZER_INPUT_SIZE);
            width = TextOf(page, IDC_RESIZER_WIDTH);
            height = TextOf(page, IDC_RESIZER_HEIGHT);
            for (int m = 0; m < 4; m++)
                checked[m] = IsDlgButtonChecked(page, IDC_RESIZER_MODE_FIRST + m);
            mvxtest::SaveWindowShot(top, shots + "\\page_opened.bmp");
        }
        PostMessageA(top, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    IUnknown* object = g.chain.filter;
    CLSID page = CLSID_ResizerPropertyPage;
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, L"sizefast", 1, &object, 1, &page, 0, 0, nullptr), S_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(input, "720 * 576");
    EXPECT_EQ(width, "352");
    EXPECT_EQ(height, "288");
    EXPECT_EQ(checked[0], 0u);
    EXPECT_EQ(checked[1], 0u);
    EXPECT_EQ(checked[2], static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(checked[3], 0u);
}

TEST(ResizerPage, ApplySetsTheEditedSizeAndThePickedMode)
{
    ComScope com;
    ResizerGraph g;
    ASSERT_TRUE(g.ok);
    DirtySite site;
    mvxtest::HostedPage hosted(CLSID_ResizerPropertyPage, g.chain.filter, &site);
    ASSERT_TRUE(hosted.ok);
    IPropertyPage* page = hosted.page;
    HWND dlg = PageOf(hosted.parent);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    // Typed sizes count once the edit loses the focus; a click picks a mode.
    SetDlgItemTextA(dlg, IDC_RESIZER_WIDTH, "480");
    SetDlgItemTextA(dlg, IDC_RESIZER_HEIGHT, "360");
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_RESIZER_HEIGHT, EN_KILLFOCUS),
                 (LPARAM)GetDlgItem(dlg, IDC_RESIZER_HEIGHT));
    EXPECT_TRUE(site.dirty);
    SendMessageA(GetDlgItem(dlg, IDC_RESIZER_MODE_FIRST + 3), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RESIZER_MODE_FIRST + 3), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    int w = 0, h = 0;
    long mode = -1;
    ASSERT_EQ(g.resize->get_Size(&w, &h, &mode), S_OK);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(mode, 3);
}

}  // namespace
