// The toolkit (with the class library's windows) before the test kit,
// whose DirectShow headers bring the platform's windowsx.h macros.
#include "nMediaPlayer.h"
#include "PlayerStandIns.h"

#include <cstring>

namespace standin {

// {4B495456-0000-0010-8000-00AA00389B71} "VTIK"
const GUID MEDIASUBTYPE_KitVideo = {0x4B495456, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The picture size goes into both the header and the sample size, so a filter that reads either
// one plans the same buffer. Nothing checks that bitCount suits the subtype.
CMediaType VideoInfoType(const GUID& subtype, int bitCount, int width, int height, REFERENCE_TIME frame)
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // The format buffer comes back uninitialised; clearing it leaves the source and target
    // rectangles empty and the bit rates zero, since only some fields are set below.
    std::memset(info, 0, sizeof(VIDEOINFOHEADER));
    info->AvgTimePerFrame = frame;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    // The kit subtype carries its four-character code in Data1, which is what biCompression
    // expects; every other subtype passed in is described as BI_RGB.
    info->bmiHeader.biCompression = subtype == MEDIASUBTYPE_KitVideo ? subtype.Data1 : BI_RGB;
    // Each row is padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31)
    // / 32 gives 4 double words, so 16 bytes a row.
    info->bmiHeader.biSizeImage = ((width * bitCount + 31) / 32) * 4 * height;
    type.SetSampleSize(info->bmiHeader.biSizeImage);
    return type;
}

std::vector<kit::SampleScript> Frames(int count, size_t bytes, BYTE seed)
{
    std::vector<kit::SampleScript> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The fill byte wraps at 256: with seed 250, frame 6 is filled with 0.
        frames[i].data.assign(bytes, static_cast<BYTE>(seed + i));
        frames[i].start = i * 400000LL;
        // Each stop time equals the next start, so the stream has no gaps: frame 2 runs from
        // 800000 to 1200000, in units of 100 nanoseconds.
        frames[i].stop = (i + 1) * 400000LL;
        frames[i].sync = true;
    }
    return frames;
}

namespace {

class NullTransform : public CTransformFilter {
public:
    NullTransform(LPUNKNOWN outer, HRESULT*)
        : CTransformFilter(NAME("Null transform stand-in"), outer, MediaPlayerClass::NullFilter)
    {}

    HRESULT CheckInputType(const CMediaType* in) override
    {
        // The subtype is left open on purpose of the relabelling, but the length test matters:
        // GetMediaType later reads the format block as a VIDEOINFOHEADER.
        if (*in->Type() != MEDIATYPE_Video || *in->FormatType() != FORMAT_VideoInfo ||
            in->FormatLength() < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override
    {
        if (CheckInputType(in) != S_OK || *out->Type() != MEDIATYPE_Video || *out->Subtype() != MEDIASUBTYPE_RGB24)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override
    {
        // The output type is derived from the input's picture size and frame time, so there is
        // nothing to offer before the input is connected.
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (position < 0)
            return E_INVALIDARG;
        // Just one type is offered. VFW_S_NO_MORE_ITEMS is a success code, so a caller has to
        // compare with S_OK and not merely test for failure.
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        const auto* in = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format());
        *type =
            VideoInfoType(MEDIASUBTYPE_RGB24, 24, in->bmiHeader.biWidth, in->bmiHeader.biHeight, in->AvgTimePerFrame);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        const auto* out = reinterpret_cast<const VIDEOINFOHEADER*>(m_pOutput->CurrentMediaType().Format());
        request->cBuffers = request->cBuffers < 2 ? 2 : request->cBuffers;
        LONG size = static_cast<LONG>(out->bmiHeader.biSizeImage);
        request->cbBuffer = request->cbBuffer < size ? size : request->cbBuffer;
        ALLOCATOR_PROPERTIES actual = {};
        HRESULT hr = allocator->SetProperties(request, &actual);
        // An allocator may succeed and still grant less than was asked for, so the size it reports
        // back is compared with a whole output picture.
        return FAILED(hr) ? hr : (actual.cbBuffer < size ? E_FAIL : S_OK);
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override
    {
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        in->GetPointer(&from);
        out->GetPointer(&to);
        // The copy is cut to the output buffer's capacity, and the output then reports the copied
        // length, so a short input sample gives an equally short output sample.
        long length = in->GetActualDataLength();
        if (length > out->GetSize())
            length = out->GetSize();
        std::memcpy(to, from, static_cast<size_t>(length));
        out->SetActualDataLength(length);
        return S_OK;
    }
};

class VolumeFilter : public CBaseFilter, public IBasicAudio {
public:
    VolumeFilter(LPUNKNOWN outer, HRESULT*)
        : CBaseFilter(NAME("Volume stand-in"), outer, &m_lock, CLSID_KitVolumeFilter)
    {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // IBasicAudio has to be answered here because the base filter does not know it; without
        // this branch the graph could not find the volume control on this filter.
        if (riid == IID_IBasicAudio)
            return GetInterface(static_cast<IBasicAudio*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP put_Volume(long volume) override
    {
        // A refused value leaves the stored volume as it was, so get_Volume still returns the last
        // accepted one.
        if (volume < -10000 || volume > 0)
            return E_INVALIDARG;
        m_volume = volume;
        return S_OK;
    }
    STDMETHODIMP get_Volume(long* volume) override
    {
        *volume = m_volume;
        return S_OK;
    }
    STDMETHODIMP put_Balance(long) override { return S_OK; }
    STDMETHODIMP get_Balance(long* balance) override
    {
        *balance = 0;
        return S_OK;
    }

private:
    CCritSec m_lock;
    long m_volume = 0;
};

}  // namespace

// {6B5D7C2E-41A0-4C59-9E11-5E7A31C0F1D4}
const CLSID CLSID_KitVolumeFilter = {0x6B5D7C2E, 0x41A0, 0x4C59, {0x9E, 0x11, 0x5E, 0x7A, 0x31, 0xC0, 0xF1, 0xD4}};

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> VolumeFilterCreator()
{
    return [](LPUNKNOWN outer, HRESULT* phr) -> CUnknown* {
        return kit::CreateChecked<VolumeFilter>(phr,
                                                [&](HRESULT* h) { return new (std::nothrow) VolumeFilter(outer, h); });
    };
}

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> NullTransformCreator()
{
    return [](LPUNKNOWN outer, HRESULT* phr) -> CUnknown* {
        return kit::CreateChecked<NullTransform>(
            phr, [&](HRESULT* h) { return new (std::nothrow) NullTransform(outer, h); });
    };
}

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> VideoSourceCreator(kit::PushSourceConfig config)
{
    // The script is captured by value because the creator outlives this call; every source made
    // from it starts from the same configuration.
    return [config](LPUNKNOWN, HRESULT* phr) -> CUnknown* { return kit::PushSource::Create(config, phr); };
}

ScriptedSource::ScriptedSource(const CMediaType& type, std::vector<kit::SampleScript> frames)
    : registration(MediaPlayerClass::M2vSource, VideoSourceCreator(Config(type, std::move(frames))))
{}

kit::PushSourceConfig ScriptedSource::Config(const CMediaType& type, std::vector<kit::SampleScript> frames)
{
    kit::PushSourceConfig config;
    config.types = {type};
    config.samples = std::move(frames);
    // This is room for one 720 x 576 picture at four bytes a pixel, 1658880 bytes. It is fixed and
    // does not follow the type or the frames given.
    config.bufferSize = 720 * 576 * 4;
    return config;
}

}  // namespace standin
