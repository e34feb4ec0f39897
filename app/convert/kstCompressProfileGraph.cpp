// The conversion graph of one track: the source section (a DVD title
// through its list file, or a media file through the toolkit's source
// selection), the progress grabber, the filters the format needs in front,
// the preprocessing chain, the audio enhancer and the format's compress
// section.
#include "kstCompressProfile.h"

#include <cstdio>
#include <ctime>

#include <uuids.h>

#include <DebugTrace.h>
#include <outside_filters.h>
#include <preprocessing_filters.h>

#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "FilterMerit.h"
#include "OfflineMuxGraphs.h"
#include "PreviewSource.h"
#include "nBaseFilter.h"
#include "nFilterGraph.h"
#include "nSampleGrabber.h"

namespace {

// {B8E8BD60-0BFE-11D0-AF91-00AA00B67A42}
const GUID kIID_IIPDVDec = {0xb8e8bd60, 0x0bfe, 0x11d0, {0xaf, 0x91, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};

// True for the formats whose video passes through extra filters before preprocessing: a decoder
// when the source is MPEG-2, then a null transform. BuildConversionGraph asks twice, once for each
// of the two steps.
bool IsFormatNeedingFrontEnd(int format)
{
    return format == kstCompressProfile::FormatWMV || format == kstCompressProfile::FormatAVI ||
           format == kstCompressProfile::FormatREAL;
}

// A minimal, reference-counted page site: no container, no locale.
class PageSite final : public IPropertyPageSite {
public:
    // Answers for the two interfaces the object has; any other request clears the caller's
    // pointer, so a failed query leaves nothing stale behind.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *out = static_cast<IPropertyPageSite*>(this);
            // The pointer handed out counts as a reference of its own, which the receiver gives
            // back with Release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count goes into a local because the member is gone once the object has deleted
        // itself, and the return value is still needed after that.
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    // Starts at 1 for the creator, so the object must live on the heap and its creator must call
    // Release once, as ConfigureFrameRatePage does at its end.
    LONG m_refs = 1;
};

// The two numbers as text, ready for the page's edit fields. FillPage gets a pointer to this
// through the enumeration's LPARAM, so it has to outlive the EnumChildWindows call.
struct PageValues {
    char rate[32];
    char length[32];
};

// Finds the property page's dialog among the windows below the parent and writes both values into
// it. The page gives no handle to its dialog, so the dialog is recognised by window class and
// size.
BOOL CALLBACK FillPage(HWND child, LPARAM param)
{
    char className[16] = {};
    GetClassNameA(child, className, sizeof(className));
    RECT rect = {};
    GetClientRect(child, &rect);
    // "#32770" is the system's dialog class. The 400 by 400 test matches the rectangle given to
    // Activate; change one and the other must follow, or the fields stay unfilled.
    if (lstrcmpA(className, "#32770") == 0 && rect.right - rect.left == 400 && rect.bottom - rect.top == 400) {
        const PageValues* values = reinterpret_cast<const PageValues*>(param);
        SetDlgItemTextA(child, 610, values->rate);
        SetDlgItemTextA(child, 613, values->length);
    }
    // TRUE keeps the enumeration going, so windows that do not match are simply passed over.
    return TRUE;
}

// Returns 0 when the page was filled, else the step's log line was written
// (no page: the converter keeps its own settings).
bool ConfigureFrameRatePage(IBaseFilter* converter, double rate, int64_t length)
{
    // Sets the converter through its property page, driven by code: create the page, attach it to
    // the filter, show it in a hidden parent, fill the fields, apply and take it down again. True
    // means the steps ran through to the end; false means no page could be created, and the caller
    // then gives up the build.
    ISpecifyPropertyPages* pages = nullptr;
    if (FAILED(converter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages))) || !pages) {
        ConvertLog("Could not find frame rate converter property");
        return false;
    }
    CAUUID uuids = {};
    const HRESULT hr = pages->GetPages(&uuids);
    pages->Release();
    if (FAILED(hr) || uuids.cElems == 0) {
        // GetPages allocates the array and the caller frees it, on the failure path too;
        // CoTaskMemFree accepts a null pointer.
        CoTaskMemFree(uuids.pElems);
        ConvertLog("Could not find frame rate converter property page guid");
        return false;
    }
    IPropertyPage* page = nullptr;
    // The first page listed is the one used; further pages are ignored.
    const HRESULT created = CoCreateInstance(uuids.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                             reinterpret_cast<void**>(&page));
    CoTaskMemFree(uuids.pElems);
    if (FAILED(created) || !page) {
        ConvertLog("Could not find frame rate converter property page guid");
        return false;
    }
    PageSite* site = new PageSite;
    // Site and object are set before Activate, since the page builds its dialog from what it has
    // been attached to.
    page->SetPageSite(site);
    IUnknown* object = converter;
    page->SetObjects(1, &object);
    // The page needs a parent; the engine owns no window of its own.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
    // Must stay equal to the size FillPage looks for.
    RECT area = {0, 0, 400, 400};
    page->Activate(parent, &area, FALSE);
    PageValues values;
    // The rate is written in hundredths, rounded by the added 0.5: 25.0 becomes "2500" and 23.976
    // becomes 2398.1, cut to "2398".
    std::snprintf(values.rate, sizeof(values.rate), "%lu", static_cast<unsigned long>(rate * 100 + 0.5));
    // The length comes in units of 100 ns and is written in milliseconds: one second, 10000000,
    // becomes "1000". A negative length is written as 0, as the unsigned format would turn it into
    // a huge number.
    std::snprintf(values.length, sizeof(values.length), "%llu",
                  static_cast<unsigned long long>(length < 0 ? 0 : length / 10000));
    EnumChildWindows(parent, FillPage, reinterpret_cast<LPARAM>(&values));
    // Apply makes the page hand the field values to the converter, so it comes after the filling
    // and before the page is detached.
    page->Apply();
    page->Deactivate();
    // Detaching the object and the site makes the page drop its references to them; the site's own
    // last reference then goes with the Release below.
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
    site->Release();
    // The parent goes last, after Deactivate has removed the page's dialog from it.
    DestroyWindow(parent);
    return true;
}

// The DVD title's list file: "DVDSrc_%Y%m%d_%H%M%S.lst" in the folder.
CString ListFilePath(const CString& tempDir)
{
    CString path = tempDir;
    const int length = path.GetLength();
    // The length is tested first so that an empty path is never indexed at -1.
    if (length == 0 || (path[length - 1] != '\\' && path[length - 1] != '/'))
        path += "\\";
    char stamp[32];
    const time_t now = time(nullptr);
    strftime(stamp, sizeof(stamp), "_%Y%m%d_%H%M%S", localtime(&now));
    path += "DVDSrc";
    path += stamp;
    path += ".lst";
    return path;
}

}  // namespace

// Builds the graph in request->m_pGraph, which the caller must have set. The local videoPin and
// audioPin mark the open end of each chain, and a step that inserts a filter moves them to its
// output. Returns 0 when built. Convert stops the job on any other value and adds its general
// message for negative ones alone, so a positive result stands for an error already explained.
int kstCompressProfile::BuildConversionGraph(PreviewSource* request)
{
    if (!request || !request->m_pGraph)
        return -1;
    DirectShow::NoThrowScope noThrow;
    DirectShow::nFilterGraph& graph = *request->m_pGraph;
    const int format = GetVideoFormat();
    DirectShow::iPin videoPin = request->m_VideoPin;
    DirectShow::iPin audioPin = request->m_AudioPin;

    // Source section.
    if (!videoPin.IsValid()) {
        // Reached when the request brought no video pin. A caller that has already built a source
        // passes its pins in, and this whole section is skipped.
        if (m_DvdSource.isDVDSource) {
            if (m_DvdSource.vobfiles.GetSize() > 0) {
                const CString listFile = ListFilePath(g_ConvertOptions.TempDir);
                m_DvdSource.listfile = listFile;
                nFilePath(listFile).EnsureFolder();
                ConvertLog("Generating DVD List File");
                ConvertLog("%s", static_cast<const char*>(listFile));
                // The name is exact to the second, so two jobs started within one second would
                // share it; the older file is removed first.
                if (GetFileAttributesA(listFile) != INVALID_FILE_ATTRIBUTES) {
                    ConvertLog("Listfile Exists!");
                    DeleteFileA(listFile);
                }
                FILE* file = std::fopen(listFile, "wt");
                if (!file) {
                    ConvertErrorId(5016, "The Listfile could not created: %s", static_cast<const char*>(listFile));
                    return -1;
                }
                // One path to a line, in the order of the array.
                for (int i = 0; i < m_DvdSource.vobfiles.GetSize(); ++i)
                    std::fprintf(file, "%s\n", static_cast<const char*>(m_DvdSource.vobfiles[i]));
                std::fclose(file);
                m_DvdSource.targetfolder = m_OutputPath.GetFolder();
            }
            DbgLog((LOG_TRACE, 1, "Adding Dvd Source"));
            if (!graph.AddDvdSource(request->m_SourcePath, &videoPin, &audioPin, m_DvdSource,
                                    g_ConvertOptions.TempDir)) {
                DbgLog((LOG_TRACE, 1, "Adding Dvd Source FAILED"));
                ConvertError("Adding Dvd Source FAILED");
                return -1;
            }
        } else {
            DbgLog((LOG_TRACE, 1, "Adding Stream Source"));
            m_SourceSize = request->m_SourcePath.GetSize();
            DirectShow::iBaseFilter source;
            graph.AddSourceFilter(request->m_SourcePath, &source, &videoPin, &audioPin, request->m_nSplitter);
        }
    }

    // Length.
    DbgLog((LOG_TRACE, 1, "Query Formats"));
    int64_t length = GetStreamDuration(videoPin);
    // The request's length stands in when the stream tells none. If both are 0 the error is logged
    // but the build goes on; GetProgressFraction then stays at 0.0, because it does not divide by
    // a duration below 1.
    if (length == 0)
        length = request->m_Length;
    if (length == 0)
        ConvertError("Track Length = 0");
    // For a DVD the title's own length counts, turned into 100 ns units: 5400 seconds give
    // 54000000000. That exceeds 32 bits, hence the LL factor.
    SetDuration(m_DvdSource.isDVDSource ? 10000000LL * m_DvdSource.lengthinseconds : length);

    // Video front end.
    m_nSourceHeight = 0;
    if (videoPin.IsValid()) {
        // Read once from the source's pin, before videoPin moves on. The MPEG-2 test further down
        // relies on this type, not on that of the current pin.
        const DirectShow::nMediaType type = videoPin.GetPreferredMediaType(true);
        // Bitmap headers mark top-down pictures with a negative height, so the sign is dropped.
        m_nSourceHeight = std::abs(static_cast<int>(type.GetImageSize().cy));
        if (request->m_pGrabberCallback) {
            DirectShow::nSampleGrabber grabber;
            DirectShow::iBaseFilter& grabberFilter = grabber;
            if (grabber.Create() && graph.AddFilter(grabberFilter, "grab") &&
                graph.ConnectPins(videoPin, grabberFilter.GetInputPin(0))) {
                // Method 0 asks for SampleCB, which receives the sample itself, rather than the
                // buffer callback.
                static_cast<DirectShow::iSampleGrabber&>(grabber).SetCallback(request->m_pGrabberCallback, 0);
                videoPin = grabberFilter.GetOutputPin(0);
            } else {
                // A warning, not a failure: videoPin still points at the source, so the remaining
                // steps connect without the grabber.
                ConvertWarningId(5010, "%s", "could not connect sample grabber");
            }
            // Makes the next grabbed sample count as the first of this job; SampleCB passes the
            // flag on to CountGrabbedSample.
            m_bFirstSample = true;
        }
        // A missing decoder or a failed connection leaves videoPin where it was, and the build
        // carries on from there. The null transform below follows the same pattern.
        if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO && IsFormatNeedingFrontEnd(format)) {
            DirectShow::nBaseFilter decoder;
            // {BCF9A35A-CD1F-4D4A-AD6D-0A13DCB132C9}
            const GUID decoderId = {0xbcf9a35a, 0xcd1f, 0x4d4a, {0xad, 0x6d, 0x0a, 0x13, 0xdc, 0xb1, 0x32, 0xc9}};
            if (!AddFilterByCLSID(graph, decoder, decoderId, "Tervalis MPEG2 Video Decoder"))
                ConvertWarning("Tervalis MPEG2 Video Decoder Filter not found");
            else if (graph.ConnectPinToFilter(videoPin, decoder))
                videoPin = decoder.GetOutputPin(0);
        }
        if (IsFormatNeedingFrontEnd(format)) {
            DirectShow::nBaseFilter nullFilter;
            if (!AddFilterByCLSID(graph, nullFilter, CLSID_NullTransform, "vexaNULL Filter"))
                ConvertWarning("vexaNULL Filter not found");
            else if (graph.ConnectPinToFilter(videoPin, nullFilter))
                videoPin = nullFilter.GetOutputPin(0);
        }
        // Frame rate conversion needs a preprocessing profile with a rate other than Auto, and
        // does not apply to MPEG formats or WMV. Unlike the front end above, a filter missing here
        // ends the build.
        CPreprocessing* pre = m_pCurrentPreprocessing;
        if (pre && pre->m_StandardFramerates.GetMode() != CStandardFramerate::Auto && !IsMpegFormat(format) &&
            format != FormatWMV) {
            DirectShow::nBaseFilter nullFilter;
            if (!AddFilterByCLSID(graph, nullFilter, CLSID_NullTransform, "vexaNULL Filter")) {
                ConvertWarning("NULL-Transform-Filter not found");
                return -1;
            }
            graph.ConnectPinToFilter(videoPin, nullFilter);
            // Comes before the filter is created by its class id, which needs the registration.
            RegisterFrameRateConverter();
            DirectShow::nBaseFilter converter;
            if (!AddFilterByCLSID(graph, converter, CLSID_FrameRateConverter, "Frame Rate Converter Filter")) {
                ConvertWarning("Frame-Rate-Conversion-Filter not found");
                return -1;
            }
            // A converter that cannot be told the rate would convert to
            // something else: without its page the build fails.
            if (!ConfigureFrameRatePage(converter, pre->m_StandardFramerates.GetRate(), length)) {
                ConvertError("The frame rate converter cannot be configured");
                return -1;
            }
            // Connected after the page has set the rate, so the converter enters the connection
            // with its final settings.
            graph.ConnectFilters(nullFilter, converter, 0, 0);
            videoPin = converter.GetOutputPin(0);
        }
    } else {
        // No video pin is not an error: the job goes on with the audio alone.
        ConvertInfoId(5010, "%s", "No video pin, only audio encoding?");
    }

    // Stream decision.
    m_CompressInfo.Reset();
    m_CompressInfo.m_BasePath = request->m_OutputPath;
    m_CompressInfo.m_pVideoPin = videoPin;
    m_CompressInfo.m_pAudioPin = audioPin;
    // Decided on the pins as they are before preprocessing, because the two modes read below
    // settle whether preprocessing is built at all.
    if (!CheckStreamCopy(m_CompressInfo))
        return -1;

    // Video preprocessing. Without its chain the picture would reach the
    // encoder in the source's geometry: the job fails, telling why.
    if (videoPin.IsValid() && m_CompressInfo.m_nVideoMode == CompressInfo::Encode && m_pCurrentPreprocessing) {
        DbgLog((LOG_TRACE, 1, "Build Preprocessing Section"));
        m_pCurrentPreprocessing->m_GeneralSettings.m_OutputFormat = format;
        if (m_pCurrentPreprocessing->BuildFilterChain(graph, videoPin, request->m_nCropLeftRight,
                                                      request->m_nCropTopBottom, format) != 0) {
            ConvertErrorId(5033, "Error during construction of the preprocessing part");
            // Positive, so Convert does not add its general message to the one just written.
            return 1;
        }
    }

    // Preview.
    if (request->m_bBuildOnly) {
        DirectShow::nBaseFilter renderer;
        AddFilterByCLSID(graph, renderer, CLSID_VideoRenderer, "Video Renderer Filter");
        // The profile owns this pin, so the one of an earlier preview is freed first. The new one
        // keeps the pin that feeds the renderer.
        delete m_pPreviewPin;
        m_pPreviewPin = new DirectShow::iPin(videoPin);
        graph.ConnectPinToFilter(videoPin, renderer);
        return 0;
    }

    // Audio preprocessing.
    if (audioPin.IsValid() && m_CompressInfo.m_nAudioMode == CompressInfo::Encode && m_pCurrentPreprocessing) {
        DbgLog((LOG_TRACE, 1, "Build Preprocessing Section Audio"));
        const int gain = m_pCurrentPreprocessing->m_AudioGain;
        // With a gain of 0 no enhancer is inserted and the audio pin goes on unchanged.
        if (gain != 0) {
            DirectShow::nBaseFilter enhancer;
            if (!AddFilterByCLSID(graph, enhancer, CLSID_AudioEnhancer, "vexaPEG AudioEnh")) {
                ConvertWarning("AudioEnh not found");
                return -1;
            }
            graph.ConnectPinToFilter(audioPin, enhancer);
            IAudioEnhancer* volume = nullptr;
            IBaseFilter* held = enhancer;
            if (SUCCEEDED(held->QueryInterface(IID_IAudioEnhancer, reinterpret_cast<void**>(&volume))) && volume) {
                volume->SetVolume(gain);
                volume->Release();
                ConvertLog("AudioEnh Volume Level %d", gain);
                // The compress section must connect to the enhancer's output, since the pin before
                // it is already taken.
                audioPin = enhancer.GetOutputPin(0);
            }
        }
    }

    // Compress section.
    DbgLog((LOG_TRACE, 1, "Build Compress Section"));
    int result = BuildFormatSection(request->m_OutputPath, videoPin, audioPin, request->m_nPassThrough1,
                                    request->m_nPassThrough2, request->m_nRequantPercent,
                                    request->m_nAviBuilderValue);
    // A result of 1 goes up without a further message; an AVI job lacking a compressor, for
    // instance, has already written 5101.
    if (result > 1) {
        CString extension = request->m_SourcePath.Extension;
        // Lets ".MOV" and ".mov" compare alike.
        extension.MakeLower();
        if (extension == ".mov" || extension == ".qt")
            ConvertErrorId(5106, "Only Quicktime Files compatible to version 3.0 are supported.");
        else
            ConvertErrorId(5110, "Error during MPEG stream configuration. Maybe Input and Output streams are "
                                 "incompatible.");
    }

    // A DV decoder shows the full resolution.
    if (IBaseFilter* dv = graph.FindFilterInterface(kIID_IIPDVDec)) {
        IIPDVDec* decoder = nullptr;
        if (SUCCEEDED(dv->QueryInterface(kIID_IIPDVDec, reinterpret_cast<void**>(&decoder))) && decoder) {
            int resolution = 0;
            // Written only if the current setting could be read and differs.
            if (SUCCEEDED(decoder->get_IPDisplay(&resolution)) && resolution != DVRESOLUTION_FULL)
                decoder->put_IPDisplay(DVRESOLUTION_FULL);
            decoder->Release();
        }
    }
    // Also reached when the compress section failed, so the saved graph can show how far it got.
    graph.SaveGraphFile(L"app.grf");
    // The report queries the whole graph, so it is built just when tracing is on.
    if (DbgCheckModuleLevel(LOG_TRACE, 1)) {
        CString report;
        graph.CheckSeekingSupport(report);
        ConvertLog("FilterGraph:");
        ConvertLog("%s", static_cast<const char*>(report));
    }
    return result;
}

// Hands the open pins to the builder of the current format and returns its code, where 0 means
// built. AVI is the one case that turns its codes into messages here; the raw code is still
// returned, and BuildConversionGraph acts on values above 1.
int kstCompressProfile::BuildFormatSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int passThrough1,
                                           int passThrough2, int requantPercent, int aviValue)
{
    int result = 0;
    switch (GetVideoFormat()) {
    case FormatAVI: {
        dsuAVICompressProfile* avi = GetCurrentAVIProfile();
        // Checked before the builder is called, since nothing can be encoded without a compressor.
        if (!avi || !avi->CompressVideo) {
            ConvertErrorId(5101, "No compressor selected. \r\n\r\nPlease select a compressor in the coding options.");
            return 1;
        }
        // The video stream (0) is the master stream: the pass-through value
        // is the request's, no stream index.
        result = avi->BuildGraph(outputPath, videoPin, audioPin, 0, aviValue, nullptr);
        ConvertLog("BuildCompressSection returns %d", result);
        // The code tells which part failed: 3 is the decoding, 8 to 10 the audio codec, and any
        // other non-zero value counts as the video codec. So 9 gives 5104 and 5 gives 5103.
        if (result == 3)
            ConvertErrorId(5102, "Error during AVI decoding. You probably have not installed the correct decoder "
                                 "for this file.");
        else if (result >= 8 && result <= 10)
            ConvertErrorId(5104, "Error during AVI audio codec configuration. Please select another codec.");
        else if (result != 0)
            ConvertErrorId(5103, "Error during AVI video codec configuration. Please select another codec.");
        return result;
    }
    // The three disc formats share the profile's own section, which is also the one that takes the
    // requantising percentage.
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        result = BuildCompressSection(outputPath, videoPin, audioPin, passThrough1, passThrough2, requantPercent);
        ConvertLog("BuildCompressSection returns %d", result);
        return result;
    case FormatREAL:
        if (dsuRealVideoCompressProfile* real = GetCurrentRealProfile())
            return real->BuildCompressSection(outputPath, videoPin, audioPin, passThrough1, passThrough2);
        return 0;
    // WMV, 3GP and MP4 go on from here to their sub-profiles' builders; a format unknown there as
    // well yields 0.
    default:
        return BuildOtherFormatSection(outputPath, videoPin, audioPin, passThrough1, passThrough2);
    }
}
