// DirectShow::nFilterGraph::AddSourceFilter and AutoAddSplitter: the
// source section of a media file.
// The class library's window headers first: the platform's windowsx.h
// macros would otherwise rename their members.
#include "nFilterGraph.h"
#include "nBaseFilter.h"
#include "SourceSelection.h"

#include <shlwapi.h>

#include "DebugTrace.h"
#include "FilterRegistrySettings.h"
#include "GraphEnumeration.h"
#include "GuidNames.h"
#include "iDirectShowLog.h"
#include "snipwise/MpegProbe.h"

namespace DirectShow {

int g_UseWMSource = 0;

namespace {

// {AE14A945-B90C-4D0D-9127-80D665F7D73E}: an ASF reader without it is too
// old for the program's Windows Media handling.
const IID kIID_IWMReaderAdvanced2 = {0xAE14A945, 0xB90C, 0x4D0D, {0x91, 0x27, 0x80, 0xD6, 0x65, 0xF7, 0xD7, 0x3E}};

// The MPEG probe reads this much of the file once per call.
const int kMpegProbeBytes = 512000;
// The pin search runs again behind every DV Splitter it inserts; a DV
// Splitter that yields interleaved data again does not make it loop.
const int kMaxPinSearchPasses = 4;

bool CanCreate(const CLSID& clsid)
{
    IBaseFilter* filter = nullptr;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (SUCCEEDED(hr) && filter) {
        filter->Release();
        return true;
    }
    return false;
}

// A stream for the MPEG-2 step. Beside the program and video subtypes a
// transport stream counts, and so does a file with MPEG-2 video that the
// lookup named an MPEG-1 system stream (an MPEG-1 multiplex of MPEG-2
// video) or could not name at all: the MPEG-2 splitters read them, while
// the platform's MPEG-1 splitter and its automatic candidates do not.
bool IsMpeg2Stream(const AM_MEDIA_TYPE& type, bool mpeg2Flag)
{
    if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO || type.subtype == MEDIASUBTYPE_MPEG2_PROGRAM ||
        type.subtype == MEDIASUBTYPE_MPEG2_TRANSPORT)
        return true;
    return mpeg2Flag && (type.subtype == MEDIASUBTYPE_MPEG1Video || type.subtype == MEDIASUBTYPE_MPEG1System ||
                         type.subtype == GUID_NULL);
}

// The splitter of the MPEG-1 step: the outside one when the choice found
// it, else our own, which reads MPEG-1 system streams for every choice
// (the platform's MPEG-I Stream Splitter is only the fallback: Wine's
// takes no system stream with video).
CLSID Mpeg1SplitterClass(const CLSID& mpeg2Class)
{
    if (mpeg2Class == SourceClass::OutsideSplitter)
        return SourceClass::OutsideSplitter;
    return SourceClass::MpgSplitter;
}

// The QuickTime family, which the QuickTime source takes by extension.
bool IsQuickTimeExtension(const CString& extension)
{
    return extension == ".mp4" || extension == ".m4v" || extension == ".mov" || extension == ".3gp" ||
           extension == ".3g2";
}

// True when the source filter of the class is created and loads the file.
// A file it does not read (damaged, or of another kind under the
// extension) is no failure yet: it goes the lookup's way, which reports it.
bool LoadsFile(nBaseFilter& filter, const CLSID& clsid, const char* fileName)
{
    NoThrowScope quiet;
    return filter.CreateByCLSID(clsid) && iFileSourceFilter(filter).Load(fileName, nullptr);
}

// Elementary video the push source takes by extension.
bool IsElementaryVideoExtension(const CString& extension)
{
    return extension == ".m2v" || extension == ".mpv";
}

void Report(const char* text, int level = 0, HRESULT code = 0)
{
    LogLine(level, code, "%s", text);
}

// A direct connection with a type. A pin that is missing (its filter could
// not be created) is a failed connection: the graph manager is not asked,
// as some would follow the null pointer.
bool ConnectDirectly(iGraphBuilder& graph, IPin* output, IPin* input, const AM_MEDIA_TYPE* type)
{
    if (!output || !input)
        return Fail(E_POINTER);
    return graph.ConnectDirect(output, input, type);
}

// The splitter of the MPEG-2 or MPEG-1 step ("MPEG-2" or "MPEG-1" in its
// name and messages): the wanted class or, when that cannot be had, the
// fallback, connected directly behind output pin 0 of the file source with
// the type, else (when nothing is connected yet) by a general connection.
bool PlaceMpegSplitter(nFilterGraph& graph, iBaseFilter& fileSource, nBaseFilter& current, nMediaType& type,
                       const CLSID& wanted, const CLSID& fallback, const char* kind, bool connected)
{
    if (!current.CreateByCLSID(wanted)) {
        LogLine(0, 0, "%s Splitter not found, trying other.", kind);
        current.CreateByCLSID(fallback);
    }
    CString name;
    name.Format("%s Splitter", kind);
    graph.AddFilter(current, name);
    iPin output = fileSource.GetOutputPin(0);
    iPin input = current.GetInputPin(0);
    bool ok = ConnectDirectly(graph, output, input, &type);
    if (!ok) {
        LogLine(0, 0, "%s Splitter connection not possible.", kind);
        graph.SaveGraphFile(L"mpeg2.grf");
        if (!connected)
            ok = graph.ConnectFilters(fileSource, current, 0, 0);
    }
    if (ok)
        LogLine(0, 0, "%s Splitter connected.", kind);
    return ok;
}

// The Windows Media codec handler ("ICM" or "ACM") behind a pin whose type
// needs it. On success the handler's output pin takes the pin's place
// (with its media types); on failure the graph is saved as graphFile.
bool ConnectCodecHandler(nFilterGraph& graph, iPin& pin, nMediaType& type, const CLSID& handlerClass, const char* kind,
                         const wchar_t* graphFile, nArray<nMediaType>& pinTypes)
{
    LogLine(0, 0, "Trying to connect WM %s Handler", kind);
    nBaseFilter handler(handlerClass);
    CString name;
    name.Format("WM %s Handler", kind);
    graph.AddFilter(handler, name);
    iPin input = handler.GetInputPin(0);
    if (ConnectDirectly(graph, pin, input, &type)) {
        pin = handler.GetOutputPin(0);
        pin.GetMediaTypes(pinTypes);
        return true;
    }
    Report("Connect Failed", 1);
    graph.SaveGraphFile(graphFile);
    return false;
}

}  // namespace

CString SourceExtension(const char* fileName)
{
    if (!fileName)
        return CString();
    CString extension(PathFindExtensionA(fileName));
    extension.MakeLower();
    return extension;
}

CLSID Mpeg2SplitterClass(int splitterChoice)
{
    if (splitterChoice <= 0)
        return SourceClass::Mpeg2Demultiplexer;
    if (splitterChoice == 1)
        return SourceClass::Mpeg2Splitter;
    if (splitterChoice <= 3 && CanCreate(SourceClass::OutsideSplitter))
        return SourceClass::OutsideSplitter;
    if (CanCreate(SourceClass::MpgSplitter))
        return SourceClass::MpgSplitter;
    return SourceClass::Mpeg2Splitter;
}

CString SourceSelectionText(UINT id)
{
    CString text;
    if (text.LoadString(id))
        return text;
    switch (id) {
    case IDS_NO_VIDEO_OR_AUDIO:
        return "Could not find any video or audio data.";
    case IDS_MAYBE_ENCRYPTED:
        return "Maybe the file is encrypted or an incorrect decoder is installed.";
    default:
        return CString();
    }
}

bool nFilterGraph::AutoAddSplitter(nFilterGraph& graph, nMediaType& type, iBaseFilter& upstream, nBaseFilter& candidate)
{
    iFilterMapper2 mapper;
    if (!mapper.Create())
        return false;
    char types[2 * GuidNameBufferSize + 2] = {};
    GetMediaTypeText(types, &type);
    LogLine(0, 0, "AutoAddSplitter for %s", types);

    GUID pair[2] = {type.majortype, type.subtype};
    IEnumMoniker* monikers = nullptr;
    EnumMatchingFiltersArgs args;
    args.ppEnum = &monikers;
    args.flags = 0;
    args.exactMatch = TRUE;
    args.minMerit = MERIT_DO_NOT_USE + 1;
    args.inputNeeded = TRUE;
    args.inputTypeCount = 1;
    args.inputTypes = pair;
    args.render = FALSE;
    args.outputNeeded = FALSE;
    if (!mapper.EnumMatchingFilters(&args) || !monikers)
        return false;

    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK && moniker) {
        candidate.CreateFromMoniker(moniker, false);
        LogLine(0, 0, "Using splitter: %s", static_cast<const char*>(candidate.m_FriendlyName));
        graph.AddFilter(candidate, candidate.m_FriendlyName);
        Report("ConnectDirect");
        iPin output = upstream.GetOutputPin(0);
        iPin input = candidate.GetInputPin(0);
        if (ConnectDirectly(graph, output, input, &type)) {
            moniker->Release();
            monikers->Release();
            return true;
        }
        Report("...failed");
        {
            NoThrowScope quiet;
            candidate.RemoveFromGraph(true);
        }
        moniker->Release();
        moniker = nullptr;
    }
    monikers->Release();
    ThrowIfSwitched(VFW_E_CANNOT_CONNECT);
    return false;
}

namespace {

// What the stages of a source section hand on.
struct SourceSection {
    CString extension;
    bool mpeg2Flag = false;
    nBaseFilter current;           // the filter whose pins the pin search examines
    iBaseFilter lookupSource;      // the filter of the graph's source lookup
    iFileSourceFilter fileSource;  // ... through its IFileSourceFilter
    bool connected = false;
    bool lookupRoad = false;  // the splitter stage follows the lookup
};

// Stage 1: a fixed source by extension, or else the graph's own source
// lookup under the full file name. False when the lookup fails.
bool PlaceSource(nFilterGraph& graph, const char* fileName, SourceSection& s)
{
    nBaseFilter& current = s.current;
    if (s.extension == ".wmv" || s.extension == ".wma" || s.extension == ".asf") {
        CString text = "Adding Windows Media Format Source";
        text += g_UseWMSource == 0 ? " (AsfReader)" : " (WmSource)";
        Report(text);
        current.CreateByCLSID(g_UseWMSource == 0 ? SourceClass::WMAsfReader : SourceClass::WMSource);
        if (g_UseWMSource == 0 && current.IsValid()) {
            IUnknown* advanced = nullptr;
            if (current.GetInterface(kIID_IWMReaderAdvanced2, reinterpret_cast<void**>(&advanced)))
                advanced->Release();
            else
                Report("Incorrect Windows Media Version", 2);
        }
        iFileSourceFilter(current).Load(fileName, nullptr);
        graph.AddFilter(current, "Windows Media Source");
        s.connected = true;
    } else if (s.extension == ".avs") {
        current.CreateByCLSID(SourceClass::AviFileSource);
        iFileSourceFilter(current).Load(fileName, nullptr);
        graph.AddFilter(current, "AVI Source");
        s.connected = true;
    } else if (IsElementaryVideoExtension(s.extension) && current.CreateByCLSID(SourceClass::PushSource) &&
               iFileSourceFilter(current).Load(fileName, nullptr)) {
        graph.AddFilter(current, "PushSource");
        s.connected = true;
    } else if (IsQuickTimeExtension(s.extension) && LoadsFile(current, SourceClass::QuickTimeSource, fileName)) {
        graph.AddFilter(current, "QuickTime Source");
        s.connected = true;
    } else {
        s.lookupSource = graph.iGraphBuilder::AddSourceFilter(fileName, nullptr);
        if (!s.lookupSource.IsValid())
            return false;
        s.fileSource.Attach(s.lookupSource);
        if (!s.fileSource.IsValid()) {
            ThrowIfSwitched(VFW_E_CANNOT_LOAD_SOURCE_FILTER);
            return false;
        }
        s.lookupRoad = true;
    }
    return true;
}

// The type the looked-up source offers: the first of its output pin with a
// subtype, else the file's own.
nMediaType LookedUpType(SourceSection& s)
{
    nMediaType type;
    nArray<nMediaType> offered;
    iPin output = s.lookupSource.GetOutputPin(0);
    output.GetMediaTypes(offered);
    for (int i = 0; i < offered.GetSize(); ++i) {
        type = offered[i];
        if (type.subtype != GUID_NULL)
            break;
    }
    if (offered.GetSize() == 0)
        s.fileSource.GetCurFile(&type);
    return type;
}

// Stage 2: the splitter behind the looked-up source, tried as MPEG-2,
// MPEG-1, RealMedia, AC-3 and at last any registered filter that takes
// the stream. False when none does.
bool PlaceSplitter(nFilterGraph& graph, SourceSection& s, int splitterChoice)
{
    SetSplitterFastSeeking();
    nMediaType type = LookedUpType(s);
    const CLSID splitterClass = Mpeg2SplitterClass(splitterChoice);

    if ((s.mpeg2Flag && splitterChoice == 3) || IsMpeg2Stream(type, s.mpeg2Flag)) {
        LogLine(0, 0, "MPEG-2 detected: Using default splitter: %s",
                static_cast<const char*>(s.current.m_FriendlyName));
        SetSplitterFastSeeking();
        if (PlaceMpegSplitter(graph, s.lookupSource, s.current, type, splitterClass, SourceClass::Mpeg2Splitter,
                              "MPEG-2", s.connected))
            s.connected = true;
    }

    // MPEG-1, for every choice, when the MPEG-2 step left the stream to it
    // (a second splitter behind a connected one would only replace the
    // section's filter with an unconnected one).
    if (type.subtype == MEDIASUBTYPE_MPEG1System && !s.connected) {
        if (PlaceMpegSplitter(graph, s.lookupSource, s.current, type, Mpeg1SplitterClass(splitterClass),
                              SourceClass::Mpeg1Splitter, "MPEG-1", s.connected))
            s.connected = true;
    }

    if (!s.connected && s.extension == ".rm") {
        Report("Detected RealMedia File");
        s.current.CreateByCLSID(SourceClass::RealMediaSplitter);
        graph.AddFilter(s.current, "RealMedia Splitter");
        if (graph.ConnectFilters(s.lookupSource, s.current, 0, 0))
            s.connected = true;
    }

    // AC-3 guess: a ".ac3" file, or a stream the lookup could not name
    // that is neither a VOB, an AVI nor any ".m..." file.
    if (!s.connected && (s.extension == ".ac3" || (type.subtype == GUID_NULL && s.extension != ".vob" &&
                                                   s.extension != ".avi" && s.extension.Left(2) != ".m"))) {
        Report("Maybe AC3?");
        s.current.CreateByCLSID(SourceClass::Ac3Parser);
        graph.AddFilter(s.current, "AC3 Splitter");
        iPin output = s.lookupSource.GetOutputPin(0);
        iPin input = s.current.GetInputPin(0);
        if (ConnectDirectly(graph, output, input, nullptr))
            s.connected = true;
    }

    if (!s.connected) {
        bool found = false;
        {
            NoThrowScope quiet;  // the failure is raised below, after the clean-up
            found = nFilterGraph::AutoAddSplitter(graph, type, s.lookupSource, s.current);
        }
        if (!found) {
            Report("Error: Auto-find and add splitter");
            s.fileSource.Release();
            s.lookupSource.RemoveFromGraph(true);
            ThrowIfSwitched(VFW_E_CANNOT_CONNECT);
            return false;
        }
        s.connected = true;
    }
    return true;
}

// The video and audio pins the pin search hands out, and the media types
// of the last output pin it examined.
struct FoundPins {
    iPin* video;
    iPin* audio;
    bool videoFound = false;
    bool audioFound = false;
    nArray<nMediaType> lastTypes;
};

// A stream kind of the pin search: its major type and the Windows Media
// subtype that needs a codec handler ("ICM" or "ACM") in front.
struct PinKind {
    GUID majorType;
    GUID needsHandler;
    CLSID handlerClass;
    const char* handlerName;
    const wchar_t* failureGraph;
};

// True when the type makes the pin the kind's pin (behind the handler when
// the type needs one and it connects); the pin's search ends then.
bool TakePin(nFilterGraph& graph, iPin& pin, nMediaType& type, const PinKind& kind, iPin* out, bool& taken,
             nArray<nMediaType>& pinTypes)
{
    const bool handler = type.majortype == SourceType::WMStream && type.subtype == kind.needsHandler;
    if (handler &&
        ConnectCodecHandler(graph, pin, type, kind.handlerClass, kind.handlerName, kind.failureGraph, pinTypes)) {
        if (out) {
            *out = pin;
            taken = true;
        }
        return true;
    }
    if ((type.majortype == kind.majorType || handler) && out && !taken) {
        *out = pin;
        taken = true;
        return true;
    }
    return false;
}

// One output pin: the first of its types that is video or audio names it.
void ExaminePin(nFilterGraph& graph, IPin* raw, FoundPins& found)
{
    static const PinKind video = {MEDIATYPE_Video, SourceType::WMVideoNeedsIcm, SourceClass::WMIcmHandler, "ICM",
                                  L"fail1.grf"};
    static const PinKind audio = {MEDIATYPE_Audio, SourceType::WMAudioNeedsAcm, SourceClass::WMAcmHandler, "ACM",
                                  L"fail2.grf"};
    iPin pin;
    pin = raw;
    pin.IsValid();  // holds its own reference from here on
    nArray<nMediaType> types;
    pin.GetMediaTypes(types);
    LogLine(0, 0, "Finding Pins for Media Types: %d", types.GetSize());
    found.lastTypes = types;
    for (int i = 0; i < types.GetSize(); ++i) {
        nMediaType& type = types[i];
        Report(type.GetDescription());
        if (TakePin(graph, pin, type, video, found.video, found.videoFound, found.lastTypes) ||
            TakePin(graph, pin, type, audio, found.audio, found.audioFound, found.lastTypes))
            return;
    }
}

// Stage 3: the pin search over the output pins of the section's last
// filter, once more behind a DV Splitter when the video pin is missing and
// the pins carry interleaved data. False when the pins cannot be listed.
bool SearchPins(nFilterGraph& graph, SourceSection& s, iBaseFilter* sourceOut, FoundPins& found)
{
    for (int pass = 0; pass < kMaxPinSearchPasses; ++pass) {
        if (sourceOut)
            *sourceOut = s.current;
        found.videoFound = found.audioFound = false;
        if (!found.video && !found.audio) {
            Report("No Video or Audio Pin!");
            return true;
        }
        IBaseFilter* filter = s.current;
        found.lastTypes = nArray<nMediaType>();
        bool searched = false;
        HRESULT hr = !filter ? E_FAIL : ForEachPin(filter, [&](IPin* raw) {
            if (!searched) {
                Report("Finding Pins...");
                searched = true;
            }
            PIN_DIRECTION direction = PINDIR_INPUT;
            if (SUCCEEDED(raw->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
                ExaminePin(graph, raw, found);
            return true;
        });
        if (FAILED(hr)) {
            Report("EnumPins Failed", 0, hr);
            ThrowIfSwitched(hr);
            return false;
        }
        if (!searched)
            Report("Finding Pins...");

        if (!found.videoFound) {
            Report("No Video Pin Found!");
            const nArray<nMediaType>& lastTypes = found.lastTypes;
            if (lastTypes.GetSize() > 0 && lastTypes[0].majortype == MEDIATYPE_Interleaved) {
                Report("Trying to connect to DV Splitter");
                nBaseFilter dv(SourceClass::DVSplitter);
                graph.AddFilter(dv, "DV Splitter");
                iPin output = s.current.GetOutputPin(0);
                iPin input = dv.GetInputPin(0);
                if (ConnectDirectly(graph, output, input, &found.lastTypes[0])) {
                    s.current = dv;
                    continue;
                }
            }
        }
        if (!found.audioFound)
            Report("No Audio Pin Found!");
        return true;
    }
    return true;
}

}  // namespace

bool nFilterGraph::AddSourceFilter(const char* fileName, iBaseFilter* sourceOut, iPin* videoPinOut, iPin* audioPinOut,
                                   int splitterChoice)
{
    SourceSection s;
    s.extension = SourceExtension(fileName);
    s.mpeg2Flag = fileName && (qorvCheckMpegFileType(fileName, kMpegProbeBytes) & qorv::MPEG_TYPE_MPEG2_VIDEO) != 0;
    if (!PlaceSource(*this, fileName, s))
        return false;
    if (s.lookupRoad && !PlaceSplitter(*this, s, splitterChoice))
        return false;
    FoundPins found;
    found.video = videoPinOut;
    found.audio = audioPinOut;
    if (!SearchPins(*this, s, sourceOut, found))
        return false;

    if (DbgCheckModuleLevel(LOG_TRACE, 1))
        SaveGraphFile(L"source.grf");
    if (found.videoFound || found.audioFound)
        return true;
    Report(SourceSelectionText(IDS_NO_VIDEO_OR_AUDIO), 1, E_FAIL);
    if (s.extension == ".vob")
        Report(SourceSelectionText(IDS_MAYBE_ENCRYPTED), 1, E_FAIL);
    ThrowIfSwitched(E_FAIL);
    return false;
}

}  // namespace DirectShow
