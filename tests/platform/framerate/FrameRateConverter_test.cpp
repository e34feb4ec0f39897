// The frame-rate converter as the conversion graph drives it: its page is
// found among the main window's children as a "#32770" dialog with a
// 400 x 400 client, edits 610 and 613 get "2500" and "10000", Apply; then a
// 10 s clip at 29.97 fps comes out as 250 frames on 25 fps times, each
// showing the input frame of its time. The page is saved as a picture in
// the fixtures for a look.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <PageWindows.h>
#include <TestFiles.h>
#include <VideoFrameLayout.h>
#include <preprocessing_filters.h>

#include <uuids.h>

#include <fstream>

namespace {

// Configures the converter through its property page and then checks what it delivers.
// ConfigureThroughPage creates the page from the filter's own page list, activates it in a parent
// window, finds it with FindPage, fills in the edits and applies them. The first test then
// connects the chain, runs a clip and checks times, picture content and output type; the second
// checks that Apply fails on bad rates. COM is apartment-threaded here because the pages own
// windows, whose messages Pump delivers on the same thread.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// A page site that reports no container and no locale.
class PageSite : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            // A pointer handed out by QueryInterface carries its own reference.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    // Counts but never deletes: the site lives on the stack of the function that uses it, so the
    // page has to let go of it before that function returns.
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_refs); }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    LONG m_refs = 1;
};

// Carries the result out of the enumeration callback; found stays null if no window matches.
struct PageSearch {
    HWND found = nullptr;
};

BOOL CALLBACK FindPage(HWND hwnd, LPARAM param)
{
    // Both the class and the client size must match, as other dialogs could share the class alone.
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    if (lstrcmpA(name, "#32770") == 0 && rc.right - rc.left == 400 && rc.bottom - rc.top == 400) {
        reinterpret_cast<PageSearch*>(param)->found = hwnd;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

void Pump()
{
    // Handles what is queued and returns at once when the queue is empty; it does not wait for new
    // messages.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Sets the converter through its page the way the conversion graph does.
void ConfigureThroughPage(IBaseFilter* converter, const char* rate, const char* lengthMs)
{
    HWND main = CreateWindowExA(0, "STATIC", "main window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 520, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    // An ASSERT in this helper leaves only the helper, which is why the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(main != nullptr);
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(converter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
    CAUUID pages = {};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    ASSERT_GE(pages.cElems, 1u);
    IPropertyPage* page = nullptr;
    ASSERT_EQ(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    // GetPages hands the array over to the caller, who frees it once the class id has been used.
    CoTaskMemFree(pages.pElems);
    PageSite site;
    IUnknown* object = nullptr;
    converter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&object));
    // The page gets its site first, then its object, and is activated last, so its window comes up
    // with the filter already known.
    ASSERT_EQ(page->SetPageSite(&site), S_OK);
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    // FindPage looks for exactly this client size.
    const RECT rect = {0, 0, 400, 400};
    ASSERT_EQ(page->Activate(main, &rect, FALSE), S_OK);
    Pump();

    PageSearch search;
    EnumChildWindows(main, FindPage, reinterpret_cast<LPARAM>(&search));
    ASSERT_TRUE(search.found != nullptr) << "no 400 x 400 #32770 child";
    // The rate is in hundredths of a frame per second: "2500" is 25 fps. The length is in
    // milliseconds.
    SetDlgItemTextA(search.found, 610, rate);
    SetDlgItemTextA(search.found, 613, lengthMs);
    Pump();
    mvxtest::SaveWindowShot(search.found, mvxtest::fixturePath("", "framerate_page.bmp"), mvxtest::ShotArea::Client);
    EXPECT_EQ(page->Apply(), S_OK);
    // Taken down in reverse: window, object, site. The site must be released here because it ends
    // with this function.
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
    object->Release();
    DestroyWindow(main);
}

TEST(FrameRateConverter, PageSetRateRestampsAClipTo25Fps)
{
    ComScope com;
    const int w = 16, h = 8;
    // 333667 units of 100 ns per frame, about 29.97 fps.
    CMediaType type = MakeVideoInfoType(MEDIASUBTYPE_RGB24, w, h, 333667);
    VideoFrameLayout layout;
    ASSERT_TRUE(DescribeVideoFrame(&type, &layout));
    kit::PushSourceConfig sc;
    sc.types = {type};
    sc.bufferSize = layout.frameBytes;
    // 10 s at 29.97 fps; frame i's bytes hold i (low and high byte).
    for (int i = 0; i < 300; i++) {
        kit::SampleScript s;
        // All bytes get the low byte of i, then byte 1 gets the high one. Frame 299 holds 43 and
        // 1, read back as 43 + 256 = 299.
        s.data.assign(static_cast<size_t>(layout.frameBytes), static_cast<BYTE>(i & 0xFF));
        s.data[1] = static_cast<BYTE>(i >> 8);
        // Worked out from i each time, so rounding does not add up: frame 1 starts at 333666 and
        // frame 30 at exactly 10010000.
        s.start = i * 10000000LL * 1001 / 30000;
        s.stop = (i + 1) * 10000000LL * 1001 / 30000;
        s.sync = true;
        sc.samples.push_back(s);
    }
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    kit::KitChain chain;
    ASSERT_EQ(chain.Build(sc, CLSID_FrameRateConverter), S_OK);
    // Done before anything is connected, so the output type is agreed with the new rate already
    // set.
    ASSERT_NO_FATAL_FAILURE(ConfigureThroughPage(chain.filter, "2500", "10000"));
    kit::CaptureSink* sink = chain.AddSink(kc);
    ASSERT_EQ(chain.ConnectSource(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(0, sink), S_OK);
    ASSERT_TRUE(chain.RunToEnd(30000));

    const auto out = sink->Samples();
    // One frame more or less is allowed at the end of the clip.
    EXPECT_NEAR(static_cast<int>(out.size()), 250, 1);
    // Output times must lie exactly on the 400000 grid, without drift. For n = 10 the time is
    // 4000000; 10 x 400000 x 30000 / 10010000000 is 11.98, so input frame 11 is expected, which
    // runs from 3670333 to 4004000.
    for (size_t n = 0; n < out.size(); n++) {
        ASSERT_EQ(out[n].start, static_cast<REFERENCE_TIME>(n) * 400000) << n;
        ASSERT_EQ(out[n].stop, static_cast<REFERENCE_TIME>(n + 1) * 400000) << n;
        // The input frame showing at n / 25 s.
        const int shown = static_cast<int>(n * 400000LL * 30000 / (10000000LL * 1001));
        ASSERT_EQ(out[n].data[0] | (out[n].data[1] << 8), shown) << n;
    }
    // The output type tells the new rate.
    IPin* pin = kit::FilterPin(chain.filter, PINDIR_OUTPUT);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(pin->ConnectionMediaType(&mt), S_OK);
    // 10000000 / 25 = 400000.
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame, 400000);
    FreeMediaType(mt);
    pin->Release();
}

TEST(FrameRateConverter, PageRefusesWrongValues)
{
    ComScope com;
    kit::PushSourceConfig sc;
    sc.types = {MakeVideoInfoType(MEDIASUBTYPE_RGB24, 16, 8, 400000)};
    kit::KitChain chain;
    // Only built, not connected: the page must work on a filter without connections.
    ASSERT_EQ(chain.Build(sc, CLSID_FrameRateConverter), S_OK);
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
    specify->Release();
    // Through the page's own interface: a rate below 1 fps and text are refused.
    HWND main = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 500, nullptr, nullptr,
                                nullptr, nullptr);
    IPropertyPage* page = nullptr;
    CAUUID pages = {};
    chain.filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    specify->GetPages(&pages);
    specify->Release();
    ASSERT_EQ(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    CoTaskMemFree(pages.pElems);
    PageSite site;
    // Borrowed from the chain without a reference of its own, so it is not released below.
    IUnknown* object = chain.filter;
    page->SetPageSite(&site);
    page->SetObjects(1, &object);
    const RECT rect = {0, 0, 400, 400};
    ASSERT_EQ(page->Activate(main, &rect, FALSE), S_OK);
    PageSearch search;
    EnumChildWindows(main, FindPage, reinterpret_cast<LPARAM>(&search));
    ASSERT_TRUE(search.found != nullptr);
    // "50" means 0.50 fps, just a number out of range, while "fast" is no number at all.
    for (const char* rate : {"50", "fast", ""}) {
        SetDlgItemTextA(search.found, 610, rate);
        // A usable length, so that the refusal can be put down to the rate.
        SetDlgItemTextA(search.found, 613, "1000");
        EXPECT_TRUE(FAILED(page->Apply())) << rate;
    }
    page->Deactivate();
    // The page must drop the filter and the site while both still exist.
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
    DestroyWindow(main);
}

}  // namespace
