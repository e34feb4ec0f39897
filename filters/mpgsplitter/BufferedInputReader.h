// Byte and bit reader over the splitter's IAsyncReader input.
//
// Small reads near one position are served from a cache that is refilled
// with one synchronous read; reads larger than the cache bypass it. The
// reader copes with an input that is still growing (streaming) and notices,
// once, when such an input has become complete (OnInputComplete).
//
// On top of the bytes sits a 64-bit bit buffer: ReadBits takes bits most
// significant first, GetPosition counts a partly read byte as consumed.
#pragma once

#include <windows.h>
#include <strmif.h>

class BufferedInputReader {
public:
    // Cache size in bytes; requireRandomAccess refuses an input that is not
    // fully available. hr: S_OK, E_UNEXPECTED (no reader), E_FAIL (length
    // unknown, negative, or not random access when required), E_OUTOFMEMORY.
    BufferedInputReader(IAsyncReader* reader, HRESULT& hr, int cacheSize, bool requireRandomAccess);

    // Copies count bytes from the byte position and advances it. S_OK when
    // all were copied, S_FALSE when the input ended first (the bytes before
    // the end are copied and the position stands at the end), a reader
    // failure as it came.
    virtual HRESULT ReadBlock(BYTE* buffer, LONGLONG count);
    // Called once, from inside ReadBlock, when a growing input has become
    // complete (the random-access flag is already set).
    virtual void OnInputComplete();
    virtual ~BufferedInputReader();
    // Moves to position clamped to 0 .. GetLength() and empties the bit buffer.
    virtual void Seek(LONGLONG position);

    BufferedInputReader(const BufferedInputReader&) = delete;
    BufferedInputReader& operator=(const BufferedInputReader&) = delete;

    bool SetCacheSize(int size);
    // The input length; for a growing input the length available so far.
    LONGLONG GetLength();
    // Growing input: S_OK when count bytes lie ahead, else sleeps waitMs
    // and returns S_FALSE. Complete input (also a growing one that has
    // become complete): S_OK while a byte is left, else E_FAIL.
    HRESULT HasMoreData(LONGLONG count, DWORD waitMs);

    bool IsStreaming() const { return m_streaming; }
    bool IsRandomAccess() const { return m_randomAccess; }

    // --- bit level ---------------------------------------------------------
    // count 1..64 (more than 57 only when byte-aligned). 0 when the data
    // cannot be read; the position then does not advance.
    ULONGLONG ReadBits(int count, bool peek = false);
    void AlignToByte() { m_bitCount &= ~7; }
    // The byte position less the whole bytes still in the bit buffer.
    LONGLONG GetPosition() const { return m_bytePos - (m_bitCount >> 3); }
    // Reads length bytes from GetPosition() (the bit buffer is dropped).
    HRESULT ReadBytes(BYTE* buffer, LONGLONG length);
    // The length bytes from GetPosition() where they lie in the cache
    // (refilled from there when needed), valid until the next read; the bit
    // buffer is dropped and the position stays. Null when they are more
    // than the cache holds or cannot all be read.
    const BYTE* PeekBytes(LONGLONG length);
    // Skips count whole bytes from GetPosition().
    void SkipBytes(LONGLONG count) { Seek(GetPosition() + count); }
    // Exp-Golomb codes; reading stops at the end of the data.
    ULONGLONG ReadUnsignedExpGolomb();
    LONGLONG ReadSignedExpGolomb();
    // Byte-aligns, then looks for 00 00 01 xx within limit bytes; on success
    // code = xx and the reader stands behind it.
    bool NextStartCode(BYTE& code, LONGLONG limit);
    // True when at least `bits` bits can still be read.
    bool HasBits(LONGLONG bits);

    // The whole read state (byte position and bit buffer), so that a nested
    // scan can return to exactly where the interrupted read was.
    struct ReadState {
        LONGLONG bytePos;
        ULONGLONG bitBuffer;
        int bitCount;
    };
    ReadState SaveState() const { return {m_bytePos, m_bitBuffer, m_bitCount}; }
    void RestoreState(const ReadState& s);

protected:
    // Makes at least count bits available in the bit buffer; false at the
    // end of the data (the buffer keeps what it had).
    bool FillBits(int count);
    // Asks whether a growing input has become complete; the first time it
    // has, the input counts as random access and OnInputComplete runs.
    void CheckInputComplete();

    IAsyncReader* m_reader = nullptr;
    BYTE* m_cache = nullptr;
    LONGLONG m_cacheStart = 0;
    LONGLONG m_cacheFill = 0;
    LONGLONG m_cacheCapacity = 0;
    bool m_streaming = false;
    bool m_randomAccess = false;
    LONGLONG m_bytePos = 0;
    LONGLONG m_length = 0;
    ULONGLONG m_bitBuffer = 0;
    int m_bitCount = 0;
};
