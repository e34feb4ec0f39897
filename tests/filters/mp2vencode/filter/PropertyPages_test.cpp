// The encoder's two pages in real windows under Xvfb, created by class id
// from the registered module: the information page's unknown media
// fields, and the options page between the process's options block (set
// through a real encoder) and Apply, whose block a recording stand-in of
// IM2vEncoderOptions2 receives.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <commctrl.h>

#include <m2vencoder.h>

#include <PageWindows.h>
#include <TestFiles.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "EncoderTestKit.h"
#include "M2vEncoderResource.h"
#include "M2vOptions.h"

namespace {

// Hosts a property page in a plain window and drives its controls by window messages, as a user's
// actions would. SetProcessOptions first stores a block through an encoder, PageWindow then
// creates and shows the page, the test reads or changes controls, and Apply sends the result to
// the object given to Show. That object is either RecordingOptions, whose copy is then compared,
// or a real encoder. Each test enters a single-threaded apartment before it creates the page and
// leaves it after the page is gone.
class Site : public IPropertyPageSite {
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
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID* id) override
    {
        *id = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** unk) override
    {
        *unk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// Takes the block that Apply hands over.
class RecordingOptions : public IM2vEncoderOptions2 {
public:
    // Answers for just the options interface and IUnknown, so a page can get nothing else from
    // this object.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IM2vEncoderOptions2) {
            *ppv = static_cast<IM2vEncoderOptions2*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, because the object is a local variable and Release must not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Copies the block, so the test does not depend on the caller's pointer afterwards. calls lets
    // a test require exactly one hand-over per Apply.
    STDMETHODIMP SetOptions2(m2vOptions* options) override
    {
        applied = *options;
        ++calls;
        return S_OK;
    }
    STDMETHODIMP SetTrailer(int, M2vEncoderTrailerFn) override { return S_OK; }
    m2vOptions applied = {};
    int calls = 0;
};

// Handles what is waiting in the queue, such as painting, and returns once it is empty, without
// blocking.
void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Text beyond 127 characters is cut off; a control that cannot be read gives an empty string, as
// the buffer starts zeroed.
std::string Text(HWND page, int id)
{
    char t[128] = {};
    GetDlgItemTextA(page, id, t, sizeof t);
    return t;
}

std::string Selected(HWND page, int id)
{
    const LRESULT i = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns -1 when nothing is selected. CB_GETLBTEXT below takes no buffer size,
    // so list texts must stay under 128 characters.
    if (i < 0)
        return "";
    char t[128] = {};
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
    return t;
}

// The window as a BMP in the fixture folder (mp2vencode_pages), for a
// person to look at.
void Screenshot(HWND window, const char* name)
{
    const std::string dir = mvxtest::fixturePath("mp2vencode_pages", "");
    CreateDirectoryA(dir.c_str(), nullptr);
    mvxtest::SaveWindowShot(window, dir + name, mvxtest::ShotArea::Client);
}

struct PageWindow {
    explicit PageWindow(REFCLSID page)
    {
        // Registers the common control classes, such as the trackbar used for the speed, before
        // the page's dialog is created.
        InitCommonControls();
        parent = CreateWindowExA(0, "STATIC", "mp2vencode pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 420,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // pp stays null if the class cannot be created; Show and the destructor both check for
        // that.
        CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void**>(&pp));
    }
    // Connects the page to obj and shows it; the dialog window or null.
    HWND Show(IUnknown* obj)
    {
        // The page gets its site and its object before Activate, so both are known when the dialog
        // is built.
        if (!pp || pp->SetPageSite(&site) != S_OK || pp->SetObjects(1, &obj) != S_OK)
            return nullptr;
        RECT r = {0, 0, 680, 380};
        if (pp->Activate(parent, &r, FALSE) != S_OK)
            return nullptr;
        pp->Show(SW_SHOW);
        Pump();
        // Nothing else is created inside parent, so its first child is the page's dialog.
        return GetWindow(parent, GW_CHILD);
    }
    // Undoes Show in reverse: the dialog goes first, then the object and the site, then the page
    // itself, and the parent window last.
    ~PageWindow()
    {
        if (pp) {
            pp->Deactivate();
            pp->SetObjects(0, nullptr);
            pp->SetPageSite(nullptr);
            pp->Release();
        }
        DestroyWindow(parent);
    }
    // A member, so it still exists while the destructor body takes it away from the page.
    Site site;
    HWND parent = nullptr;
    IPropertyPage* pp = nullptr;
};

TEST(EncoderPages, InformationPageShowsUnknownMediaData)
{
    // Declared first so that it is destroyed last: the page must be released before COM is shut
    // down.
    enctest::ComScope com(COINIT_APARTMENTTHREADED);
    PageWindow w(CLSID_M2vEncoderInfoPage);
    ASSERT_NE(w.pp, nullptr);
    RecordingOptions any;
    HWND page = w.Show(&any);
    ASSERT_NE(page, nullptr);
    for (int id : {IDC_INFO_COLORS, IDC_INFO_WIDTH, IDC_INFO_HEIGHT, IDC_INFO_BITRATE, IDC_INFO_FRAMETIME})
        EXPECT_EQ(Text(page, id), "?") << id;
    EXPECT_EQ(Text(page, IDC_INFO_MEDIA_LABEL), "Media Data:");
    Screenshot(w.parent, "info_page.bmp");
}

// The process block (through a real encoder of the registered module).
void SetProcessOptions(const std::function<void(m2vOptions&)>& edit)
{
    // The encoder is gone again when this returns; the block outlives it because it belongs to the
    // process. The ASSERT leaves only this function, so the calling test goes on after a failure
    // here.
    IBaseFilter* f = nullptr;
    CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    ASSERT_NE(f, nullptr);
    IM2vEncoderOptions2* o2 = nullptr;
    f->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&o2));
    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.frame_rate = 25000;
    // Runs after the defaults and the 25000 frame rate, so a case names only what it changes.
    edit(o);
    o2->SetOptions2(&o);
    o2->Release();
    f->Release();
}

// Sends the page the notification of a click but does not toggle the button itself. SendMessage
// returns only when the page has handled it.
void Click(HWND page, int id)
{
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

void Check(HWND page, int id, bool on)
{
    // CheckDlgButton changes the box without notifying the page, so the click has to follow.
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(page, id);
}

TEST(EncoderPages, OptionsPageShowsAndAppliesTheBlock)
{
    enctest::ComScope com(COINIT_APARTMENTTHREADED);
    // Each case goes through the same steps: block is stored, shown checks the page, edit changes
    // controls, and applied checks what Apply delivered.
    const struct {
        const char* what;
        std::function<void(m2vOptions&)> block;
        std::function<void(HWND)> shown;  // checks of the activated page
        std::function<void(HWND)> edit;   // what the user changes
        std::function<void(const m2vOptions&, HWND)> applied;
    } cases[] = {
        {"VBR high performance keeps its code", [](m2vOptions& o) { o.profile = 52; },
         [](HWND p) { EXPECT_EQ(Selected(p, IDC_OPT_PROFILE), "MPEG-2 VBR High Performance"); }, [](HWND) {},
         [](const m2vOptions& o, HWND) { EXPECT_EQ(o.profile, 52); }},
        {"23.98 is 23976 both ways",
         [](m2vOptions& o) {
             // The list shows a rounded 23.98. Taking that text times 1000 would give 23980, so
             // the page has to map the entry back to 23976.
             o.frame_rate = 23976;
             o.ntsc = -1;
         },
         [](HWND p) { EXPECT_EQ(Selected(p, IDC_OPT_FRAMERATE), "23.98"); },
         [](HWND p) { SendDlgItemMessageA(p, IDC_OPT_FRAMERATE, CB_SETCURSEL, 0, 0); },
         [](const m2vOptions& o, HWND) {
             EXPECT_EQ(o.frame_rate, 23976);
             EXPECT_EQ(o.ntsc, -1);
         }},
        {"auto-resize to the DVD size", [](m2vOptions& o) { o.profile = 3; }, [](HWND) {},
         [](HWND p) { Check(p, IDC_OPT_AUTORESIZE, true); },
         [](const m2vOptions& o, HWND p) {
             // Both sides are checked: the block handed over and the size fields of the page,
             // which must show the new values too.
             EXPECT_EQ(o.resize, 1);
             EXPECT_EQ(o.width, 704);
             EXPECT_EQ(o.height, 576);
             EXPECT_EQ(Text(p, IDC_OPT_WIDTH), "704");
             EXPECT_EQ(Text(p, IDC_OPT_HEIGHT), "576");
         }},
        {"a width of 16 does not resize", [](m2vOptions& o) { o.profile = 0; }, [](HWND) {},
         [](HWND p) {
             // Auto-resize is switched off first so that the typed size counts. The resize box is
             // checked, yet the width of 16 must make Apply deliver 0.
             Check(p, IDC_OPT_AUTORESIZE, false);
             Check(p, IDC_OPT_RESIZE, true);
             SetDlgItemTextA(p, IDC_OPT_WIDTH, "16");
             SetDlgItemTextA(p, IDC_OPT_HEIGHT, "288");
         },
         [](const m2vOptions& o, HWND) { EXPECT_EQ(o.resize, 0); }},
        {"interlaced at speed above 1 becomes 5", [](m2vOptions& o) { o.profile = 0; }, [](HWND) {},
         [](HWND p) {
             SendDlgItemMessageA(p, IDC_OPT_INTERLACE, CB_SETCURSEL, 1, 0);
             SendDlgItemMessageA(p, IDC_OPT_SPEED, TBM_SETPOS, TRUE, 3);
         },
         [](const m2vOptions& o, HWND) {
             // Slider position 3 is stored as 7, which is 2^3 - 1, just as position 8 is stored as
             // 255 in the next case.
             EXPECT_EQ(o.interlaced, 5);
             EXPECT_EQ(o.top_field_first, 1);
             EXPECT_EQ(o.speed, 7);
         }},
        {"speed 0x30015 shows at 8 and stores 255", [](m2vOptions& o) { o.speed = 0x30015; },
         [](HWND p) { EXPECT_EQ(SendDlgItemMessageA(p, IDC_OPT_SPEED, TBM_GETPOS, 0, 0), 8); }, [](HWND) {},
         [](const m2vOptions& o, HWND) { EXPECT_EQ(o.speed, 255); }},
        {"typed motion estimation leaves no selection", [](m2vOptions&) {}, [](HWND) {},
         [](HWND p) { SendDlgItemMessageA(p, IDC_OPT_ME, CB_SETCURSEL, static_cast<WPARAM>(-1), 0); },
         [](const m2vOptions& o, HWND) { EXPECT_EQ(o.motion_estimation, -1); }},
        {"bit rate read up to its first non-digit", [](m2vOptions& o) { o.profile = 0; }, [](HWND) {},
         [](HWND p) {
             // Leading blanks are skipped and reading stops at the blank after the digits, giving
             // 4500000. "x12" has no digit in front, so N becomes 0.
             SetDlgItemTextA(p, IDC_OPT_BITRATE, "  4500000 bit");
             SetDlgItemTextA(p, IDC_OPT_N, "x12");
         },
         [](const m2vOptions& o, HWND) {
             EXPECT_EQ(o.bitrate, 4500000);
             EXPECT_EQ(o.N, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the page is created, since the page shows the block that is current at
        // that time.
        SetProcessOptions(c.block);
        PageWindow w(CLSID_M2vEncoderOptionsPage);
        ASSERT_NE(w.pp, nullptr);
        RecordingOptions rec;
        HWND page = w.Show(&rec);
        ASSERT_NE(page, nullptr);
        c.shown(page);
        if (&c == &cases[0])
            Screenshot(w.parent, "options_page.bmp");
        c.edit(page);
        // Any click marks the page changed, so Apply runs.
        Click(page, IDC_OPT_DEBUG);
        Pump();
        ASSERT_EQ(w.pp->Apply(), S_OK);
        ASSERT_EQ(rec.calls, 1);
        // The page is still open here, so a case can also look at its controls after Apply.
        c.applied(rec.applied, page);
    }
}

TEST(EncoderPages, AllowRgbOffRefusesRgbInput)
{
    enctest::ComScope com(COINIT_APARTMENTTHREADED);
    IBaseFilter* f = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    PageWindow w(CLSID_M2vEncoderOptionsPage);
    // The page is connected to a real encoder this time, so Apply has to reach the input pin that
    // is asked below.
    HWND page = w.Show(f);
    ASSERT_NE(page, nullptr);
    Check(page, IDC_OPT_ALLOW_RGB, false);
    ASSERT_EQ(w.pp->Apply(), S_OK);
    IPin* in = enctest::PinAt(f, 0);
    CMediaType rgb;
    rgb.SetType(&MEDIATYPE_Video);
    rgb.SetSubtype(&MEDIASUBTYPE_RGB24);
    // A copy that differs only in subtype, so a different answer can come only from the colour
    // format.
    CMediaType yuy2 = rgb;
    yuy2.SetSubtype(&MEDIASUBTYPE_YUY2);
    EXPECT_EQ(in->QueryAccept(&rgb), S_FALSE);
    EXPECT_EQ(in->QueryAccept(&yuy2), S_OK);
    in->Release();
    f->Release();
}

}  // namespace
