/*
 * Walks an MPEG video file from start code to start code, copying the data in between and counting
 * pictures. Codes are handed back as 0x100 plus the byte after the 00 00 01 prefix. The copying
 * methods share one loop, copyUntil, which consumes the code it stops at and leaves writing it to
 * the caller. The file is borrowed, and its position is the state the methods share, so a call
 * goes on where the last one stopped.
 */
#include "snipwise/VideoStream.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/GroupHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/SequenceHeader.h"
#include "snipwise/StartCodes.h"
#include "StartCodeScan.h"
#include "DebugTrace.h"

#include <string.h>

namespace qorv {

namespace {

// Collects the bytes a copier passes on and writes them in blocks.
class CopyOut {
public:
    CopyOut(hugefile** files, int count) : m_files(files), m_count(count), m_used(0) {}
    // Writes what is still buffered, so that copyUntil can return from several places without
    // losing the tail.
    ~CopyOut() { flush(); }
    void put(unsigned char b)
    {
        if (m_used == (int)sizeof m_buf)
            flush();
        m_buf[m_used++] = b;
    }
    void putZeros(int n)
    {
        while (n-- > 0)
            put(0);
    }
    void flush()
    {
        // Null entries are skipped; with a count of 0 the bytes are simply dropped.
        for (int i = 0; i < m_count; ++i)
            if (m_files[i])
                m_files[i]->write(m_buf, m_used);
        m_used = 0;
    }

private:
    hugefile** m_files;
    int m_count;
    int m_used;
    unsigned char m_buf[4096];
};

}  // namespace

VideoStream::VideoStream(hugefile* file) : m_file(file), m_scanBuffer(nullptr) {}

VideoStream::~VideoStream()
{
    delete[] m_scanBuffer;
}

// The copy shares the file but not the scan buffer, which both destructors would otherwise delete;
// it allocates its own when it first needs one.
VideoStream::VideoStream(const VideoStream& other) : m_file(other.m_file), m_scanBuffer(nullptr) {}

VideoStream& VideoStream::operator=(const VideoStream& other)
{
    m_file = other.m_file;
    return *this;
}

unsigned VideoStream::nextStartCode()
{
    int code = scan::nextCodeByte(m_file);
    return code < 0 ? MPEG_NO_START_CODE : 0x100u + code;
}

// Searches one window per call. On 1 the file stands at the first byte of the code; on 0 the
// caller calls again until the end-of-file flag is set.
int VideoStream::nextStartCode(unsigned code)
{
    if (!m_file)
        return 0;
    __int64 start = m_file->tell();
    __int64 left = m_file->size() - start;
    if (left <= 0) {
        m_file->setEOF(true);
        return 0;
    }
    // The 64-bit remainder is compared before the cast, so a huge file cannot overflow the int.
    int window = left < ScanBufferSize - 1 ? (int)left : ScanBufferSize - 1;
    if (!m_scanBuffer)
        m_scanBuffer = new unsigned char[ScanBufferSize];
    int got = m_file->read(m_scanBuffer, window);
    // Only the low byte counts: 0x1B3 and 0xB3 search for the same code.
    unsigned char c = (unsigned char)code;
    for (int i = 0; i + 4 <= got; ++i) {
        if (mpegcore::isStartCode(m_scanBuffer + i, c)) {
            m_file->seek(start + i);
            return 1;
        }
    }
    // Step back so that a code split by the window's end is found next
    // time; at the end of the file there is no next time, and stepping back
    // would clear the end-of-file flag a caller's loop waits for.
    if (got == window && start + got < m_file->size() && got >= 3)
        m_file->skip(-3);
    else
        m_file->setEOF(true);
    return 0;
}

unsigned VideoStream::nextGroupOrPicture()
{
    static const unsigned char codes[] = {0x00, 0xB8};
    return scan::nextCodeOf(m_file, codes, 2);
}

unsigned VideoStream::nextSequenceOrPicture()
{
    static const unsigned char codes[] = {0x00, 0xB3};
    return scan::nextCodeOf(m_file, codes, 2);
}

unsigned VideoStream::nextSequenceOrPictureOrUser()
{
    static const unsigned char codes[] = {0x00, 0xB2, 0xB3};
    return scan::nextCodeOf(m_file, codes, 3);
}

// Copies up to the next stopping code and returns it, or returns 0 at the end of the file. With
// anyCode false only pictures (0x00) and groups (0xB8) stop the copy; other codes go through as
// data.
unsigned VideoStream::copyUntil(hugefile** destinations, int count, bool anyCode)
{
    if (!m_file)
        return 0;
    CopyOut out(destinations, count);
    // Zeros are held back as a count, since they may turn out to be the start of a prefix.
    int zeros = 0;
    unsigned char b;
    while (m_file->readByte(&b)) {
        if (b == 0) {
            ++zeros;
            continue;
        }
        // For 00 00 00 01 B8 the count is 3: one zero is written, the prefix is withheld and 0x1B8
        // is returned.
        if (b == 1 && zeros >= 2) {
            // Zeros before the last two belong to the data (stuffing).
            out.putZeros(zeros - 2);
            zeros = 0;
            unsigned char code;
            if (!m_file->readByte(&code)) {
                out.putZeros(2);
                out.put(1);
                return 0;
            }
            if (anyCode || code == 0x00 || code == 0xB8)
                return 0x100u + code;
            // The withheld prefix goes out with its code. The code is not 0 here, as 0x00 has
            // already returned, so no new run of zeros can begin with it.
            out.putZeros(2);
            out.put(1);
            out.put(code);
            continue;
        }
        // No prefix after all, as in 00 01 or 00 00 05: the held zeros are data and must precede
        // this byte.
        out.putZeros(zeros);
        zeros = 0;
        out.put(b);
    }
    out.putZeros(zeros);
    return 0;
}

unsigned VideoStream::copyToNextStartCode(hugefile* destination)
{
    return copyUntil(&destination, 1, true);
}

unsigned VideoStream::copyToNextGroupOrPicture(hugefile* destination)
{
    return copyUntil(&destination, 1, false);
}

unsigned VideoStream::copyToNextStartCodeMultiple(hugefile** destinations, int count)
{
    // A null array becomes a count of 0: the source still advances to the next code, but nothing
    // is written.
    return copyUntil(destinations, destinations ? count : 0, true);
}

int VideoStream::readSequenceHeader(SequenceHeader* header)
{
    if (header)
        header->read(m_file);
    return 0;
}

int VideoStream::readGroupHeader(GroupHeader* header)
{
    if (header)
        header->read(m_file);
    return 0;
}

int VideoStream::readPictureHeader(PictureHeader* header)
{
    if (header)
        header->read(m_file);
    return 0;
}

bool VideoStream::copyGroupHeader(hugefile* destination, int clear)
{
    return GroupHeader::copy(m_file, destination, clear);
}

int VideoStream::copyPictureHeader(hugefile* destination, int minimum, unsigned startCode)
{
    return PictureHeader::copy(m_file, destination, minimum, startCode);
}

void VideoStream::writeStartCode(hugefile* destination, unsigned code)
{
    scan::putCode(destination, code);
}

void VideoStream::writeStartCodeMultiple(hugefile** destinations, int count, unsigned code)
{
    for (int i = 0; destinations && i < count; ++i)
        scan::putCode(destinations[i], code);
}

void VideoStream::copySequenceHeader(FILE*) {}

namespace {

// The common start of the two counters: a sequence header first, then
// the version from what follows it. Returns the code after the header, or
// 0 when the stream does not begin with one.
unsigned beginVideoCount(VideoStream& video, int& version)
{
    if (video.nextStartCode() != MPEG_SEQUENCE_HEADER_CODE) {
        DbgLog((LOG_TRACE, 1, "No Sequence Header found at beginning :("));
        return 0;
    }
    unsigned code = video.nextStartCode();
    // An extension directly after the sequence header marks MPEG-2; any other code there means
    // MPEG-1.
    if (code == MPEG_EXTENSION_START_CODE) {
        version = 2;
    } else {
        version = 1;
        DbgLog((LOG_TRACE, 1, "No Sequence Ext Header found -> MPEG1"));
    }
    return code;
}

}  // namespace

namespace {

// Counts picture start codes from code on; every sequence header sets the
// rate. With stopAtSequence the first one ends the count (true returned).
bool countPictures(VideoStream& video, unsigned code, double& rate, bool stopAtSequence, int& pictures)
{
    // The code passed in is examined before another is fetched, so a picture found by
    // beginVideoCount is counted too.
    for (; code != MPEG_NO_START_CODE; code = video.nextStartCode()) {
        if (code == MPEG_PICTURE_START_CODE) {
            ++pictures;
        } else if (code == MPEG_SEQUENCE_HEADER_CODE) {
            SequenceHeader header;
            // A header that cannot be read leaves rate as it was, and the count goes on.
            if (header.read(video.file()) >= 0) {
                rate = header.exactRate();
                if (stopAtSequence)
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

int countFramesVideo(hugefile* file, double& rate, int& version)
{
    VideoStream video(file);
    unsigned code = beginVideoCount(video, version);
    if (!code)
        return -1;
    int pictures = 0;
    countPictures(video, code, rate, false, pictures);
    return pictures;
}

// Gives 0 once a sequence header has set rate, -1 when the stream does not begin with one, and
// otherwise the pictures counted to the end, with rate untouched.
int getFrameRateVideo(hugefile* file, double& rate, int& version)
{
    VideoStream video(file);
    unsigned code = beginVideoCount(video, version);
    if (!code)
        return -1;
    int pictures = 0;
    return countPictures(video, code, rate, true, pictures) ? 0 : pictures;
}

}  // namespace qorv
