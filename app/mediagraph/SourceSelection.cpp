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
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&filter));
    if (SUCCEEDED(hr) && filter) {
        filter->Release();
        return true;
    }
    return false;
}

bool IsMpeg2Stream(const AM_MEDIA_TYPE& type, bool mpeg2Flag)
{
    return type.subtype == MEDIASUBTYPE_MPEG2_VIDEO || type.subtype == MEDIASUBTYPE_MPEG2_PROGRAM ||
           (mpeg2Flag && type.subtype == MEDIASUBTYPE_MPEG1Video);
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
bool ConnectCodecHandler(nFilterGraph& graph, iPin& pin, nMediaType& type, const CLSID& handlerClass,
                         const char* kind, const wchar_t* graphFile, nArray<nMediaType>& pinTypes)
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
    case IDS_NO_VIDEO_OR_AUDIO: return "Could not find any video or audio data.";
    case IDS_MAYBE_ENCRYPTED: return "Maybe the file is encrypted or an incorrect decoder is installed.";
    default: return CString();
    }
}

bool nFilterGraph::AutoAddSplitter(nFilterGraph& graph, nMediaType& type, iBaseFilter& upstream,
                                   nBaseFilter& candidate)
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

bool nFilterGraph::AddSourceFilter(const char* fileName, iBaseFilter* sourceOut, iPin* videoPinOut,
                                   iPin* audioPinOut, int splitterChoice)
{
    // Preparation.
    const CString extension = SourceExtension(fileName);
    const bool mpeg2Flag =
        fileName && (qorvCheckMpegFileType(fileName, kMpegProbeBytes) & qorv::MPEG_TYPE_MPEG2_VIDEO) != 0;
    CLSID splitterClass = SourceClass::Mpeg2Splitter;
    nBaseFilter current;           // the filter whose pins the pin search examines
    iBaseFilter lookupSource;      // the filter of the graph's source lookup
    iFileSourceFilter fileSource;  // ... through its IFileSourceFilter
    bool connected = false;
    bool lookupRoad = false;

    // Stage 1: a fixed source by extension.
    if (extension == ".wmv" || extension == ".wma" || extension == ".asf") {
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
        AddFilter(current, "Windows Media Source");
        connected = true;
    } else if (extension == ".avs") {
        current.CreateByCLSID(SourceClass::AviFileSource);
        iFileSourceFilter(current).Load(fileName, nullptr);
        AddFilter(current, "AVI Source");
        connected = true;
    } else {
        if (extension == ".m2v" && current.CreateByCLSID(SourceClass::PushSource) &&
            iFileSourceFilter(current).Load(fileName, nullptr)) {
            AddFilter(current, "PushSource");
            connected = true;
        } else {
            // The graph's own source lookup, under the full file name.
            lookupSource = iGraphBuilder::AddSourceFilter(fileName, nullptr);
            if (!lookupSource.IsValid())
                return false;
            fileSource.Attach(lookupSource);
            if (!fileSource.IsValid()) {
                ThrowIfSwitched(VFW_E_CANNOT_LOAD_SOURCE_FILTER);
                return false;
            }
            lookupRoad = true;
        }
    }

    // Stage 2: the splitter behind the looked-up source.
    if (lookupRoad) {
        SetSplitterFastSeeking();

        nMediaType type;
        {
            nArray<nMediaType> offered;
            iPin output = lookupSource.GetOutputPin(0);
            output.GetMediaTypes(offered);
            for (int i = 0; i < offered.GetSize(); ++i) {
                type = offered[i];
                if (type.subtype != GUID_NULL)
                    break;
            }
            if (offered.GetSize() == 0)
                fileSource.GetCurFile(&type);
        }
        splitterClass = Mpeg2SplitterClass(splitterChoice);

        // MPEG-2 step.
        if ((mpeg2Flag && splitterChoice == 3) || IsMpeg2Stream(type, mpeg2Flag)) {
            LogLine(0, 0, "MPEG-2 detected: Using default splitter: %s", static_cast<const char*>(current.m_FriendlyName));
            SetSplitterFastSeeking();
            if (PlaceMpegSplitter(*this, lookupSource, current, type, splitterClass, SourceClass::Mpeg2Splitter,
                                  "MPEG-2", connected))
                connected = true;
        }

        // MPEG-1 step, for the outside splitter only.
        if (type.subtype == MEDIASUBTYPE_MPEG1System && splitterClass == SourceClass::OutsideSplitter) {
            if (PlaceMpegSplitter(*this, lookupSource, current, type, SourceClass::OutsideSplitter,
                                  SourceClass::Mpeg1Splitter, "MPEG-1", connected))
                connected = true;
        }

        // RealMedia step.
        if (!connected && extension == ".rm") {
            Report("Detected RealMedia File");
            current.CreateByCLSID(SourceClass::RealMediaSplitter);
            AddFilter(current, "RealMedia Splitter");
            if (ConnectFilters(lookupSource, current, 0, 0))
                connected = true;
        }

        // AC-3 guess: a ".ac3" file, or a stream the lookup could not name
        // that is neither a VOB, an AVI nor any ".m..." file.
        if (!connected && (extension == ".ac3" || (type.subtype == GUID_NULL && extension != ".vob" &&
                                                   extension != ".avi" && extension.Left(2) != ".m"))) {
            Report("Maybe AC3?");
            current.CreateByCLSID(SourceClass::Ac3Parser);
            AddFilter(current, "AC3 Splitter");
            iPin output = lookupSource.GetOutputPin(0);
            iPin input = current.GetInputPin(0);
            if (ConnectDirectly(*this, output, input, nullptr))
                connected = true;
        }

        // Automatic step: any registered filter that takes the stream.
        if (!connected) {
            bool found = false;
            {
                NoThrowScope quiet;  // the failure is raised below, after the clean-up
                found = AutoAddSplitter(*this, type, lookupSource, current);
            }
            if (!found) {
                Report("Error: Auto-find and add splitter");
                fileSource.Release();
                lookupSource.RemoveFromGraph(true);
                ThrowIfSwitched(VFW_E_CANNOT_CONNECT);
                return false;
            }
            connected = true;
        }
    }

    // Stage 3: the pin search, once more behind every DV Splitter.
    bool videoFound = false;
    bool audioFound = false;
    for (int pass = 0; pass < kMaxPinSearchPasses; ++pass) {
        if (sourceOut)
            *sourceOut = current;
        videoFound = audioFound = false;
        if (!videoPinOut && !audioPinOut) {
            Report("No Video or Audio Pin!");
            break;
        }
        IBaseFilter* filter = current;
        nArray<nMediaType> lastTypes;  // of the last output pin examined
        bool searched = false;
        HRESULT hr = !filter ? E_FAIL : ForEachPin(filter, [&](IPin* raw) {
            if (!searched) {
                Report("Finding Pins...");
                searched = true;
            }
            PIN_DIRECTION direction = PINDIR_INPUT;
            if (FAILED(raw->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
                return true;
            iPin pin;
            pin = raw;
            pin.IsValid();  // holds its own reference from here on
            nArray<nMediaType> types;
            pin.GetMediaTypes(types);
            LogLine(0, 0, "Finding Pins for Media Types: %d", types.GetSize());
            lastTypes = types;
            bool handler = false;
            for (int i = 0; i < types.GetSize(); ++i) {
                nMediaType& type = types[i];
                Report(type.GetDescription());

                // A Windows Media video stream that needs the ICM handler.
                handler = type.majortype == SourceType::WMStream && type.subtype == SourceType::WMVideoNeedsIcm;
                if (handler && ConnectCodecHandler(*this, pin, type, SourceClass::WMIcmHandler, "ICM", L"fail1.grf",
                                                   lastTypes)) {
                    if (videoPinOut) {
                        *videoPinOut = pin;
                        videoFound = true;
                    }
                    break;
                }
                if ((type.majortype == MEDIATYPE_Video || handler) && videoPinOut && !videoFound) {
                    *videoPinOut = pin;
                    videoFound = true;
                    break;
                }

                // A Windows Media audio stream that needs the ACM handler.
                handler = type.majortype == SourceType::WMStream && type.subtype == SourceType::WMAudioNeedsAcm;
                if (handler && ConnectCodecHandler(*this, pin, type, SourceClass::WMAcmHandler, "ACM", L"fail2.grf",
                                                   lastTypes)) {
                    if (audioPinOut) {
                        *audioPinOut = pin;
                        audioFound = true;
                    }
                    break;
                }
                if ((type.majortype == MEDIATYPE_Audio || handler) && audioPinOut && !audioFound) {
                    *audioPinOut = pin;
                    audioFound = true;
                    break;
                }
            }
            return true;
        });
        if (FAILED(hr)) {
            Report("EnumPins Failed", 0, hr);
            ThrowIfSwitched(hr);
            return false;
        }
        if (!searched)
            Report("Finding Pins...");

        if (!videoFound) {
            Report("No Video Pin Found!");
            if (lastTypes.GetSize() > 0 && lastTypes[0].majortype == MEDIATYPE_Interleaved) {
                Report("Trying to connect to DV Splitter");
                nBaseFilter dv(SourceClass::DVSplitter);
                AddFilter(dv, "DV Splitter");
                iPin output = current.GetOutputPin(0);
                iPin input = dv.GetInputPin(0);
                if (ConnectDirectly(*this, output, input, &lastTypes[0])) {
                    current = dv;
                    continue;
                }
            }
        }
        if (!audioFound)
            Report("No Audio Pin Found!");
        break;
    }

    // End step.
    if (DbgCheckModuleLevel(LOG_TRACE, 1))
        SaveGraphFile(L"source.grf");
    if (videoFound || audioFound)
        return true;
    Report(SourceSelectionText(IDS_NO_VIDEO_OR_AUDIO), 1, E_FAIL);
    if (extension == ".vob")
        Report(SourceSelectionText(IDS_MAYBE_ENCRYPTED), 1, E_FAIL);
    ThrowIfSwitched(E_FAIL);
    return false;
}

}  // namespace DirectShow
