// The RIFF AVI reader behind the AVI splitter: the header list's streams
// (their "strh" and "strf"), and one index of every stream's chunks in
// file order with their times and key-frame flags, taken from the OpenDML
// indexes ("indx" and its "ix##" chunks) where every stream has one, else
// from "idx1", else by walking the "movi" lists. It reads through an
// AviByteSource, so tests and the damage harness drive it on memory.
//
//   AviFile avi;
//   if (!avi.Open(source)) ... avi.Error() says why ...
//   size_t i = avi.FindStart(t);            // first chunk to read for time t
//   const AviFile::Chunk& c = avi.Chunks()[i];
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

class AviByteSource {
public:
    virtual ~AviByteSource() = default;
    virtual LONGLONG Length() = 0;
    // Copies length bytes from offset; false when they cannot all be had.
    virtual bool Read(LONGLONG offset, void* buffer, LONG length) = 0;
};

class AviFile {
public:
    struct Stream {
        DWORD type = 0;     // 'vids', 'auds', ...
        DWORD handler = 0;  // the strh codec FOURCC
        DWORD scale = 0;
        DWORD rate = 0;
        DWORD start = 0;
        DWORD length = 0;
        DWORD suggestedBuffer = 0;
        DWORD sampleSize = 0;
        std::vector<BYTE> format;  // the "strf" chunk
        bool playable = false;     // a type the splitter can offer
        // Uncompressed rows stored top down, which the splitter hands on
        // bottom up (as the other filters of the graph expect): the size
        // of one row, 0 when nothing is turned.
        DWORD flipStride = 0;
        DWORD largestChunk = 0;  // of its chunks in the index
    };
    struct Chunk {
        LONGLONG offset = 0;  // of the data, behind the chunk header
        DWORD size = 0;
        WORD stream = 0;
        bool key = false;
        size_t number = 0;         // among its stream's chunks
        REFERENCE_TIME start = 0;  // 100 ns, from the stream's start
        REFERENCE_TIME stop = 0;
    };

    // Reads the headers and the index; false with the reason in Error().
    bool Open(AviByteSource& source);
    const std::string& Error() const { return m_error; }

    const std::vector<Stream>& Streams() const { return m_streams; }
    const std::vector<Chunk>& Chunks() const { return m_chunks; }
    // The length of the longest stream (100 ns).
    REFERENCE_TIME Duration() const { return m_duration; }
    // The media type a playable stream is offered with; false otherwise.
    // The caller frees it with FreeMediaType.
    bool MediaType(size_t stream, AM_MEDIA_TYPE& mt) const;

    // Turns a top-down picture of the stream bottom up in place (see
    // Stream::flipStride); other data is left as it is.
    void FlipRows(size_t stream, BYTE* data, DWORD size) const;

    // Where reading for time t begins: the video from the key frame at or
    // before t, the other streams from their chunk holding t. first[s] is
    // then stream s's first chunk number to deliver; the result the index
    // of the first chunk in file order to read.
    size_t FindStart(REFERENCE_TIME t, std::vector<size_t>& first) const;

private:
    bool Fail(const char* reason);
    bool ReadHeaderList(AviByteSource& source, LONGLONG from, LONGLONG end);
    bool ReadStreamList(AviByteSource& source, LONGLONG from, LONGLONG end);
    bool ReadOpenDmlIndexes(AviByteSource& source);
    bool ReadStandardIndex(AviByteSource& source, LONGLONG offset, DWORD size, WORD stream);
    bool ReadIdx1(AviByteSource& source);
    void WalkMovie(AviByteSource& source, LONGLONG from, LONGLONG end, int depth);
    // Adds a chunk after checking it lies inside the file.
    void AddChunk(WORD stream, LONGLONG offset, DWORD size, bool key);
    void TimeChunks();

    std::string m_error;
    std::vector<Stream> m_streams;
    std::vector<std::vector<BYTE>> m_superIndexes;  // "indx" per stream, maybe empty
    std::vector<Chunk> m_chunks;
    std::vector<std::pair<LONGLONG, LONGLONG>> m_movies;  // "movi" lists: the 'movi' tag .. end
    LONGLONG m_idx1Offset = -1;
    DWORD m_idx1Size = 0;
    LONGLONG m_length = 0;
    REFERENCE_TIME m_duration = 0;
    DWORD m_microSecPerFrame = 0;
};
