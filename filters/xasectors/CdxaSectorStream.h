// A CD-XA (RIFF "CDXA", a Video CD ".dat") file as a plain byte stream: the
// 2324-byte payload areas of its 2352-byte raw sectors back to back, from
// the sector where the payload probe found the container's start. Sectors
// whose error-detection code fails are read again; one sector is cached.
#pragma once

#include <AsyncIo.h>
#include <CritSec.h>

#include <cstdint>
#include <functional>
#include <vector>

class CdxaSectorStream : public CAsyncStream {
public:
    static constexpr int kHeaderSize = 44;
    static constexpr int kRawSector = 2352;
    static constexpr int kPayload = 2324;
    static constexpr int kPayloadOffset = 24;
    static constexpr int kEdcOffset = 2348;
    static constexpr LONGLONG kMaxSectors = 924046;  // the payload stays below 2^31
    static constexpr int kReadTries = 3;
    static constexpr int kProbeSectors = 1000;

    // Reads `count` bytes at `offset` of the file into `buffer`: false when
    // the read fails; *got is what arrived.
    using FileReadFn = std::function<bool(LONGLONG offset, BYTE* buffer, DWORD count, DWORD* got)>;

    CdxaSectorStream();
    ~CdxaSectorStream() override;
    CdxaSectorStream(const CdxaSectorStream&) = delete;
    CdxaSectorStream& operator=(const CdxaSectorStream&) = delete;

    // True for a CD-XA file whose payload the probe recognises; otherwise
    // the stream is closed with size 0.
    bool Open(LPCWSTR fileName);
    // The same over bytes in memory (the caller keeps them alive).
    bool OpenMemory(const BYTE* data, size_t size);
    void Close();

    HRESULT SetPointer(LONGLONG position) override;
    // S_OK when every byte came, S_FALSE at the payload's end or when a
    // sector could not be read from the file (the read stops before it).
    HRESULT Read(PBYTE buffer, DWORD count, BOOL aligned, LPDWORD read) override;
    LONGLONG Size(LONGLONG* available = nullptr) override;
    DWORD Alignment() override { return 1; }
    void Lock() override { lock_.Lock(); }
    void Unlock() override { lock_.Unlock(); }

    // Finds the container at the start of one of the first 1000 sector
    // payloads, else by the check bytes registered with DirectShow.
    bool ProbePayload();

    const GUID& Subtype() const { return subtype_; }
    int StartSector() const { return startSector_; }
    LONGLONG Position() const { return position_; }
    // For tests: where sector bytes come from from now on, and how many
    // sector reads went to the file so far.
    void SetFileReader(FileReadFn reader) { reader_ = std::move(reader); }
    int FileReads() const { return fileReads_; }

private:
    bool OpenWith(LONGLONG fileSize);
    // Loads sector s into the buffer: false when the file read failed.
    bool LoadSector(int sector);
    bool MatchRegisteredPatterns();
    bool MatchValue(const char* text);

    CCritSec lock_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    FileReadFn reader_;
    LONGLONG position_ = 0;
    LONGLONG size_ = 0;
    int startSector_ = 0;
    int cachedSector_ = -1;
    BYTE sector_[kRawSector];
    GUID subtype_;
    int fileReads_ = 0;
};

// A little-endian 32-bit field of the file (RIFF sizes, the EDC).
inline std::uint32_t ReadLE32(const BYTE* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Hexadecimal byte text as DirectShow's check-byte values write it: blanks
// at either end removed, pairs of digits to bytes; the first character that
// is no digit ends the parse (the bytes after it stay 0). The array has
// half the text's length.
std::vector<BYTE> ParseHexBytes(const char* text);
// The GUID a brace-form key name gives (GUID_NULL when it is none).
GUID GuidFromKeyName(const char* name);
