/*
 * Turns the byte stream of an IAsyncReader into bytes, bits and Exp-Golomb codes. Bit reads go
 * through FillBits, which takes bytes from the cache or from ReadBlock, and ReadBlock calls the
 * reader. The byte position and the bit buffer belong together: bytes in the buffer are already
 * counted in m_bytePos, so ReadBytes and PeekBytes first seek back to GetPosition(). A growing
 * input is asked for its state before reads until total and available lengths agree, after which
 * it counts as random access.
 */
#include "BufferedInputReader.h"

#include "mpegcore/StartCodes.h"

#include <climits>
#include <cstdlib>
#include <cstring>

BufferedInputReader::BufferedInputReader(IAsyncReader* reader, HRESULT& hr, int cacheSize, bool requireRandomAccess)
    : m_reader(reader)
{
    // The reference is taken before the failure exits, and the destructor releases it even when hr
    // reports a failure.
    if (m_reader)
        m_reader->AddRef();
    if (!m_reader) {
        hr = E_UNEXPECTED;
        return;
    }
    LONGLONG total = 0, available = 0;
    const HRESULT lengthResult = m_reader->Length(&total, &available);
    m_streaming = total == 0 && available > 0;
    m_randomAccess = total > 0 && total == available;
    m_length = total;
    if (FAILED(lengthResult) || (requireRandomAccess && !m_randomAccess) || total < 0) {
        hr = E_FAIL;
        return;
    }
    hr = SetCacheSize(cacheSize) ? S_OK : E_OUTOFMEMORY;
}

BufferedInputReader::~BufferedInputReader()
{
    std::free(m_cache);
    if (m_reader)
        m_reader->Release();
}

void BufferedInputReader::OnInputComplete() {}

bool BufferedInputReader::SetCacheSize(int size)
{
    // Any cached bytes are dropped with the old block, and a size of zero or less leaves no cache;
    // ReadBlock then reads straight from the reader, while PeekBytes returns null.
    std::free(m_cache);
    m_cache = nullptr;
    m_cacheCapacity = 0;
    m_cacheFill = 0;
    if (size <= 0)
        return false;
    m_cache = static_cast<BYTE*>(std::malloc(static_cast<size_t>(size)));
    if (!m_cache)
        return false;
    m_cacheCapacity = size;
    return true;
}

LONGLONG BufferedInputReader::GetLength()
{
    if (m_streaming && m_reader) {
        LONGLONG total = 0, available = 0;
        if (SUCCEEDED(m_reader->Length(&total, &available)) && available >= 0)
            m_length = available;
    }
    return m_length;
}

void BufferedInputReader::Seek(LONGLONG position)
{
    const LONGLONG length = GetLength();
    if (position > length)
        position = length;
    if (position < 0)
        position = 0;
    m_bytePos = position;
    m_bitCount = 0;
}

void BufferedInputReader::RestoreState(const ReadState& s)
{
    Seek(s.bytePos);
    // The bits fit only the exact saved position; if Seek clamped it, the buffer stays empty.
    if (m_bytePos == s.bytePos) {
        m_bitBuffer = s.bitBuffer;
        m_bitCount = s.bitCount;
    }
}

HRESULT BufferedInputReader::HasMoreData(LONGLONG count, DWORD waitMs)
{
    // A growing input that has become complete grows no more: its last
    // bytes are there to be read, and its end is the end.
    if (m_streaming && !m_randomAccess)
        CheckInputComplete();
    const LONGLONG available = GetLength() - GetPosition();
    if (!m_streaming || m_randomAccess)
        return available >= 1 ? S_OK : E_FAIL;
    if (available < count) {
        if (waitMs > 0)
            Sleep(waitMs);
        return S_FALSE;
    }
    return S_OK;
}

void BufferedInputReader::CheckInputComplete()
{
    if (!m_reader)
        return;
    // The start values differ, so a Length call that leaves them untouched is not taken for a
    // complete input.
    LONGLONG total = 0, available = -1;
    m_reader->Length(&total, &available);
    if (total == available) {
        m_randomAccess = true;
        OnInputComplete();
    }
}

HRESULT BufferedInputReader::ReadBlock(BYTE* buffer, LONGLONG count)
{
    if (!m_reader)
        return E_NOINTERFACE;
    if (count < 0 || (count > 0 && !buffer))
        return E_INVALIDARG;

    if (!m_randomAccess)
        CheckInputComplete();

    if (m_cacheCapacity <= 0 || !m_cache) {
        if (count > LONG_MAX)
            return E_INVALIDARG;
        const HRESULT hr = m_reader->SyncRead(m_bytePos, static_cast<LONG>(count), buffer);
        m_bytePos += count;
        return hr;
    }

    // The part that the cache already holds.
    if (m_cacheFill > 0 && m_bytePos >= m_cacheStart && m_bytePos < m_cacheStart + m_cacheFill) {
        // With the cache at 1000 holding 4096 bytes and the position at 5000, 96 bytes are taken
        // here.
        LONGLONG take = m_cacheFill - (m_bytePos - m_cacheStart);
        if (take > count)
            take = count;
        std::memcpy(buffer, m_cache + (m_bytePos - m_cacheStart), static_cast<size_t>(take));
        buffer += take;
        m_bytePos += take;
        count -= take;
    }

    // Whole cache-sized chunks go straight into the caller's buffer.
    while (count > m_cacheCapacity) {
        // With a capacity of 4096, a count of 10000 makes two direct reads and leaves 1808 bytes
        // for the cache.
        const HRESULT hr = m_reader->SyncRead(m_bytePos, static_cast<LONG>(m_cacheCapacity), buffer);
        if (hr != S_OK)
            return hr;
        buffer += m_cacheCapacity;
        m_bytePos += m_cacheCapacity;
        count -= m_cacheCapacity;
    }

    // The rest through the cache, refilled up to the end of the input.
    while (count > 0) {
        // chunk is what the cache loads and take is what the caller gets, so bytes past the
        // request wait for later reads.
        LONGLONG chunk = GetLength() - m_bytePos;
        if (chunk > m_cacheCapacity)
            chunk = m_cacheCapacity;
        const LONGLONG take = count < chunk ? count : chunk;
        if (take <= 0)
            return S_FALSE;
        const HRESULT hr = m_reader->SyncRead(m_bytePos, static_cast<LONG>(chunk), m_cache);
        if (hr != S_OK) {
            // A failed read may have overwritten part of the cache, so its old range no longer
            // holds.
            m_cacheFill = 0;
            return hr;
        }
        m_cacheStart = m_bytePos;
        m_cacheFill = chunk;
        std::memcpy(buffer, m_cache, static_cast<size_t>(take));
        buffer += take;
        m_bytePos += take;
        count -= take;
    }
    return S_OK;
}

bool BufferedInputReader::FillBits(int count)
{
    while (m_bitCount < count) {
        BYTE b = 0;
        // Headers are read a byte at a time: a byte of a complete input that
        // the cache holds is taken from it directly.
        const LONGLONG inCache = m_bytePos - m_cacheStart;
        // Until the input is complete the byte goes through ReadBlock, which checks for
        // completion.
        if (m_randomAccess && inCache >= 0 && inCache < m_cacheFill) {
            b = m_cache[inCache];
            ++m_bytePos;
        } else if (ReadBlock(&b, 1) != S_OK) {
            return false;
        }
        m_bitBuffer = (m_bitBuffer << 8) | b;
        m_bitCount += 8;
    }
    return true;
}

ULONGLONG BufferedInputReader::ReadBits(int count, bool peek)
{
    if (count <= 0 || count > 64)
        return 0;
    if (!FillBits(count))
        return 0;
    // For byte B4 (1011 0100), ReadBits(3) shifts by 5 and gives 5; five bits remain, and
    // ReadBits(5) then gives 20. The mask removes consumed bits still above the value; for 64 bits
    // its shift would be undefined, so it is skipped.
    ULONGLONG value = m_bitBuffer >> (m_bitCount - count);
    if (count < 64)
        value &= (1ULL << count) - 1;
    if (!peek)
        m_bitCount -= count;
    return value;
}

bool BufferedInputReader::HasBits(LONGLONG bits)
{
    return m_bitCount + 8 * (GetLength() - m_bytePos) >= bits;
}

HRESULT BufferedInputReader::ReadBytes(BYTE* buffer, LONGLONG length)
{
    // With 12 bits buffered and m_bytePos at 10, this goes to 9: the whole unread byte is
    // returned, the partly read one is dropped.
    Seek(GetPosition());
    return ReadBlock(buffer, length);
}

const BYTE* BufferedInputReader::PeekBytes(LONGLONG length)
{
    Seek(GetPosition());
    if (!m_reader || !m_cache || length <= 0 || length > m_cacheCapacity)
        return nullptr;
    if (!m_randomAccess)
        CheckInputComplete();
    const LONGLONG at = m_bytePos - m_cacheStart;
    if (m_cacheFill > 0 && at >= 0 && at + length <= m_cacheFill)
        return m_cache + at;
    // The refill starts at the position even if some bytes are cached, because the result must be
    // one contiguous run.
    LONGLONG chunk = GetLength() - m_bytePos;
    if (chunk > m_cacheCapacity)
        chunk = m_cacheCapacity;
    if (chunk < length)
        return nullptr;
    if (m_reader->SyncRead(m_bytePos, static_cast<LONG>(chunk), m_cache) != S_OK) {
        m_cacheFill = 0;
        return nullptr;
    }
    m_cacheStart = m_bytePos;
    m_cacheFill = chunk;
    return m_cache;
}

ULONGLONG BufferedInputReader::ReadUnsignedExpGolomb()
{
    // A run of more than 63 zeros cannot be a valid code; stop there too.
    int zeros = 0;
    for (;;) {
        if (!FillBits(1))
            break;  // the data ended while counting
        if (ReadBits(1))
            break;
        if (++zeros == 63)
            break;
    }
    // Bits 00101 give two zeros, so base is 3, the info bits 01 add 1, and the result is 4.
    const ULONGLONG base = (1ULL << zeros) - 1;
    ULONGLONG info = 0;
    for (int left = zeros; left > 0;) {
        const int n = left > 32 ? 32 : left;
        if (!FillBits(n))
            return base;
        info = (info << n) | ReadBits(n);
        left -= n;
    }
    return base + info;
}

LONGLONG BufferedInputReader::ReadSignedExpGolomb()
{
    const ULONGLONG v = ReadUnsignedExpGolomb();
    const LONGLONG magnitude = static_cast<LONGLONG>((v + 1) / 2);
    // Odd codes are positive and even ones negative: 3 gives 2, 4 gives -2, and 0 stays 0.
    return (v & 1) ? magnitude : -magnitude;
}

bool BufferedInputReader::NextStartCode(BYTE& code, LONGLONG limit)
{
    AlignToByte();
    if (limit <= 0)
        return false;
    mpegcore::StartCodeScanner scanner;
    for (LONGLONG i = 0; i < limit; ++i) {
        if (GetLength() - GetPosition() <= 0)
            return false;
        // limit counts the code byte too: 00 00 01 E0 at the position needs a limit of at least 4.
        const BYTE b = static_cast<BYTE>(ReadBits(8));
        if (scanner.found) {
            code = b;
            return true;
        }
        scanner.found = scanner.push(b);
    }
    return false;
}
