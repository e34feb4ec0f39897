// The forwarding modules hand out the real filters: psmuxer behind both
// multiplexer ids, mpgsplitter behind the platform splitter's id.
#include <imux.h>
#include <outside_filters.h>

#include <strmif.h>

#include <gtest/gtest.h>

namespace {

// Creates filters through COM by their forwarded ids and asks each object for its own class id,
// which must be that of the real filter. The multiplexers must also answer IMux and report the
// expected version. A separate test goes to the class factory itself and checks that it refuses
// aggregation.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// {0994D1E8-B697-47DE-B1E3-36D26937D5B4} mpgsplitter
const CLSID kMpgSplitter = {0x0994D1E8, 0xB697, 0x47DE, {0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4}};

// An object without IPersist leaves GUID_NULL, which matches none of the expected classes, so the
// comparison fails without a separate check.
CLSID ClassOf(IUnknown* object)
{
    CLSID clsid = GUID_NULL;
    IPersist* persist = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)))) {
        persist->GetClassID(&clsid);
        persist->Release();
    }
    return clsid;
}

}  // namespace

TEST(ForwardedClasses, EachIdHandsOutTheRealFilter)
{
    ComScope com;
    struct Case {
        const char* line;
        CLSID id;
        CLSID real;
    } cases[] = {
        {"offline multiplexer", CLSID_OfflineMuxer, CLSID_MpegMuxer},
        {"plain multiplexer", CLSID_VexaMultiplexer, CLSID_MpegMuxer},
        {"MPEG-2 Splitter", CLSID_PlatformMpeg2Splitter, kMpgSplitter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(
            CoCreateInstance(c.id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
        EXPECT_TRUE(ClassOf(filter) == c.real);
        IMux* mux = nullptr;
        // Only the multiplexer rows are asked for IMux. The version starts at 0, so a call that
        // leaves it untouched fails the check.
        if (c.real == CLSID_MpegMuxer) {
            ASSERT_EQ(filter->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux)), S_OK);
            int version = 0;
            mux->GetVersion(&version);
            EXPECT_EQ(version, 1200);
            mux->Release();
        }
        filter->Release();
    }
}

TEST(ForwardedClasses, AggregationAsksForIUnknownOnly)
{
    ComScope com;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_OfflineMuxer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // The pointer starts out non-null, so the null check below proves that the factory cleared it
    // on failure.
    void* object = &object;
    // Any outer object will do: the factory refuses before calling it.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(&factory), IID_IBaseFilter, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    factory->Release();
}
