/*
 * Checks the RIFF header of a file or memory block and turns payload positions into sector loads.
 * Open and OpenMemory differ in the reader_ they install; both end in OpenWith, which sets the
 * size and then runs ProbePayload through the ordinary Read path. Read maps position_ to a sector
 * counted from startSector_ and copies out of sector_, which LoadSector refills when cachedSector_
 * names another sector.
 */
#include "CdxaSectorStream.h"

#include "CdEdc.h"

#include <cstring>
#include <vector>

CdxaSectorStream::CdxaSectorStream() : subtype_(GUID_NULL)
{
    std::memset(sector_, 0, sizeof sector_);
}

CdxaSectorStream::~CdxaSectorStream()
{
    Close();
}

void CdxaSectorStream::Close()
{
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    // The reader may hold the handle just closed, so it goes too; cachedSector_ = -1 below keeps
    // Read from serving bytes of the old file.
    reader_ = nullptr;
    size_ = 0;
    position_ = 0;
    cachedSector_ = -1;
}

bool CdxaSectorStream::Open(LPCWSTR fileName)
{
    Close();
    if (!fileName)
        return false;
    // The length -1 makes the count include the terminating zero, so the converted name is ready
    // for CreateFileA.
    const int n = WideCharToMultiByte(CP_ACP, 0, fileName, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    std::vector<char> name(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, fileName, -1, name.data(), n, nullptr, nullptr);
    file_ = CreateFileA(name.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_READONLY, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file_, &size)) {
        Close();
        return false;
    }
    HANDLE h = file_;
    reader_ = [h](LONGLONG offset, BYTE* buffer, DWORD count, DWORD* got) {
        *got = 0;
        // Seeking before each read keeps LoadSector independent of where the last read ended.
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && ReadFile(h, buffer, count, got, nullptr);
    };
    return OpenWith(size.QuadPart);
}

bool CdxaSectorStream::OpenMemory(const BYTE* data, size_t size)
{
    Close();
    reader_ = [data, size](LONGLONG offset, BYTE* buffer, DWORD count, DWORD* got) {
        *got = 0;
        if (offset < 0 || size_t(offset) > size)
            return false;
        const size_t left = size - size_t(offset);
        *got = DWORD(count < left ? count : left);
        std::memcpy(buffer, data + offset, *got);
        return true;
    };
    return OpenWith(LONGLONG(size));
}

bool CdxaSectorStream::OpenWith(LONGLONG fileSize)
{
    BYTE header[kHeaderSize];
    DWORD got = 0;
    // The RIFF size leaves out its own first 8 bytes, so with a 44-byte header it must be the data
    // size at offset 40 plus 36. The sum is taken in 64 bits and cannot wrap.
    if (!reader_(0, header, kHeaderSize, &got) || got != kHeaderSize || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "CDXA", 4) != 0 || ReadLE32(header + 4) != std::uint64_t(ReadLE32(header + 40)) + 36) {
        Close();
        return false;
    }
    // The division drops a partial last sector: 5000 bytes give (5000 - 44) / 2352 = 2 sectors,
    // 4648 payload bytes.
    const LONGLONG sectors = (fileSize - kHeaderSize) / kRawSector;
    if (sectors > kMaxSectors) {
        Close();
        return false;
    }
    size_ = sectors * kPayload;
    // ProbePayload reads through Read, so the size, start sector and position must be set before
    // it runs; it moves the position, hence the second reset.
    startSector_ = 0;
    cachedSector_ = -1;
    position_ = 0;
    const bool found = ProbePayload();
    position_ = 0;
    if (!found) {
        Close();
        return false;
    }
    cachedSector_ = -1;
    return true;
}

// A position at or past the end is refused and the old one kept. S_FALSE passes SUCCEEDED, so
// callers must compare with S_OK. No lock is taken here: a seek and its Read form one step only
// under Lock.
HRESULT CdxaSectorStream::SetPointer(LONGLONG position)
{
    if (position < 0 || position >= size_)
        return S_FALSE;
    position_ = position;
    return S_OK;
}

LONGLONG CdxaSectorStream::Size(LONGLONG* available)
{
    if (available)
        *available = size_;
    return size_;
}

bool CdxaSectorStream::LoadSector(int sector)
{
    const LONGLONG at = kHeaderSize + LONGLONG(sector) * kRawSector;
    // Only a failed check is retried; a failed or short read gives up at once. After the third
    // failed check the bytes last read are kept and served, so a damaged sector does not end the
    // stream.
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        std::memset(sector_, 0, sizeof sector_);
        DWORD got = 0;
        ++fileReads_;
        if (!reader_ || !reader_(at, sector_, kRawSector, &got) || got != kRawSector) {
            // Zeros are no payload: the sector stays unread.
            cachedSector_ = -1;
            return false;
        }
        // A stored code of 0 means the sector carries none (usual for Form 2).
        if (ReadLE32(sector_ + kEdcOffset) == 0 || ComputeCdEdc(sector_, kRawSector, 16) == 0)
            break;
    }
    cachedSector_ = sector;
    return true;
}

HRESULT CdxaSectorStream::Read(PBYTE buffer, DWORD count, BOOL, LPDWORD read)
{
    CAutoLock lock(&lock_);
    LONGLONG q = position_;
    LONGLONG n = count;
    DWORD done = 0;
    while (q >= 0 && q < size_ && n > 0) {
        // Ten bytes from position 2320 with startSector_ 0 take 4 from sector 0 at offset 2320,
        // then 6 from the start of sector 1.
        const int s = startSector_ + int(q / kPayload);
        const int o = int(q % kPayload);
        if (s != cachedSector_ && !LoadSector(s))
            break;
        LONGLONG m = n;
        if (m > kPayload - o)
            m = kPayload - o;
        // The size need not be a multiple of the payload, since the probe may cut it to a length
        // the container states.
        if (m > size_ - q)
            m = size_ - q;
        std::memcpy(buffer + done, sector_ + kPayloadOffset + o, size_t(m));
        q += m;
        n -= m;
        done += DWORD(m);
    }
    if (read)
        *read = done;
    position_ += done;
    return n > 0 ? S_FALSE : S_OK;
}
