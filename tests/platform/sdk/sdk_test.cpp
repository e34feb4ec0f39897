// The header supplement: its ids hold the documented values, and the
// platform's filters are created by them.
#include <gtest/gtest.h>

#include "multifilesource.h"
#include "qedit_supplement.h"

namespace {

// The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
// A text that cannot be parsed is reported with its wording.
GUID FromText(const wchar_t* text)
{
    GUID g = GUID_NULL;
    EXPECT_EQ(S_OK, CLSIDFromString(const_cast<LPOLESTR>(text), &g)) << text;
    return g;
}

// COM is started and ended around each test. TearDown runs after the test body, so the body has to
// release its interfaces before it returns.
class PlatformFilter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL))); }
    void TearDown() override { CoUninitialize(); }
};

TEST(Supplement, IdsHoldTheDocumentedValues)
{
    struct Case {
        // A reference, so the comparison reads the library's own id and not a copy of it.
        const GUID& id;
        const wchar_t* text;
    } cases[] = {
        {CLSID_SampleGrabber, L"{C1F400A0-3F08-11D3-9F0B-006008039E37}"},
        {CLSID_NullRenderer, L"{C1F400A4-3F08-11D3-9F0B-006008039E37}"},
        {CLSID_RenderEngine, L"{64D8A8E0-80A2-11D2-8CF3-00A0C9441E20}"},
        {CLSID_SmartRenderEngine, L"{498B0949-BBE9-4072-98BE-6CCAEB79DC6F}"},
        {IID_IAMTimelineComp, L"{EAE58536-622E-11D2-8CAD-00A024580902}"},
        {IID_IAMTimelineTrack, L"{EAE58538-622E-11D2-8CAD-00A024580902}"},
        {IID_IAMTimelineVirtualTrack, L"{A8ED5F80-C2C7-11D2-8D39-00A0C9441E20}"},
        {IID_IRenderEngine, L"{6BEE3A81-66C9-11D2-918F-00C0DF10D434}"},
        {CLSID_MultiFileSource, L"{7E925CB1-832F-490B-ABE5-5118442D9DE9}"},
        {IID_IMultiFileSource, L"{86AE93B3-79A8-430F-BF22-FF50A5B7D30C}"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(IsEqualGUID(c.id, FromText(c.text))) << c.text;

    // The ids our interface declarations carry agree with the library's.
    EXPECT_TRUE(IsEqualGUID(__uuidof(IAMTimelineComp), IID_IAMTimelineComp));
    // __uuidof reads the id attached to the interface declaration, while the IID constant is
    // defined separately. If the two differed, code using one would ask for another interface than
    // code using the other.
    EXPECT_TRUE(IsEqualGUID(__uuidof(IAMTimelineTrack), IID_IAMTimelineTrack));
    EXPECT_TRUE(IsEqualGUID(__uuidof(IAMTimelineVirtualTrack), IID_IAMTimelineVirtualTrack));
    EXPECT_TRUE(IsEqualGUID(__uuidof(IRenderEngine), IID_IRenderEngine));
    EXPECT_TRUE(IsEqualGUID(__uuidof(IMultiFileSource), IID_IMultiFileSource));
}

TEST_F(PlatformFilter, SampleGrabberIsCreatedByItsClassId)
{
    ISampleGrabber* grabber = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, NULL, CLSCTX_INPROC_SERVER, IID_ISampleGrabber,
                                     reinterpret_cast<void**>(&grabber)));
    IBaseFilter* filter = nullptr;
    // The grabber and the filter are two interfaces of one object, each with its own reference, so
    // both are released at the end.
    ASSERT_EQ(S_OK, grabber->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    CLSID id = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&id));
    EXPECT_TRUE(IsEqualGUID(CLSID_SampleGrabber, id));
    // A call to a method of ISampleGrabber itself shows that the declared interface works on the
    // platform's object, beyond the id being accepted.
    EXPECT_EQ(S_OK, grabber->SetBufferSamples(TRUE));
    filter->Release();
    grabber->Release();
}

TEST_F(PlatformFilter, NullRendererIsCreatedByItsClassId)
{
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&filter)));
    CLSID id = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&id));
    EXPECT_TRUE(IsEqualGUID(CLSID_NullRenderer, id));
    IEnumPins* pins = nullptr;
    ASSERT_EQ(S_OK, filter->EnumPins(&pins));
    IPin* pin = nullptr;
    int inputs = 0, outputs = 0;
    // Next gives S_OK only when it delivers the one pin asked for, so the loop ends at the first
    // other result. The count may be NULL because a single pin is requested, and each pin is
    // released after it is counted.
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        (dir == PINDIR_INPUT ? inputs : outputs)++;
        pin->Release();
    }
    pins->Release();
    // A renderer ends the stream, so it has one input and no output.
    EXPECT_EQ(1, inputs);
    EXPECT_EQ(0, outputs);
    filter->Release();
}

// A do-nothing IMultiFileSource: the declaration is complete and its two
// non-HRESULT results come back through the interface.
class FakeMultiFileSource : public IMultiFileSource {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Just these two ids are answered; any other one clears the result and reports
        // E_NOINTERFACE, as COM requires. No reference is counted, because the object lives on the
        // test's stack.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMultiFileSource)) {
            *ppv = static_cast<IMultiFileSource*>(this);
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // Both counts are fixed numbers and Release does not delete, so the object's lifetime is that
    // of the variable that holds it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP ResetStreams() override { return S_OK; }
    STDMETHODIMP SetReadMode(int mode) override
    {
        mode_ = mode;
        return S_OK;
    }
    // The mode is returned directly and not through an HRESULT and a pointer. A declaration with
    // the wrong return type would give a wrong value here.
    int STDMETHODCALLTYPE GetReadMode() override { return mode_; }
    STDMETHODIMP SetTitle(int) override { return S_OK; }
    STDMETHODIMP SetPgc(int) override { return S_OK; }
    STDMETHODIMP SetAudioStream(int) override { return S_OK; }
    STDMETHODIMP SetAudioFile(const char*) override { return S_OK; }
    STDMETHODIMP AddAudioStream(const char*, int, int) override { return S_OK; }
    STDMETHODIMP AddSubtitleStream(const char*, int) override { return S_OK; }
    // A double comes back in another way than an integer or an HRESULT, so this fixed 2.0 shows
    // that the return type is declared rightly.
    double STDMETHODCALLTYPE GetSomeParam() override { return 2.0; }

private:
    int mode_ = 0;
};

TEST(Supplement, MultiFileSourceResultsPassThroughTheInterface)
{
    FakeMultiFileSource fake;
    // Starting from IUnknown makes the test obtain the interface by its id, as a client would, and
    // the calls below then go through the interface pointer.
    IUnknown* unknown = &fake;
    IMultiFileSource* source = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IMultiFileSource, reinterpret_cast<void**>(&source)));
    EXPECT_EQ(S_OK, source->SetReadMode(1));
    EXPECT_EQ(1, source->GetReadMode());
    EXPECT_EQ(2.0, source->GetSomeParam());
}

}  // namespace
