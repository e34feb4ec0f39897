/*
 * Turns one file into a source filter with up to two output pins. Load first has ReadMediaStreams
 * open the file briefly to learn the streams' shape and the length. PlanStream then builds, for
 * each usable stream, a plan with a single clip over the whole file and a reader of its own. The
 * pins come last, and each is given a pointer to a plan that m_plans owns.
 */
#include "MediaFileReader.h"

#include <SourceFile.h>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A picture size the decoders and the program's resizers take.
const int kMaxPictureSide = 8192;
// Frame rates outside this range are a damaged header, not a stream.
const double kMinFps = 1.0, kMaxFps = 240.0;

// The average rate is tried first, then r_frame_rate, and 25 is the fallback. An average of
// 30000/1001 gives about 29.97; an average of 0/0 with an r_frame_rate of 1000/1 fails both tests
// and gives 25.
double StreamFps(const AVStream* st)
{
    for (AVRational r : {st->avg_frame_rate, st->r_frame_rate})
        if (r.num > 0 && r.den > 0) {
            const double fps = av_q2d(r);
            if (fps >= kMinFps && fps <= kMaxFps)
                return fps;
        }
    return 25.0;
}

}  // namespace

// Fields of streams are set only for what is found and are not reset here, so the caller passes a
// fresh struct.
bool ReadMediaStreams(const std::wstring& file, MediaStreams& streams, std::string& error)
{
    AVFormatContext* format = nullptr;
    bool ok = OpenSourceFile(file, &format, error);
    if (ok) {
        const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (v >= 0) {
            const AVStream* st = format->streams[v];
            const AVCodecParameters* par = st->codecpar;
            // A picture size out of range drops the video alone; the file can still be used for
            // its audio.
            if (par->width > 0 && par->height > 0 && par->width <= kMaxPictureSide && par->height <= kMaxPictureSide) {
                streams.video = true;
                streams.width = par->width;
                streams.height = par->height;
                streams.fps = StreamFps(st);
            }
        }
        const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (a >= 0) {
            const AVCodecParameters* par = format->streams[a]->codecpar;
            if (par->sample_rate > 0 && par->sample_rate <= 192000 && par->ch_layout.nb_channels > 0) {
                streams.audio = true;
                streams.rate = par->sample_rate;
                // Sources with more than two channels are announced as stereo, so six channels
                // become 2.
                streams.channels = std::min(par->ch_layout.nb_channels, 2);
            }
        }
        // The container's length is in microseconds and is turned into 100 ns units: 2,500,000
        // becomes 25,000,000. An unknown length is a negative value in libavformat, so duration
        // stays 0 and the file is refused below with "no length".
        if (format->duration > 0)
            streams.duration = av_rescale(format->duration, 10000000, AV_TIME_BASE);
        if (!streams.video && !streams.audio) {
            error = "no video or audio stream";
            ok = false;
        } else if (streams.duration <= 0) {
            error = "no length";
            ok = false;
        }
    }
    // Success and failure both come through here, so the probe's context does not outlive the
    // call.
    avformat_close_input(&format);
    return ok;
}

CMediaFileReader::CMediaFileReader(const char* name, LPUNKNOWN outer, const CLSID& clsid, const GUID& fileSubtype,
                                   HRESULT* phr)
    : CSource(name, outer, clsid, phr), m_name(name), m_fileSubtype(fileSubtype)
{}

STDMETHODIMP CMediaFileReader::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// Stores the plan in its slot (0 video, 1 audio) only after the reader has opened. On failure the
// slot stays null, which is what Load tests.
bool CMediaFileReader::PlanStream(bool video, const MediaStreams& streams, std::string& error)
{
    auto plan = std::make_unique<GroupPlan>();
    plan->video = video;
    plan->duration = streams.duration;
    if (video)
        plan->fps = streams.fps;
    // The group defaults, then the streams' own shape.
    CompleteGroupType(*plan);
    CMediaType& mt = plan->type;
    mt.SetType(video ? &MEDIATYPE_Video : &MEDIATYPE_Audio);
    if (video) {
        // The cast relies on the first CompleteGroupType call having set up a format block of the
        // matching kind.
        BITMAPINFOHEADER& bmi = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        bmi.biWidth = streams.width;
        // A positive height means bottom-up rows in a BITMAPINFOHEADER.
        bmi.biHeight = streams.height;
    } else {
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
        wf->nChannels = static_cast<WORD>(streams.channels);
        wf->nSamplesPerSec = static_cast<DWORD>(streams.rate);
        // Two bytes per 16-bit sample: stereo at 44100 Hz gives a block of 4 bytes and 176400
        // bytes per second.
        wf->nBlockAlign = static_cast<WORD>(2 * streams.channels);
        wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
    }
    // Run again because the size or wave format has changed since the first pass worked on the
    // defaults.
    CompleteGroupType(*plan);

    ClipPlan clip;
    // Timeline and media times are the same here: the clip starts at 0 and plays the file at its
    // own speed to its end.
    clip.start = clip.mediaStart = 0;
    clip.stop = clip.mediaStop = streams.duration;
    clip.file = m_file;
    clip.reader = std::make_unique<ClipReader>();
    if (!clip.reader->Open(m_file, video ? ClipReader::Video : ClipReader::Audio)) {
        error = clip.reader->Error();
        return false;
    }
    plan->tracks.emplace_back();
    plan->tracks.back().push_back(std::move(clip));
    m_plans[video ? 0 : 1] = std::move(plan);
    return true;
}

STDMETHODIMP CMediaFileReader::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(pStateLock());
    // Pins exist only once a load has got as far as creating them, so a load refused before that
    // point can be tried again.
    if (GetPinCount() > 0)
        return E_UNEXPECTED;  // one file per instance, as the graphs use it
    // Asked first so that a missing or unreachable file returns its Windows error instead of
    // VFW_E_INVALID_FILE_FORMAT.
    if (GetFileAttributesW(fileName) == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(GetLastError());
    m_file = fileName;
    MediaStreams streams;
    std::string error;
    if (!ReadMediaStreams(m_file, streams, error)) {
        DbgLog((LOG_ERROR, 1, "%s: %s", m_name, error.c_str()));
        return VFW_E_INVALID_FILE_FORMAT;
    }
    // A stream whose decoder does not open is left out; the file needs one.
    if (streams.video && !PlanStream(true, streams, error))
        DbgLog((LOG_ERROR, 1, "%s: video %s", m_name, error.c_str()));
    if (streams.audio && !PlanStream(false, streams, error))
        DbgLog((LOG_ERROR, 1, "%s: audio %s", m_name, error.c_str()));
    // One planned stream is enough; a file whose audio alone opens gets just the audio pin.
    if (!m_plans[0] && !m_plans[1])
        return VFW_E_INVALID_FILE_FORMAT;
    HRESULT hr = S_OK;
    // The filter owns its pins (CSource deletes them).
    if (m_plans[0])
        new TimelinePin(this, m_plans[0].get(), &hr, L"Raw Video 0");
    // hr is shared by both pins, so a failed video pin keeps the audio pin from overwriting the
    // error.
    if (m_plans[1] && SUCCEEDED(hr))
        new TimelinePin(this, m_plans[1].get(), &hr, L"Raw Audio 1");
    return hr;
}

STDMETHODIMP CMediaFileReader::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt)
{
    if (!fileName)
        return E_POINTER;
    *fileName = nullptr;
    CAutoLock lock(pStateLock());
    if (m_file.empty())
        return E_FAIL;
    // Counts bytes, not characters, and includes the terminating null that c_str() supplies to the
    // copy below.
    const size_t bytes = (m_file.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    // The string belongs to the caller, who releases it with CoTaskMemFree.
    if (!*fileName)
        return E_OUTOFMEMORY;
    CopyMemory(*fileName, m_file.c_str(), bytes);
    if (pmt) {
        // Zeroing leaves the format block null with length 0, so the caller has nothing to free
        // inside the media type.
        ZeroMemory(pmt, sizeof *pmt);
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = m_fileSubtype;
    }
    return S_OK;
}
