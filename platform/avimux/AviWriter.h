// CAviWriter: one AVI file from DirectShow media types and their samples,
// written through libavformat's AVI muxer. Video of any VIDEOINFOHEADER
// kind (raw RGB, a VfW codec's fourcc, the MPEG-2 encoder's 'mpg2' picture
// per sample, DV) and WAVEFORMATEX audio (PCM, MP3, MPEG audio, AC-3...)
// are stored unchanged, one stream each; sync points become key-frame
// entries of the index; beyond the first gigabyte the file goes on in
// OpenDML RIFF-AVIX parts with their indx indexes. The bytes go to a file
// or to a sink that writes at positions (the headers are patched at the
// end, so the sink must take writes at earlier positions again).
//
//   CAviWriter avi;
//   int video = avi.AddStream(videoType), audio = avi.AddStream(pcmType);
//   avi.Open(L"C:\\out.avi");
//   avi.Write(video, data, length, true);
//   avi.Close();
#pragma once

#include <windows.h>

#include <strmif.h>
#include <vfwmsgs.h>

#include "AvFileOutput.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFormatContext;
struct AVIOContext;

// Where the file's bytes go: each call writes length bytes at position.
class IAviByteSink {
public:
    virtual HRESULT WriteAt(int64_t position, const BYTE* data, long length) = 0;

protected:
    ~IAviByteSink() = default;
};

class CAviWriter {
public:
    CAviWriter();
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Whether a media type can be stored as an AVI stream.
    static bool CanStore(const AM_MEDIA_TYPE& type);

    // Adds a stream before Open; its index, or -1 for a type CanStore refuses.
    int AddStream(const AM_MEDIA_TYPE& type);
    int StreamCount() const { return int(m_Streams.size()); }
    // Closes and forgets the streams, for another file.
    void Reset();
    // Chunks by their times (true) or in the order they are written (false,
    // the default); set before Open. preroll (100 ns) puts the audio that
    // much ahead of the video when interleaving.
    void SetInterleaved(bool byTime, REFERENCE_TIME preroll = 0);

    HRESULT Open(const std::wstring& path);
    HRESULT Open(IAviByteSink* sink);
    bool IsOpen() const { return m_pFormat != nullptr; }
    // The system's error of a file that refused a write (a full disk) as a
    // result; hr when the file gave none.
    HRESULT WriteFailure(HRESULT hr) const;

    // One sample of a stream: a video frame or a piece of audio.
    HRESULT Write(int stream, const BYTE* data, long length, bool keyFrame);
    // Writes what is held back, the index and the final headers; S_OK also
    // when nothing was open.
    HRESULT Close();
    // The frames (video, framed audio) or audio blocks written to a stream
    // so far.
    int64_t Written(int stream) const;

private:
    struct Stream {
        GUID major = {};
        GUID subtype = {};
        GUID formatType = {};
        std::vector<BYTE> format;  // the media type's format block
        DWORD bytesPerSecond = 0;  // audio
        int blockAlign = 1;        // audio
        int64_t units = 0;         // frames (video) or bytes (audio) so far
        int64_t lastPts = -1;
        bool intraOnly = false;  // raw or DV video: every frame a key frame
        // Audio of a fixed frame length (MPEG audio layers I/II, AC-3) is
        // cut into its frames, one chunk a frame, since the AVI's time
        // base is then a frame.
        AVCodecParserContext* parser = nullptr;
        AVCodecContext* parsing = nullptr;
        bool framed = false;
    };
    HRESULT Begin(const char* path);
    void Discard();
    HRESULT WritePacket(int stream, const BYTE* data, long length, bool keyFrame);
    HRESULT WriteFrames(int stream, const BYTE* data, long length);
    static int WritePacket(void* opaque, uint8_t* data, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::vector<Stream> m_Streams;
    bool m_bInterleaved = false;
    REFERENCE_TIME m_Preroll = 0;
    bool m_bFlipRgb = false;
    AVFormatContext* m_pFormat = nullptr;
    AVIOContext* m_pIo = nullptr;  // own I/O for a sink
    AvFileOutput m_File;           // the file of a path
    IAviByteSink* m_pSink = nullptr;
    int64_t m_Position = 0;
    int64_t m_Size = 0;
    HRESULT m_SinkError = S_OK;
};
