// DirectShow::nFilterGraph::AddDvdSource and FindOutputPinByMajorType.
#include "nFilterGraph.h"
#include "nBaseFilter.h"
#include "DvdTitleSource.h"

#include "CDVDSource.h"
#include "DebugTrace.h"
#include "GraphEnumeration.h"
#include "SourceSelection.h"
#include "iDirectShowLog.h"
#include "multifilesource.h"

namespace DirectShow {

const char* const kMultiFileSourceName = "Tervalis Multiple Filesource-Filter";
const char* const kDvdSplitterName = "MPEG-2 Splitter-Filter";

// Example: folder "C:\Out" and index 2 give "C:\Out\DVD_2.spu". The empty test comes first, so the
// last-character test never indexes position -1.
CString SubpictureFileName(const char* folder, int index)
{
    CString name(folder ? folder : "");
    if (name.IsEmpty() || name[name.GetLength() - 1] != '\\')
        name += '\\';
    name.AppendFormat("DVD_%d.spu", index);
    return name;
}

namespace {

// Tells the multiple-file source which title, program chain, audio tracks
// and sub-pictures to read.
void ConfigureTitle(IMultiFileSource* source, const CDVDSource& dvd, const char* subpictureFolder)
{
    source->ResetStreams();
    source->SetTitle(dvd.title);
    source->SetPgc(dvd.pgc);
    source->SetReadMode(1);

    int tracks = dvd.GetAudioTrackCount();
    // A title without audio is logged and still configured, so its video and sub-pictures are read
    // all the same.
    if (tracks == 0) {
        LogLine(0, E_FAIL, "AddDvd: No Audio Track");
    } else if (tracks == 1) {
        const CDVDAudioSource* track = dvd.GetAudioTrack(0);
        source->AddAudioStream(nullptr, track->type, track->streamindex);
    } else {
        for (int i = 0; i < tracks; ++i) {
            const CDVDAudioSource* track = dvd.GetAudioTrack(i);
            // The file name is looked up by the track's stream index, not by its position i in the
            // list.
            CString file = dvd.GetAudioFileName(track->streamindex, dvd.targetfolder);
            source->AddAudioStream(file, track->type, track->streamindex);
        }
    }

    for (int j = 0; j < dvd.subpicturestreams.GetSize(); ++j) {
        // Two numbers are in play: the file is named by position, the source is given the stream
        // entry. Entries 3 and 5 give DVD_0.spu for 3 and DVD_1.spu for 5.
        CString file = SubpictureFileName(subpictureFolder, j);
        source->AddSubtitleStream(file, dvd.subpicturestreams[j]);
    }
}

}  // namespace

// The file loaded is dvd.listfile; fileName appears only in the trace. True means that the source
// filter was created and that loading and adding it raised no exception. The results of the later
// steps are not passed on, so a caller judges the title by the two pins.
bool nFilterGraph::AddDvdSource(const char* fileName, iPin* videoPinOut, iPin* audioPinOut, const CDVDSource& dvd,
                                const char* subpictureFolder)
{
    DbgLog((LOG_TRACE, 1, "AddDvdSource %s / %s", fileName ? fileName : "", static_cast<const char*>(dvd.listfile)));

    nBaseFilter source;
    bool placed = false;
    try {
        if (source.CreateByCLSID(CLSID_MultiFileSource)) {
            iFileSourceFilter(source).Load(dvd.listfile, nullptr);
            AddFilter(source, kMultiFileSourceName);
            placed = true;
        }
    } catch (...) {
        LogLine(0, E_FAIL, "Could not add Multiple File Source (Exception)");
        placed = false;
    }
    if (!placed) {
        LogLine(0, E_FAIL, "Could not add: %s", static_cast<const char*>(dvd.listfile));
        return false;
    }

    IMultiFileSource* multi = nullptr;
    // GetInterface makes no lazy query and relies on the source holding its filter already. The
    // reference it hands out is ours and is given back after the configuration.
    if (source.GetInterface(IID_IMultiFileSource, reinterpret_cast<void**>(&multi)) && multi) {
        ConfigureTitle(multi, dvd, subpictureFolder);
        multi->Release();
    }

    nBaseFilter splitter(SourceClass::Mpeg2Splitter);
    AddFilter(splitter, kDvdSplitterName);
    // The splitter creates its output pins once its input is connected, so the two pin searches
    // have to come after this call.
    ConnectFilters(source, splitter, 0, 0);

    FindOutputPinByMajorType(splitter, videoPinOut, MEDIATYPE_Video);
    FindOutputPinByMajorType(splitter, audioPinOut, MEDIATYPE_Audio);
    return true;
}

// A pin matches when one of its offered types has the major type. The result tells whether the
// pins could be enumerated, not whether one matched: without a match it is true and pinOut stays
// as it was.
bool nFilterGraph::FindOutputPinByMajorType(IBaseFilter* filter, iPin* pinOut, GUID majorType)
{
    if (!filter)
        return Fail(E_POINTER);
    bool handedOut = false;
    HRESULT hr = ForEachPin(filter, [&](IPin* raw) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (FAILED(raw->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
            return true;
        iPin pin;
        pin = raw;
        nArray<nMediaType> types;
        pin.GetMediaTypes(types);
        for (int i = 0; i < types.GetSize(); ++i) {
            if (types[i].majortype == majorType) {
                // With two matching pins the first one is kept; handedOut stops the second from
                // replacing it.
                if (pinOut && !handedOut) {
                    *pinOut = pin;  // the copy holds its own reference
                    handedOut = true;
                }
                break;
            }
        }
        return true;  // the other pins are still looked at
    });
    return SUCCEEDED(hr) ? true : Fail(hr);
}

}  // namespace DirectShow
