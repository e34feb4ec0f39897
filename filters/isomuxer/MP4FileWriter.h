// The sample intake between the pins and the file writer: one sample per
// stream stays pending until the next one tells its duration, and with AV
// sync on the stream that runs ahead waits on its own delivering thread.
#pragma once

#include "Mp4OutputFile.h"
#include "Mp4Types.h"
#include "SampleBuffer.h"

#include <CritSec.h>

#include <strmif.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// What the writer asks of the filter that owns it.
class Mp4MuxHost {
public:
    virtual ~Mp4MuxHost() = default;
    virtual int OutputFormat() = 0;
    virtual int AVSync() = 0;
    virtual bool VideoConnected() = 0;
    virtual bool AudioConnected() = 0;
    virtual bool VideoAtEndOfStream() = 0;
    virtual bool AudioAtEndOfStream() = 0;
    virtual bool SyncStopped() = 0;
    // The connection types (false while a pin is not connected).
    virtual bool VideoMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual bool AudioMediaType(AM_MEDIA_TYPE* mt) = 0;
};

class CMP4FileWriter {
public:
    static constexpr size_t kMaxName = 260;
    // How far (µs) a stream may run ahead before it waits, the pause between
    // looks and the number of looks.
    static constexpr int64_t kSyncLead = 250000;
    static constexpr DWORD kSyncStepMs = 50;
    static constexpr int kSyncSteps = 100;

    using FileFactory = std::function<std::unique_ptr<Mp4OutputFile>()>;

    explicit CMP4FileWriter(Mp4MuxHost* host);
    ~CMP4FileWriter();

    // The caller has checked the length (at most kMaxName characters).
    void SetFileName(const wchar_t* name);
    const wchar_t* FileName() const { return m_name; }
    // Tests put their own file in place of the system's.
    void SetFileFactory(FileFactory factory) { m_factory = std::move(factory); }

    // Creates the file, builds the tracks from the connections and writes
    // the header. 0x8007007B for a name that does not convert, E_FAIL when
    // the file cannot be created.
    HRESULT Start();
    // Intake of one sample from a pin's Receive.
    HRESULT ReceiveVideo(IMediaSample* sample);
    HRESULT ReceiveAudio(IMediaSample* sample);
    // Writes the pending samples and the index and closes the file. A file
    // whose writing failed is deleted. Returns the first write failure.
    HRESULT Finish();

    // The first failed write or seek of the current file, S_OK while all went well.
    HRESULT WriteError();
    // The kind chosen at Start.
    int Kind() const { return m_kind; }
    // Tracks of the current file (video first).
    int TrackCount();
    int64_t LastVideoDts() const { return m_lastVideoDts.load(); }
    int64_t LastAudioDts() const { return m_lastAudioDts.load(); }

private:
    HRESULT Receive(IMediaSample* sample, bool video);
    // The track of a stream, -1 when its pin got none.
    int TrackOf(bool video) const;
    void WaitForAVSync(bool video);
    bool SyncEnds();

    Mp4MuxHost* m_host;
    CCritSec m_lock;
    wchar_t m_name[kMaxName + 1];
    char m_path[kMaxName];
    // Read by the other stream's sync wait: 64-bit values tear on 32-bit x86.
    std::atomic<int64_t> m_lastAudioDts{0};
    std::atomic<int64_t> m_lastVideoDts{0};
    Mp4MuxState m_state;
    std::unique_ptr<Mp4OutputFile> m_file;
    FileFactory m_factory;
    SampleBuffer* m_pendingVideo = nullptr;
    SampleBuffer* m_pendingAudio = nullptr;
    int m_videoTrack = -1;
    int m_audioTrack = -1;
    int m_kind = 0;
    bool m_started = false;
};
