// The encoder filter objects without a running graph: output types, buffer
// sizing, format changes on the connected input and the option interfaces.
#include <gtest/gtest.h>

#include <cstring>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include <H264Encoder.h>
#include <Mpeg4Encoder.h>
#include <PushSource.h>

#include "VideoTypes.h"

namespace {

// Must be declared first in a test: locals are destroyed in reverse order, so COM is still up
// while Connected releases its graph.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// A kit source connected to the filter's input in a stopped graph.
struct Connected {
    // The defaults describe 352x288 at 400000 units of 100 ns, or 25 frames per second. Failures
    // are not reported here: the test has to check result, which stays E_FAIL until the connection
    // is tried.
    explicit Connected(CBaseVideoEncoder* f, LONG w = 352, LONG h = 288, REFERENCE_TIME avg = 400000) : filter(f)
    {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        kit::PushSourceConfig sc;
        sc.types = {I420VideoType(w, h, avg)};
        // One I420 frame: a full luma plane and two quarter-size chroma planes, so 352 x 288 x 3 /
        // 2 = 152064 bytes.
        sc.bufferSize = w * h * 3 / 2;
        HRESULT hr = S_OK;
        source = kit::PushSource::Create(sc, &hr);
        graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
        graph->AddFilter(static_cast<IBaseFilter*>(filter), L"Encoder");
        sourceOut = source->Pin();
        // ConnectDirect puts no converter in between, so the filter has to take the source's type
        // itself. CBaseFilter's GetPin adds no reference, so there is no pin to release.
        result = graph->ConnectDirect(sourceOut, filter->GetPin(0), nullptr);
    }
    // Releasing the graph drops its filters and their connection; the encoder lives on through the
    // reference from MakeFilter.
    ~Connected() { graph->Release(); }
    IGraphBuilder* graph = nullptr;
    kit::PushSource* source = nullptr;
    CBaseVideoEncoder* filter;
    IPin* sourceOut = nullptr;
    HRESULT result = E_FAIL;
};

// A new base-class object starts with a reference count of zero. The reference added here belongs
// to the test, which ends it with NonDelegatingRelease; without it the graph's release would
// destroy the filter under the test.
template <class F> F* MakeFilter()
{
    HRESULT hr = S_OK;
    auto* f = static_cast<F*>(F::CreateInstance(nullptr, &hr));
    f->NonDelegatingAddRef();
    return f;
}

// Only for types whose format block is an MPEG2VIDEOINFO, as the cast is unchecked.
REFERENCE_TIME AvgOf(const CMediaType& mt)
{
    return reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->hdr.AvgTimePerFrame;
}

// Follows the offered type from a new filter to one configured through SetOptions. The inner block
// ends the graph before the filter's last reference is released.
TEST(EncoderFilter, OutputTypes)
{
    ComScope com;
    CMpeg4Encoder* f = MakeFilter<CMpeg4Encoder>();
    {
        Connected c(f, 352, 288, 333667);
        ASSERT_EQ(c.result, S_OK);
        CMediaType mt;
        // Two types are offered, at index 0 and 1; a negative index is an error, while one past
        // the end is the success code that ends an enumeration.
        EXPECT_EQ(f->GetMediaType(-1, &mt), E_INVALIDARG);
        EXPECT_EQ(f->GetMediaType(2, &mt), VFW_S_NO_MORE_ITEMS);
        ASSERT_EQ(f->GetMediaType(1, &mt), S_OK);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Stream);
        // The stream type is listed, yet this filter does not accept it as its output type.
        EXPECT_EQ(f->CheckOutputType(&mt), VFW_E_TYPE_NOT_ACCEPTED);
        ASSERT_EQ(f->GetMediaType(0, &mt), S_OK);
        EXPECT_EQ(mt.formattype, FORMAT_MPEG2Video);
        // The size of MPEG2VIDEOINFO with its one built-in sequence header word: 112 bytes of
        // VIDEOINFOHEADER2, 20 of further fields and 4 for that word.
        EXPECT_EQ(mt.cbFormat, 136u);
        EXPECT_EQ(f->CheckOutputType(&mt), S_OK);
        const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat);
        // A new filter takes the source's rate; the settings' size wins.
        EXPECT_EQ(info->hdr.AvgTimePerFrame, 333667);
        EXPECT_EQ(info->hdr.bmiHeader.biWidth, 720);
        // A new object's page values are its own until a block is read.
        EXPECT_EQ(info->hdr.dwBitRate, 2048000u);
        EXPECT_EQ(info->hdr.bmiHeader.biCompression, DWORD(MAKEFOURCC('I', '4', '2', '0')));

        // The block's own rate, exactly.
        IVexaCodecOpts* opts = nullptr;
        ASSERT_EQ(f->NonDelegatingQueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts)), S_OK);
        // The NTSC rates stand for their exact fractions. 23.976 is taken as 24000/1001, or
        // 417083.33 units, hence 417083; dividing by 23.976 itself gives 417083.75 and would round
        // to 417084. 15.0 gives 666666.67 and rounds up to 666667.
        for (auto [rate, avg] : {std::pair<double, REFERENCE_TIME>{29.97, 333667},
                                 {23.976, 417083},
                                 {15.0, 666667},
                                 {10.0, 1000000},
                                 {20.0, 500000}}) {
            QORV4_Mpeg4EncoderParams b = {};
            // Chosen before GetDefaultOptions, which fills in the rest; the width of 176 expected
            // below comes from there, as the loop changes only the rate.
            b.profileLevel = 1;
            opts->GetDefaultOptions(&b, 0);
            b.frameRate = rate;
            ASSERT_EQ(opts->SetOptions(&b, 0), S_OK);
            f->GetMediaType(0, &mt);
            EXPECT_EQ(AvgOf(mt), avg) << rate;
            EXPECT_EQ(reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->hdr.bmiHeader.biWidth, 176);
        }
        int32_t version = 0;
        EXPECT_EQ(opts->GetVersion(&version), S_OK);
        EXPECT_EQ(version, 10);
        EXPECT_EQ(opts->SetOptions(nullptr, 0), E_POINTER);
        opts->Release();
    }
    f->NonDelegatingRelease();
}

TEST(EncoderFilter, OutputBuffersAndSubtypes)
{
    ComScope com;
    C264Encoder* f = MakeFilter<C264Encoder>();
    IMemAllocator* alloc = nullptr;
    ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK);
    ALLOCATOR_PROPERTIES req = {};
    // Without a connected input there is no format to size buffers for, so the call fails; the
    // same call succeeds once Connected has joined the source.
    EXPECT_EQ(f->DecideBufferSize(alloc, &req), E_UNEXPECTED);
    {
        Connected c(f);
        ASSERT_EQ(c.result, S_OK);
        ASSERT_EQ(f->DecideBufferSize(alloc, &req), S_OK);
        ALLOCATOR_PROPERTIES got = {};
        alloc->GetProperties(&got);
        // The request was all zeros, so both the count and the size of 4 MiB are the filter's own
        // choice.
        EXPECT_EQ(got.cBuffers, 3);
        EXPECT_EQ(got.cbBuffer, 4194304);
        CMediaType out;
        ASSERT_EQ(f->GetMediaType(0, &out), S_OK);
        EXPECT_EQ(out.subtype, MEDIASUBTYPE_H264);
        // Subtypes are compared as whole GUIDs, so upper and lower case FourCCs are different
        // types and each spelling has to be accepted separately.
        for (const GUID& g :
             {MEDIASUBTYPE_AVC1, MEDIASUBTYPE_avc1, MEDIASUBTYPE_H264, FourCCSubtype(MAKEFOURCC('h', '2', '6', '4'))}) {
            out.SetSubtype(&g);
            EXPECT_EQ(f->CheckOutputType(&out), S_OK);
        }
        out.SetSubtype(&MEDIASUBTYPE_MP4V);
        EXPECT_EQ(f->CheckOutputType(&out), VFW_E_TYPE_NOT_ACCEPTED);
        // Only the subtype changes in the loop; size, bit count and compression stay those of the
        // I420 type.
        CMediaType in = I420VideoType(16, 16);
        for (const GUID& g : {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_ARGB32, MEDIASUBTYPE_RGB565}) {
            in.SetSubtype(&g);
            EXPECT_EQ(f->CheckInputType(&in), S_OK);
        }
        in.SetSubtype(&MEDIASUBTYPE_UYVY);
        EXPECT_EQ(f->CheckInputType(&in), VFW_E_TYPE_NOT_ACCEPTED);
    }
    alloc->Release();
    f->NonDelegatingRelease();
}

// The source offers a new format while the pins stay connected. The input must either take it,
// resizing the allocator and marking the next buffer with the new type, or refuse it and leave
// everything as it was.
TEST(EncoderFilter, FormatChangeOnTheConnectedInputRidesOnTheNextBuffer)
{
    ComScope com;
    CMpeg4Encoder* f = MakeFilter<CMpeg4Encoder>();
    {
        Connected c(f);
        ASSERT_EQ(c.result, S_OK);
        IPin* in = f->GetPin(0);
        IMemInputPin* mem = nullptr;
        in->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem));
        IMemAllocator* alloc = nullptr;
        ASSERT_EQ(mem->GetAllocator(&alloc), S_OK);

        // Too big to grant: refused, the old format and buffers stay.
        CMediaType huge = I420VideoType(352, 288);
        // Just under 2 GB for one image, more than the allocator can supply here, so the change
        // fails after the type itself has passed as I420.
        reinterpret_cast<VIDEOINFOHEADER*>(huge.pbFormat)->bmiHeader.biSizeImage = 0x7FFFFFF0;
        EXPECT_EQ(in->ReceiveConnection(c.sourceOut, &huge), E_FAIL);
        EXPECT_EQ(f->InputGeometry().width, 352);
        ALLOCATOR_PROPERTIES props = {};
        alloc->GetProperties(&props);
        EXPECT_EQ(props.cbBuffer, 352 * 288 * 3 / 2);

        CMediaType small = I420VideoType(176, 144);
        ASSERT_EQ(in->ReceiveConnection(c.sourceOut, &small), S_OK);
        EXPECT_EQ(f->InputGeometry().width, 176);
        alloc->GetProperties(&props);
        // The same allocator object now has buffers of 38016 bytes instead of 152064.
        EXPECT_EQ(props.cbBuffer, 176 * 144 * 3 / 2);
        IMediaSample* first = nullptr;
        IMediaSample* second = nullptr;
        // GetBuffer works only on a committed allocator and the test never commits it, so the
        // format change must have left it committed. Both samples are held together, so the second
        // cannot be the first one handed out again.
        ASSERT_EQ(alloc->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(alloc->GetBuffer(&second, nullptr, nullptr, 0), S_OK);
        AM_MEDIA_TYPE* pmt = nullptr;
        // The type rides on one buffer only. GetMediaType returns a copy the caller must free, and
        // S_FALSE when the sample carries no type.
        ASSERT_EQ(first->GetMediaType(&pmt), S_OK);
        EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biWidth, 176);
        DeleteMediaType(pmt);
        pmt = nullptr;
        EXPECT_EQ(second->GetMediaType(&pmt), S_FALSE);
        // Samples go back before Decommit, since the allocator can free its memory only when none
        // is outstanding.
        first->Release();
        second->Release();
        alloc->Decommit();

        // Subtypes the filter does not take are refused outright.
        CMediaType uyvy = I420VideoType(176, 144);
        uyvy.SetSubtype(&MEDIASUBTYPE_UYVY);
        EXPECT_EQ(in->ReceiveConnection(c.sourceOut, &uyvy), VFW_E_TYPE_NOT_ACCEPTED);
        alloc->Release();
        mem->Release();
    }
    f->NonDelegatingRelease();
}

// The filter keeps two sets of settings: the active one, which SetOptions writes and encoding
// uses, and the pending one, which the page reads and edits. Apply copies pending to active and
// Revert copies active back to pending.
TEST(EncoderFilter, ApplyAfterSetOptionsKeepsThePagesValues)
{
    ComScope com;
    CMpeg4Encoder* f = MakeFilter<CMpeg4Encoder>();
    IVexaCodecOpts* opts = nullptr;
    IVexaPageProps* page = nullptr;
    f->NonDelegatingQueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    f->NonDelegatingQueryInterface(IID_IVexaPageProps, reinterpret_cast<void**>(&page));
    QORV4_Mpeg4EncoderParams b = {};
    b.profileLevel = 1;
    opts->GetDefaultOptions(&b, 0);
    opts->SetOptions(&b, 0);
    CodecPropertyDesc* row = nullptr;
    ASSERT_EQ(page->GetProperty(1, &row), S_OK);
    EXPECT_EQ(row->value, 720);  // the pending settings still hold their own
    // Edits a copy, so the row behind the pointer changes only through SetProperty.
    CodecPropertyDesc edit = *row;
    edit.value = 640;
    ASSERT_EQ(page->SetProperty(1, &edit), S_OK);
    EXPECT_EQ(page->ApplyProperties(), S_OK);  // output not connected
    auto* active = static_cast<MPEG4EncoderProperties*>(f->ActiveSettings());
    EXPECT_EQ(active->BlockData().width, 640);
    EXPECT_EQ(active->BlockData().kbitrate, 8192);
    // Revert drops pending edits.
    edit.value = 320;
    page->SetProperty(1, &edit);
    page->RevertProperties();
    page->GetProperty(1, &row);
    // The 320 was only pending, so the read gives the 640 applied before.
    EXPECT_EQ(row->value, 640);
    EXPECT_EQ(page->GetProperty(-1, &row), E_FAIL);
    opts->Release();
    page->Release();
    f->NonDelegatingRelease();
}

}  // namespace
