// The decoder filter object: creation and the settings key of the host,
// construction with its registry values, interfaces, pins, media-type
// negotiation, the allocator request and the start and stop of streaming.
#include "MPEG2Decoder.h"

#include <dvdmedia.h>
#include <uuids.h>
#include <string.h>

#include <DShowUtil.h>
#include <DebugTrace.h>
#include <DumpMediaType.h>
#include <dshow_subtypes.h>

#include "ConfigFunctions.h"
#include "CpuFeatures.h"
#include "VideoDimensions.h"

namespace {

// One output format the filter can offer; the fields go straight into the bitmap header that
// GetMediaType builds.
struct OutputRow {
    const GUID* subtype;
    WORD planes, bits;
    DWORD compression;
};

// Takes a literal of exactly four characters plus its terminator; another length does not compile.
// "YUY2" becomes 0x32595559.
constexpr DWORD FourCC(const char (&s)[5])
{
    return (DWORD)(uint8_t)s[0] | ((DWORD)(uint8_t)s[1] << 8) | ((DWORD)(uint8_t)s[2] << 16) |
           ((DWORD)(uint8_t)s[3] << 24);
}

// The order is the order of offer. Each row covers two positions in GetMediaType, so the row count
// is tied to the limit of 30 there, and the first nine rows must keep the order of the override
// names.
const OutputRow kOutputRows[15] = {
    {&MEDIASUBTYPE_VY16, 3, 48, FourCC("VY16")}, {&MEDIASUBTYPE_YV12, 3, 12, FourCC("YV12")},
    {&MEDIASUBTYPE_I420, 3, 12, FourCC("I420")}, {&MEDIASUBTYPE_IYUV, 3, 12, FourCC("IYUV")},
    {&MEDIASUBTYPE_YUY2, 1, 16, FourCC("YUY2")}, {&MEDIASUBTYPE_ARGB32, 1, 32, BI_RGB},
    {&MEDIASUBTYPE_RGB32, 1, 32, BI_RGB},        {&MEDIASUBTYPE_RGB24, 1, 24, BI_RGB},
    {&MEDIASUBTYPE_RGB565, 1, 16, BI_RGB},       {&MEDIASUBTYPE_RGB555, 1, 16, BI_RGB},
    {&MEDIASUBTYPE_ARGB32, 1, 32, BI_BITFIELDS}, {&MEDIASUBTYPE_RGB32, 1, 32, BI_BITFIELDS},
    {&MEDIASUBTYPE_RGB24, 1, 24, BI_BITFIELDS},  {&MEDIASUBTYPE_RGB565, 1, 16, BI_BITFIELDS},
    {&MEDIASUBTYPE_RGB555, 1, 16, BI_BITFIELDS},
};

// The names PlaviqueFourCC may hold, in the order of the table's rows.
const char* const kOverrideNames[] = {"VY16", "YV12", "I420", "IYUV", "YUY2", "ARGB32", "RGB32", "RGB24", "RGB565"};

// Maps the start of a host's file name to its settings key. A prefix must be written with the
// seven characters SettingsKeyForHost cuts out, because whole strings are compared and a longer
// one would not match.
struct HostKey {
    const char* prefix;
    const char* key;
};
const HostKey kHostKeys[] = {
    {"Zelto.e", "SOFTWARE\\Plivora\\Zelto"},      {"ZeltoPr", "SOFTWARE\\Plivora\\Zelto"},
    {"Channel", "SOFTWARE\\Tervalis\\Channelry"}, {"Morvant", "SOFTWARE\\Tervalis\\Morvantix"},
    {"vexaEdi", "SOFTWARE\\Tervalis\\Editor"},
};

bool IsMpeg2InputMajor(const GUID& major)
{
    return major == MEDIATYPE_DVD_ENCRYPTED_PACK || major == MEDIATYPE_MPEG2_PES || major == MEDIATYPE_MPEG2_PACK ||
           major == MEDIATYPE_Video || major == MEDIATYPE_Stream;
}

// Without an input pin the result is GUID_NULL, so the callers' comparison with the DVD navigator
// is simply false.
CLSID UpstreamClassId(CTransformInputPin* input)
{
    return input ? GetPinFilterClassId(input->GetConnected()) : GUID_NULL;
}

}  // namespace

// Takes the part after the last slash or backslash, cuts it to seven characters and looks it up
// without regard to case. A null path or an unknown name gives the default key.
const char* MPEG2Decoder::SettingsKeyForHost(const char* modulePath)
{
    const char* name = modulePath ? modulePath : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char prefix[12] = {};
    // The buffer is zeroed and longer than the seven characters copied, so the string stays
    // terminated although strncpy itself may add no zero.
    strncpy(prefix, name, 7);
    for (const HostKey& h : kHostKeys)
        if (lstrcmpiA(prefix, h.prefix) == 0)
            return h.key;
    return config::DefaultConfigKey;
}

// The constructor runs first and switches to the default key; only then is the host's key set,
// which is the one still in force when this returns. The host's key is set even if the filter
// could not be allocated.
CUnknown* WINAPI MPEG2Decoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // Creations on several threads must neither see the key of another host
    // in their constructors nor leave a key half-written.
    config::ConfigKeyLock lock;
    MPEG2Decoder* filter = new (std::nothrow) MPEG2Decoder(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    char path[260] = {};
    // A null module means the executable of the process. The limit of 250 in a zeroed buffer of
    // 260 keeps the path terminated even when it is cut.
    GetModuleFileNameA(nullptr, path, 250);
    vexaPeg_SetAppKey(SettingsKeyForHost(path));
    return filter;
}

// Builds the four pins first, then sets neutral picture settings and finally lays the stored
// values over them. A failure is reported through phr and leaves the constructor early, so the
// members set further down then keep their initial state.
MPEG2Decoder::MPEG2Decoder(LPUNKNOWN outer, HRESULT* phr)
    : CTransformFilter(nullptr, outer, CLSID_MPEG2Decoder),
      acceleratorNotify_(static_cast<IMpeg2DecoderSettings*>(this)), frameCopy_(DefaultFrameCopy)
{
    DbgLog((LOG_TRACE, 1, "Build: %s , %s", __DATE__, __TIME__));
    HRESULT hr = S_OK;
    m_pInput = new (std::nothrow) MPEG2DecoderInputPin(this, &hr, L"Video");
    if (!m_pInput || FAILED(hr)) {
        if (phr)
            *phr = m_pInput ? hr : E_OUTOFMEMORY;
        // The base class destructor deletes m_pInput and m_pOutput as well. Clearing the pointer
        // after the delete keeps it from being freed twice.
        delete m_pInput;
        m_pInput = nullptr;
        return;
    }
    m_pOutput = new (std::nothrow) MPEG2DecoderOutputPin(this, &hr);
    if (!m_pOutput || FAILED(hr)) {
        if (phr)
            *phr = m_pOutput ? hr : E_OUTOFMEMORY;
        delete m_pOutput;
        m_pOutput = nullptr;
        delete m_pInput;
        m_pInput = nullptr;
        return;
    }
    subpicturePin_ = new (std::nothrow) SubpictureInputPin(this, &hr);
    captionPin_ = subpicturePin_ ? new (std::nothrow) ClosedCaptionOutputPin(this, &m_csFilter, &hr) : nullptr;
    // Nothing is deleted on these two failure paths: the destructor frees both extra pins and the
    // base class the other two.
    if (!subpicturePin_ || !captionPin_) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    if (FAILED(hr)) {
        if (phr)
            *phr = hr;
        return;
    }

    SetDeinterlace(DeinterlaceNone);
    SetBrightness(0.0);
    SetContrast(1.0);
    SetHue(0.0);
    SetSaturation(1.0);
    SetOptionFlag(true);

    // Values read while constructing always come from the default key: the
    // host's key is chosen after the constructor.
    vexaPeg_SetAppKey(config::DefaultConfigKey);
    SetYuvPlanar(vexaPeg_GetConfigValue("DecoderYuvPlanar", 1) != 0);
    SetYuvPacked(vexaPeg_GetConfigValue("DecoderYuvPacked", 1) != 0);
    SetRgb(vexaPeg_GetConfigValue("DecoderRgb", 1) != 0);
    frameCopy_ = DefaultFrameCopy;
    int32_t mode = vexaPeg_GetConfigValue("Deinterlace", 1);
    // Only 0, 2, 3 and 4 pass unchanged; any other stored value, 7 for example, becomes mode 1.
    if (mode != 0 && mode != 2 && mode != 3 && mode != 4)
        mode = 1;
    SetDeinterlace(mode);
    parallelEnabled_ = vexaPeg_GetConfigValue("PlaviqueParEnabled", 0);
    parallelThreads_ = vexaPeg_GetConfigValue("PlaviqueParThreads", 1);
    parallelSteps_ = vexaPeg_GetConfigValue("PlaviqueParSteps", 1);
}

// Frees what this class owns; the input and output pins are left to the base class, whose
// destructor runs afterwards.
MPEG2Decoder::~MPEG2Decoder()
{
    delete subpicturePin_;
    delete captionPin_;
    delete[] roiLefts_;
    delete[] roiRights_;
    delete changedSubtype_;
    if (acceleratorNotify_.target)
        acceleratorNotify_.target->Release();
    workPlanes_.Free();
    overlayPlanes_.Free();
    // Set here only if the filter goes away without StopStreaming, which clears the pointer.
    // Cleanup comes before the delete, as it does there.
    if (engine_) {
        engine_->Cleanup();
        delete engine_;
    }
}

// GetInterface adds the reference the caller must release. The casts pick the right base among
// several, and the accelerator interface comes from a member object, which no cast of this could
// reach.
STDMETHODIMP MPEG2Decoder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IDecoderTiming)
        return GetInterface(static_cast<IDecoderTiming*>(this), ppv);
    if (riid == IID_IDecoderRoi)
        return GetInterface(static_cast<IDecoderRoi*>(this), ppv);
    if (riid == IID_IDecoderRoi2)
        return GetInterface(static_cast<IDecoderRoi2*>(this), ppv);
    if (riid == IID_IAMVideoAcceleratorNotify)
        return GetInterface(static_cast<IAMVideoAcceleratorNotify*>(&acceleratorNotify_), ppv);
    if (riid == IID_IMpeg2DecoderSettings)
        return GetInterface(static_cast<IMpeg2DecoderSettings*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Returns existing pins and creates none, unlike the base class, which makes its pins on demand.
// The constructor must therefore have built them, and the numbering has to stay stable for callers
// that enumerate pins.
CBasePin* MPEG2Decoder::GetPin(int n)
{
    switch (n) {
    case 0:
        return m_pInput;
    case 1:
        return m_pOutput;
    case 2:
        return subpicturePin_;
    case 3:
        return captionPin_;
    default:
        return nullptr;
    }
}

// The identifiers are compared with regard to case. The output is cleared before the search, so a
// caller sees null when the name is unknown; a pin that is found comes back with a reference
// added.
STDMETHODIMP MPEG2Decoder::FindPin(LPCWSTR id, IPin** pin)
{
    if (!pin || !id)
        return E_POINTER;
    *pin = nullptr;
    CBasePin* found = nullptr;
    if (wcscmp(id, L"In") == 0)
        found = m_pInput;
    else if (wcscmp(id, L"Out") == 0)
        found = m_pOutput;
    else if (wcscmp(id, L"SubPicture") == 0)
        found = subpicturePin_;
    else if (wcscmp(id, L"~CC") == 0)
        found = captionPin_;
    if (!found)
        return VFW_E_NOT_FOUND;
    return GetInterface(static_cast<IPin*>(found), reinterpret_cast<void**>(pin));
}

STDMETHODIMP MPEG2Decoder::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    OutputDebugStringA("JoinFilterGraph MPEG2Decoder\n");
    return CTransformFilter::JoinFilterGraph(graph, name);
}

// Only the subtype and the major type decide; the format block is not examined here.
HRESULT MPEG2Decoder::CheckInputType(const CMediaType* mt)
{
    DumpMediaType("CheckInputType", mt);
    if (*mt->Subtype() == MEDIASUBTYPE_MPEG2_VIDEO && IsMpeg2InputMajor(*mt->Type()))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// The user's three format switches act here, not in GetMediaType: a type may be offered there and
// still be refused at connection. A subtype in none of the lists leaves enabled false and is
// refused as well.
HRESULT MPEG2Decoder::CheckTransform(const CMediaType* in, const CMediaType* out)
{
    DbgLog((LOG_TRACE, 5, "CheckTransform"));
    if (*out->Type() != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const GUID& s = *out->Subtype();
    bool enabled = false;
    if (s == MEDIASUBTYPE_YV12 || s == MEDIASUBTYPE_I420 || s == MEDIASUBTYPE_IYUV)
        enabled = settings_.YuvPlanar();
    else if (s == MEDIASUBTYPE_YUY2)
        enabled = settings_.YuvPacked();
    else if (s == MEDIASUBTYPE_ARGB32 || s == MEDIASUBTYPE_RGB32 || s == MEDIASUBTYPE_RGB24 || s == MEDIASUBTYPE_RGB565)
        enabled = settings_.Rgb();
    if (!enabled)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return CheckInputType(in) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Accepts a type as soon as dimensions can be read from it. The subtype is left to CheckTransform.
HRESULT MPEG2Decoder::CheckOutputMediaType(const CMediaType* mt)
{
    int32_t w = 0, h = 0, ax = 0, ay = 0;
    if (!GetVideoDimensions(mt, &w, &h, &ax, &ay)) {
        DbgLog((LOG_TRACE, 3, "CheckOutputMediaType failed"));
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    DbgLog((LOG_TRACE, 3, "CheckOutputMediaType ok: %d %d", w, h));
    DumpMediaType("MediaType", mt);
    return S_OK;
}

HRESULT MPEG2Decoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt)
{
    if (direction == PINDIR_INPUT) {
        // Zeroed first so that a type without readable dimensions does not leave the previous
        // stream's size behind. GetMediaType builds its offers from these four values.
        inputWidth_ = inputHeight_ = aspectX_ = aspectY_ = 0;
        GetVideoDimensions(mt, &inputWidth_, &inputHeight_, &aspectX_, &aspectY_);
    }
    return CTransformFilter::SetMediaType(direction, mt);
}

HRESULT MPEG2Decoder::CheckConnect(PIN_DIRECTION direction, IPin* pin)
{
    if (direction == PINDIR_OUTPUT) {
        DbgLog((LOG_TRACE, 3, "CheckConnect OUTPUT"));
        // Behind the DVD navigator the output may go only to the Overlay Mixer or a Video Mixing
        // Renderer. The test depends on the input being connected already; otherwise the upstream
        // class does not match and other filters are let through.
        if (UpstreamClassId(m_pInput) == CLSID_DVDNavigator) {
            const CLSID downstream = GetPinFilterClassId(pin);
            if (downstream != CLSID_OverlayMixer && downstream != CLSID_VideoMixingRenderer &&
                downstream != CLSID_VideoMixingRenderer9)
                return E_FAIL;
        }
    } else {
        DbgLog((LOG_TRACE, 3, "CheckConnect INPUT"));
    }
    return CTransformFilter::CheckConnect(direction, pin);
}

// Turns the position into a table row and a header kind: position / 2 is the row, an even position
// gives VIDEOINFOHEADER2 and an odd one VIDEOINFOHEADER. The navigator and the override adjust the
// position before that split, in this order. Position 9 is thus YUY2 with the older header.
HRESULT MPEG2Decoder::GetMediaType(int position, CMediaType* mt)
{
    DbgLog((LOG_TRACE, 5, "GetMediaType"));
    if (!m_pInput || !m_pInput->IsConnected())
        return E_UNEXPECTED;
    // Behind the DVD navigator only VIDEOINFOHEADER2 types are offered.
    if (UpstreamClassId(m_pInput) == CLSID_DVDNavigator)
        position *= 2;

    // A listed name narrows the offer to its own row; a name not in the list leaves the whole
    // table on offer.
    char fourcc[200] = {};
    if (vexaPeg_GetConfigString("PlaviqueFourCC", fourcc, sizeof fourcc) == 0 && fourcc[0]) {
        DbgLog((LOG_TRACE, 3, "Comparing to media type found in registry (%s)", fourcc));
        for (int k = 0; k < (int)(sizeof kOverrideNames / sizeof kOverrideNames[0]); ++k) {
            if (strcmp(fourcc, kOverrideNames[k]) != 0)
                continue;
            // Only the row's two header kinds remain. For YUY2, k is 4, so positions 0 and 1
            // become 8 and 9. Behind the navigator the doubled position 1 is already 2 and stops
            // here, leaving a single type.
            if (position > 1)
                return VFW_E_TYPE_NOT_ACCEPTED;
            position += 2 * k;
            break;
        }
    }
    if (position < 0)
        return E_INVALIDARG;
    // Fifteen table rows with two header kinds each; the limit has to follow the table's length,
    // as it guards the index below.
    if (position >= 30)
        return VFW_S_NO_MORE_ITEMS;

    ReadRegistryRoi();
    const OutputRow& row = kOutputRows[position / 2];
    int32_t width = inputWidth_, height = inputHeight_;
    // With a region set, the offered size is the region's instead of the stream's: edges at 16 and
    // 720 give a width of 704.
    if (roiEnabled_) {
        width = roiRight_ - roiLeft_;
        height = roiBottom_ - roiTop_;
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof bih;
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = row.planes;
    bih.biBitCount = row.bits;
    bih.biCompression = row.compression;
    // Bits per pixel times area, in bytes: YV12 at 720 x 480 gives 12 * 345600 / 8 = 518400.
    bih.biSizeImage = (DWORD)(((int32_t)row.bits * width * height) >> 3);

    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(row.subtype);
    mt->SetTemporalCompression(FALSE);
    mt->SetSampleSize(bih.biSizeImage);
    const RECT target = {0, 0, width, height};
    if (position % 2 == 0) {
        VIDEOINFOHEADER2* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!vih)
            return E_OUTOFMEMORY;
        mt->SetFormatType(&FORMAT_VideoInfo2);
        vih->rcTarget = target;
        vih->dwPictAspectRatioX = aspectX_;
        vih->dwPictAspectRatioY = aspectY_;
        vih->bmiHeader = bih;
        DbgLog((LOG_TRACE, 5, "GetMediaType: tf %d, br %d, %d %d", position, (int)vih->dwBitRate, (int)aspectX_,
                (int)aspectY_));
    } else {
        VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        mt->SetFormatType(&FORMAT_VideoInfo);
        vih->rcTarget = target;
        // VIDEOINFOHEADER has no aspect fields, so the pixel density carries the ratio. For 720 x
        // 480 at 4:3 the values are 2160 and 1920, pixels 8/9 as wide as high. The height's sign
        // is dropped because it only tells the row order.
        bih.biXPelsPerMeter = width * aspectY_;
        bih.biYPelsPerMeter = (height < 0 ? -height : height) * aspectX_;
        vih->bmiHeader = bih;
        DbgLog((LOG_TRACE, 5, "GetMediaType: tf %d, br%d %d x %d", position, (int)vih->dwBitRate, (int)width,
                (int)height));
    }

    const CMediaType& in = m_pInput->CurrentMediaType();
    if (in.Format() && in.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
        // Rates sit at the same places in every video format block.
        const VIDEOINFOHEADER* src = reinterpret_cast<const VIDEOINFOHEADER*>(in.Format());
        VIDEOINFOHEADER* dst = reinterpret_cast<VIDEOINFOHEADER*>(mt->Format());
        dst->AvgTimePerFrame = src->AvgTimePerFrame;
        dst->dwBitRate = src->dwBitRate;
        dst->dwBitErrorRate = src->dwBitErrorRate;
        // Has to come last: it may free the format block and put a new one in its place, after
        // which dst and the header pointers above no longer point to valid memory.
        CompleteOutputFormat(mt);
    }
    return S_OK;
}

// The buffer takes the larger of the stated image size and what the conversion writes. For YUY2 at
// 356 x 240 the header says 170880 bytes, but the last row is written 360 pixels wide, which makes
// 170888.
HRESULT MPEG2Decoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    DbgLog((LOG_TRACE, 3, "DecideBufferSize"));
    if (!m_pInput || !m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (!allocator || !request)
        return E_POINTER;
    const CMediaType& out = m_pOutput->CurrentMediaType();
    const BITMAPINFOHEADER* bih = GetBitmapHeader(&out);
    if (!bih)
        return E_UNEXPECTED;
    // The conversions write whole rows of the width rounded up to 8: a
    // buffer of the stated image size alone may be too small for them.
    const OutputLayout layout = LayoutOf(&out);
    const size_t needed = RequiredSampleBytes(layout, bih->biWidth, bih->biHeight < 0 ? -bih->biHeight : bih->biHeight);
    const long size = (long)(needed > bih->biSizeImage ? needed : bih->biSizeImage);
    const int32_t n = vexaPeg_GetConfigValue("PlaviqueOutputBuffers", 3);
    if (n < 1)
        return E_FAIL;
    ALLOCATOR_PROPERTIES actual = {};
    // Starts with the configured count and asks for one buffer less each time the allocator
    // refuses, down to a single one.
    for (int32_t k = n; k >= 1; --k) {
        request->cBuffers = k;
        request->cbBuffer = size;
        request->cbAlign = 1;
        request->cbPrefix = 0;
        if (SUCCEEDED(allocator->SetProperties(request, &actual))) {
            DbgLog((LOG_TRACE, 1, "Got %d output buffers", (int)actual.cBuffers));
            // An allocator may report success and still grant less than was asked. That ends the
            // attempt with a failure, without trying a smaller count.
            return actual.cBuffers < request->cBuffers || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
        }
        DbgLog((LOG_TRACE, 1, "Didn't get %d output buffers!", (int)k));
    }
    return E_FAIL;
}

// Creates a fresh engine for each run, which StopStreaming destroys again. The counters restart at
// zero, so the drop rate logged at the end covers this run alone.
HRESULT MPEG2Decoder::StartStreaming()
{
    DbgLog((LOG_TRACE, 2, "StartStreaming"));
    totalCount_ = droppedCount_ = parsedCount_ = pendingDrops_ = 0;
    outputRunningTime_ = 0;
    HRESULT hr = CTransformFilter::StartStreaming();
    if (FAILED(hr))
        return hr;
    // The engine receives the key in force now, which CreateInstance chose after construction, and
    // not the default key the constructor read from.
    char key[config::ConfigKeyCapacity];
    config::CurrentConfigKey(key);
    engine_ = new (std::nothrow) Mpeg2DecoderCore(key);
    if (!engine_)
        return E_OUTOFMEMORY;
    outputWidth_ = outputHeight_ = 0;
    if (const BITMAPINFOHEADER* out = GetBitmapHeader(&m_pOutput->CurrentMediaType())) {
        outputWidth_ = out->biWidth;
        outputHeight_ = out->biHeight < 0 ? -out->biHeight : out->biHeight;
        // The cast also serves a VIDEOINFOHEADER2 block, because both headers begin with the
        // source and target rectangles. With a biWidth of 768 and a target from 0 to 720 the
        // output width becomes 720.
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pOutput->CurrentMediaType().Format());
        // A renderer's stride may stand in biWidth: the target holds the picture.
        if (vih->rcTarget.right > vih->rcTarget.left)
            outputWidth_ = vih->rcTarget.right - vih->rcTarget.left;
    }
    // These steps follow the creation of engine_ and the setting of the output size; the workers
    // are created last, after the reset and the region.
    ResetMpeg2Decoder();
    HandRoiToEngine();
    engine_->CreateWorkers();
    return S_OK;
}

// The ratio is guarded against a run without pictures, where the total is zero; 5 dropped of 200
// logs 2.5.
HRESULT MPEG2Decoder::StopStreaming()
{
    DbgLog((LOG_TRACE, 2, "StopStreaming: total %I64d, dropped %I64d, p=%.4f", totalCount_, droppedCount_,
            totalCount_ ? 100.0 * (double)droppedCount_ / (double)totalCount_ : 0.0));
    if (engine_) {
        engine_->Cleanup();
        delete engine_;
        // Cleared so that neither a second stop nor the destructor deletes the engine again.
        engine_ = nullptr;
    }
    return CTransformFilter::StopStreaming();
}
