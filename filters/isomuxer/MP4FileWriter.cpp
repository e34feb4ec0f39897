#include "MP4FileWriter.h"

#include "Mp4MediaType.h"
#include "Mp4Writer.h"

#include <imp4mux.h>

#include <DebugTrace.h>
#include <MediaType.h>

#include <cstring>

namespace {

int KindFromPath(const char* path)
{
    // Plain substring search over the whole path, with exactly these cases.
    for (const char* s : {".3gp", ".3GP", ".3gpp", ".3GPP"})
        if (std::strstr(path, s))
            return MP4_FORMAT_3GP;
    if (std::strstr(path, ".mov") || std::strstr(path, ".MOV"))
        return MP4_FORMAT_MOV;
    return MP4_FORMAT_MP4;
}

}  // namespace

namespace {

// The interleaver's numbers of the streams.
constexpr int kVideo = 0;
constexpr int kAudio = 1;

int StreamOf(bool video)
{
    return video ? kVideo : kAudio;
}

}  // namespace

CMP4FileWriter::CMP4FileWriter(Mp4MuxHost* host)
    : m_host(host), m_interleaver([this](int stream, SampleBuffer* sample) {
          Mp4WriteSample(&m_state, TrackOf(stream == kVideo), sample);
      })
{
    m_name[0] = 0;
    m_path[0] = 0;
    m_factory = [] { return std::make_unique<Mp4OutputFile>(); };
}

CMP4FileWriter::~CMP4FileWriter()
{
    delete m_pendingVideo;
    delete m_pendingAudio;
}

void CMP4FileWriter::SetFileName(const wchar_t* name)
{
    CAutoLock lock(&m_lock);
    wcsncpy(m_name, name, kMaxName);
    m_name[kMaxName] = 0;
}

HRESULT CMP4FileWriter::Start()
{
    CAutoLock lock(&m_lock);
    if (!WideCharToMultiByte(CP_ACP, 0, m_name, -1, m_path, int(sizeof m_path), nullptr, nullptr)) {
        m_path[0] = 0;
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    }
    m_file = m_factory();
    if (!m_file || FAILED(m_file->Create(m_path))) {
        m_file.reset();
        return E_FAIL;
    }
    m_kind = m_host->OutputFormat();
    if (m_kind < MP4_FORMAT_MOV || m_kind > MP4_FORMAT_PSP)
        m_kind = KindFromPath(m_path);

    m_state.Reset();
    m_state.file = m_file.get();
    m_videoTrack = m_audioTrack = -1;
    CMediaType mt;
    TrackFormat format;
    if (m_host->VideoConnected() && m_host->VideoMediaType(&mt) && FillTrackFormat(&format, &mt) &&
        Mp4AddTrack(&m_state, format) == S_OK)
        m_videoTrack = int(m_state.tracks.size()) - 1;
    mt.ResetFormatBuffer();
    if (m_host->AudioConnected() && m_host->AudioMediaType(&mt) && FillTrackFormat(&format, &mt) &&
        Mp4AddTrack(&m_state, format) == S_OK)
        m_audioTrack = int(m_state.tracks.size()) - 1;
    Mp4WriteHeader(&m_state, m_kind);

    m_interleaver.Reset();
    m_interleaver.SetOpen(kVideo, m_videoTrack >= 0);
    m_interleaver.SetOpen(kAudio, m_audioTrack >= 0);
    delete m_pendingVideo;
    delete m_pendingAudio;
    m_pendingVideo = m_pendingAudio = nullptr;
    m_started = true;
    return S_OK;
}

int CMP4FileWriter::TrackOf(bool video) const
{
    return video ? m_videoTrack : m_audioTrack;
}

HRESULT CMP4FileWriter::ReceiveVideo(IMediaSample* sample)
{
    return Receive(sample, true);
}

HRESULT CMP4FileWriter::ReceiveAudio(IMediaSample* sample)
{
    return Receive(sample, false);
}

HRESULT CMP4FileWriter::Receive(IMediaSample* sample, bool video)
{
    CAutoLock lock(&m_lock);
    if (!sample)
        return E_UNEXPECTED;
    if (!m_started)
        return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop)))
        start = 0;
    const long length = sample->GetActualDataLength();
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int track = TrackOf(video);
    // A pin without a track drops its samples: they belong to no track
    // of the file and must not reach the other stream's.
    SampleBuffer* b = (track >= 0 && length >= 0 && data) ? SampleBuffer::Create(size_t(length)) : nullptr;
    if (!b)
        return S_OK;
    b->dts = b->pts = start / 10;
    b->flags = sample->IsSyncPoint() == S_OK ? SampleBuffer::kKeyFrame : 0;
    std::memcpy(b->Data(), data, size_t(length));
    SampleBuffer*& pending = video ? m_pendingVideo : m_pendingAudio;
    SampleBuffer* finished = nullptr;
    if (!pending) {
        pending = b;
    } else if (b->dts <= 0) {
        // Stamped at 0 again: the same frame in pieces.
        if (!pending->Append(b->Data(), b->Length()))
            DbgLog((LOG_ERROR, 1, "sample piece dropped: out of memory"));
        delete b;
    } else {
        pending->duration = b->dts - pending->dts;
        finished = pending;
        pending = b;
    }
    // Samples after an end of stream (a flush cleared it) open the stream
    // again; where it goes on tells the other stream how far it may run.
    m_interleaver.SetOpen(StreamOf(video), true);
    m_interleaver.SetNext(StreamOf(video), pending->dts);
    if (finished)
        Finished(video, finished);
    return S_OK;
}

bool CMP4FileWriter::Interleaving()
{
    return m_videoTrack >= 0 && m_audioTrack >= 0 && m_host->AVSync() > 0 && !m_host->SyncStopped();
}

void CMP4FileWriter::Finished(bool video, SampleBuffer* sample)
{
    if (Interleaving()) {
        m_interleaver.Add(StreamOf(video), sample);
        return;
    }
    // Without AV sync (or after a flush) samples go out as they come, after
    // whatever was held.
    m_interleaver.Flush();
    Mp4WriteSample(&m_state, TrackOf(video), sample);
}

void CMP4FileWriter::EndOfVideo()
{
    EndOfStream(true);
}

void CMP4FileWriter::EndOfAudio()
{
    EndOfStream(false);
}

void CMP4FileWriter::EndOfStream(bool video)
{
    CAutoLock lock(&m_lock);
    if (!m_started)
        return;
    SampleBuffer*& pending = video ? m_pendingVideo : m_pendingAudio;
    m_interleaver.ClearNext(StreamOf(video));
    if (pending) {
        // The last sample: the file writer gives it a duration of its own.
        pending->duration = 0;
        SampleBuffer* last = pending;
        pending = nullptr;
        Finished(video, last);
    }
    m_interleaver.SetOpen(StreamOf(video), false);
}

HRESULT CMP4FileWriter::Finish()
{
    CAutoLock lock(&m_lock);
    if (!m_started)
        return S_OK;
    m_started = false;
    // The last samples have no duration of their own; everything held goes
    // out in time order.
    for (bool video : {true, false}) {
        SampleBuffer*& pending = video ? m_pendingVideo : m_pendingAudio;
        if (pending) {
            pending->duration = 0;
            m_interleaver.Add(StreamOf(video), pending);
            pending = nullptr;
        }
    }
    m_interleaver.Flush();
    m_interleaver.Reset();
    Mp4WriteTrailer(&m_state);
    const HRESULT hr = m_state.error;
    if (m_file)
        m_file->Close();
    m_file.reset();
    m_state.file = nullptr;
    if (FAILED(hr)) {
        // An incomplete file is worse than none: its index points at bytes
        // that never reached the disk.
        DbgLog((LOG_ERROR, 1, "writing %s failed (0x%08lx): file deleted", m_path, hr));
        DeleteFileA(m_path);
    }
    return hr;
}

HRESULT CMP4FileWriter::WriteError()
{
    CAutoLock lock(&m_lock);
    return m_state.error;
}

int CMP4FileWriter::TrackCount()
{
    CAutoLock lock(&m_lock);
    return int(m_state.tracks.size());
}
