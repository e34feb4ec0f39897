// The sample intake between the pins and the file writer: one sample per
// stream stays pending until the next one tells its duration; with AV sync
// on, finished samples go through the interleaver, which holds the stream
// that runs ahead instead of making its delivering thread wait.
#pragma once

#include "Mp4OutputFile.h"
#include "Mp4Types.h"
#include "SampleBuffer.h"
#include "SampleInterleaver.h"

#include <CritSec.h>

#include <strmif.h>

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
    virtual bool SyncStopped() = 0;
    // The connection types (false while a pin is not connected).
    virtual bool VideoMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual bool AudioMediaType(AM_MEDIA_TYPE* mt) = 0;
};

class CMP4FileWriter {
public:
    static constexpr size_t kMaxName = 260;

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
    // Intake of one sample from a pin's Receive; never waits for the other stream.
    HRESULT ReceiveVideo(IMediaSample* sample);
    HRESULT ReceiveAudio(IMediaSample* sample);
    // A pin's end of stream: its last sample is finished (no duration of its
    // own) and the other stream is no longer held back by it.
    void EndOfVideo();
    void EndOfAudio();
    // Writes the pending samples and the index and closes the file. A file
    // whose writing failed is deleted. Returns the first write failure.
    HRESULT Finish();

    // The first failed write or seek of the current file, S_OK while all went well.
    HRESULT WriteError();
    // The kind chosen at Start.
    int Kind() const { return m_kind; }
    // Tracks of the current file (video first).
    int TrackCount();

private:
    HRESULT Receive(IMediaSample* sample, bool video);
    void EndOfStream(bool video);
    // The track of a stream, -1 when its pin got none.
    int TrackOf(bool video) const;
    // Whether both streams have tracks and AV sync is on and not stopped by a flush.
    bool Interleaving();
    // Hands a finished sample on: held by the interleaver, or written.
    void Finished(bool video, SampleBuffer* sample);

    Mp4MuxHost* m_host;
    CCritSec m_lock;
    wchar_t m_name[kMaxName + 1];
    char m_path[kMaxName];
    Mp4MuxState m_state;
    std::unique_ptr<Mp4OutputFile> m_file;
    FileFactory m_factory;
    SampleBuffer* m_pendingVideo = nullptr;
    SampleBuffer* m_pendingAudio = nullptr;
    SampleInterleaver m_interleaver;
    int m_videoTrack = -1;
    int m_audioTrack = -1;
    int m_kind = 0;
    bool m_started = false;
};
