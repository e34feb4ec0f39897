// The multiplexer's property page as a property frame drives it, over the
// registered filter, in a real window under Xvfb.
#include <imux.h>

#include <DShowBase.h>

#include <MuxResource.h>

#include <gtest/gtest.h>

#include <PageSite.h>

#include <commctrl.h>
#include <string>

namespace {

using Site = kit::PageSite;

// The buffer starts zeroed, so an id with no control reads as an empty string. Longer text is cut
// to 63 characters and the terminator, ample for the numbers and short labels compared here.
std::string Text(HWND page, int id)
{
    char t[64] = {};
    GetDlgItemTextA(page, id, t, sizeof t);
    return t;
}

// The pointer to member lets one helper read any of the int properties. The HRESULT is dropped; a
// getter that fails without writing leaves -1, which no expectation below equals.
int Get(IMux* mux, HRESULT (STDMETHODCALLTYPE IMux::*get)(int*))
{
    int v = -1;
    (mux->*get)(&v);
    return v;
}

// Empties this thread's queue and returns at once when nothing is left, so a test can call it
// after a click without blocking.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace

TEST(MuxPropertyPage, EditsTheFilterAndCancelRestores)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_MpegMuxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&filter)),
                  S_OK);
        IMux* mux = nullptr;
        filter->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux));
        // Neither value may equal what the page sets by itself (10080000 on opening), or the check
        // after Cancel could not tell a restored value from an untouched one. The standard stays
        // at its default, 1.
        mux->put_Bitrate(4000000);
        mux->put_Delay(1200);

        ISpecifyPropertyPages* specify = nullptr;
        ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
        CAUUID pages = {};
        ASSERT_EQ(specify->GetPages(&pages), S_OK);
        ASSERT_EQ(pages.cElems, 1u);
        EXPECT_EQ(pages.pElems[0], CLSID_MpegMuxerPropertyPage);
        CoTaskMemFree(pages.pElems);
        specify->Release();

        IPropertyPage* page = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_MpegMuxerPropertyPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                   reinterpret_cast<void**>(&page)),
                  S_OK);
        PROPPAGEINFO info = {};
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_STREQ(info.pszTitle, L"MPEG_Multiplexor");
        CoTaskMemFree(info.pszTitle);
        Site site;
        // The page needs its site and its object before Activate, which creates the window and
        // fills it from the filter.
        page->SetPageSite(&site);
        IUnknown* objects[1] = {filter};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 560, 460, nullptr,
                                     nullptr, nullptr, nullptr);
        RECT rc = {0, 0, 540, 420};
        ASSERT_EQ(page->Activate(frame, &rc, FALSE), S_OK);
        page->Show(SW_SHOW);
        // With no class or title given, this returns the first child of the frame. The frame is a
        // bare STATIC window, so that child is the page's own dialog.
        HWND w = FindWindowExA(frame, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        Pump();

        // Opening sets the bit rate to the standard's maximum (DVD).
        EXPECT_EQ(Get(mux, &IMux::get_Bitrate), 10080000);
        EXPECT_EQ(Text(w, IDC_MUX_MAXRATE_EDIT), "10080000");
        EXPECT_EQ(Text(w, IDC_MUX_STATUS_EDIT), "Not started yet");
        EXPECT_EQ(IsDlgButtonChecked(w, IDC_MUX_DVD), BST_CHECKED);

        // An out-of-range rate is put back when its edit loses focus.
        SetDlgItemTextA(w, IDC_MUX_BITRATE_EDIT, "99999999");
        // Setting the text moves no focus, so the notification is sent by hand: control id in the
        // low word, EN_KILLFOCUS in the high word. SendMessage returns after the page has handled
        // it, so no Pump is needed.
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_MUX_BITRATE_EDIT, EN_KILLFOCUS),
                     LPARAM(GetDlgItem(w, IDC_MUX_BITRATE_EDIT)));
        EXPECT_EQ(Text(w, IDC_MUX_BITRATE_EDIT), "10080000");
        SetDlgItemTextA(w, IDC_MUX_BITRATE_EDIT, "8000000");
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_MUX_BITRATE_EDIT, EN_KILLFOCUS),
                     LPARAM(GetDlgItem(w, IDC_MUX_BITRATE_EDIT)));
        EXPECT_EQ(Get(mux, &IMux::get_Bitrate), 8000000);

        // A standard button sets the standard and its maximum rate.
        SendDlgItemMessageA(w, IDC_MUX_SVCD, BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(Get(mux, &IMux::get_Standard), 3);
        // The 8000000 typed above does not survive the change of standard.
        EXPECT_EQ(Get(mux, &IMux::get_Bitrate), 2788800);

        // Pause and Start toggle the output and the label.
        SendDlgItemMessageA(w, IDC_MUX_PAUSE, BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(Get(mux, &IMux::get_PauseOutput), 1);
        EXPECT_EQ(Text(w, IDC_MUX_PAUSE), "Start");
        SendDlgItemMessageA(w, IDC_MUX_PAUSE, BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(Get(mux, &IMux::get_PauseOutput), 0);
        EXPECT_EQ(Text(w, IDC_MUX_PAUSE), "Pause");

        // Cancel: the rate, delay and standard of the opening come back.
        page->Deactivate();
        // Apply was never called, so letting go of the object here counts as Cancel.
        page->SetObjects(0, nullptr);
        // 4000000 is the rate from before Activate raised it to 10080000, so the page must
        // remember it before making its own change.
        EXPECT_EQ(Get(mux, &IMux::get_Bitrate), 4000000);
        EXPECT_EQ(Get(mux, &IMux::get_Delay), 1200);
        EXPECT_EQ(Get(mux, &IMux::get_Standard), 1);
        // The site is a local object, so the page has to drop its pointer before the block ends.
        page->SetPageSite(nullptr);
        page->Release();
        DestroyWindow(frame);
        mux->Release();
        filter->Release();
    }
    CoUninitialize();
}
