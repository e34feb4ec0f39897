/*
 * Analyses an MPEG program stream and offers the scanners and packet copiers that cutting and
 * demultiplexing build on. analyse runs first: it finds the first pack, the system header, the
 * first and last time stamps and the sequence header, and stores them for the layout tests and the
 * picture count. The scanners share the position of m_file, and most of the packet functions
 * expect it just after a start code. Copying borrows the process-wide buffer of StreamState under
 * its lock. The object uses the file but does not own it.
 */
#include "snipwise/SystemStream.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/PackHeader.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "CutState.h"
#include "StartCodeScan.h"
#include "DebugTrace.h"

#include <string.h>

namespace qorv {

SystemStream::SystemStream(hugefile* file)
    : m_file(file), m_firstStartCode(0), m_mpegType(-1), m_muxRate(0), m_frameRate(0.0), m_videoBitRate(0),
      m_diffTime(0), m_lastFrameType(0), m_firstPackPos(0), m_cut(nullptr)
{
    // The alignment is shared by the process, so a new stream clears what isDVD may have set for
    // an earlier one.
    StreamState::setPackAlignment(0);
}

SystemStream::~SystemStream()
{
    delete m_cut;
}

// m_cut starts as null because the assignment does not touch it.
SystemStream::SystemStream(const SystemStream& other) : m_cut(nullptr)
{
    *this = other;
}

SystemStream& SystemStream::operator=(const SystemStream& other)
{
    if (this == &other)
        return *this;
    // Members are copied one by one so that m_cut can be left out: the destructor deletes it, and
    // two objects must not delete the same one. A new member has to be added to this list.
    m_file = other.m_file;
    m_systemHeader = other.m_systemHeader;
    m_firstAudio = other.m_firstAudio;
    m_lastAudio = other.m_lastAudio;
    m_firstVideo = other.m_firstVideo;
    m_lastVideo = other.m_lastVideo;
    m_audioDuration = other.m_audioDuration;
    m_lastWrittenPTS = other.m_lastWrittenPTS;
    m_lastWrittenSCR = other.m_lastWrittenSCR;
    m_firstSCR = other.m_firstSCR;
    m_firstVideoPTSCopy = other.m_firstVideoPTSCopy;
    m_scrBase = other.m_scrBase;
    m_cutPTS = other.m_cutPTS;
    m_sequenceHeader = other.m_sequenceHeader;
    m_firstStartCode = other.m_firstStartCode;
    m_mpegType = other.m_mpegType;
    m_muxRate = other.m_muxRate;
    m_frameRate = other.m_frameRate;
    m_videoBitRate = other.m_videoBitRate;
    m_diffTime = other.m_diffTime;
    m_lastFrameType = other.m_lastFrameType;
    m_firstPackPos = other.m_firstPackPos;
    return *this;
}

void SystemStream::reset()
{
    if (m_file && m_file->isOpen())
        m_file->seek(0);
}

unsigned SystemStream::nextStartCode()
{
    // The code byte gets 100 (hex) added, so a pack header BA comes back as 1BA. The file is left
    // just after the code.
    int code = scan::nextCodeByte(m_file);
    return code < 0 ? MPEG_NO_START_CODE : 0x100u + code;
}

// ---- analysis --------------------------------------------------------------

int SystemStream::analyse()
{
    if (!m_file) {
        DbgLog((LOG_ERROR, 1, "analyse: INVALID"));
        return SW_ERR_NOT_OPEN;
    }
    DbgLog((LOG_TRACE, 1, "SystemStream: analyze"));
    reset();
    if (!m_file->isOpen() || m_file->size() == 0) {
        DbgLog((LOG_ERROR, 1, "Error: Not Open"));
        return SW_ERR_NOT_OPEN;
    }
    // The steps depend on each other: the time stamp search starts at the pack position found
    // here. On an early return the file stays where that step stopped.
    int result = findFirstPack();
    if (result)
        return result;
    // No result is taken from this step, so a stream without a system header still passes the
    // analysis.
    searchSystemHeader();
    if ((result = findFirstTimeStamps()) != 0 || (result = readFirstSequenceHeader()) != 0)
        return result;
    DbgLog((LOG_TRACE, 1, "SystemStream: 1st PTS found"));
    if ((result = findLastTimeStamps()) != 0)
        return result;

    // At a rate of 1000 the frame distance is a count of milliseconds: audio from 500 ms and video
    // from 700 ms give 200. When video does not start later than audio the value is 0.
    m_diffTime =
        firstVideoPTS()->isGreater(firstAudioPTS()) ? firstAudioPTS()->frameDistance(firstVideoPTS(), 1000.0) : 0;
    m_audioDuration.diff(lastAudioPTS(), firstAudioPTS());
    m_firstVideoPTSCopy = *firstVideoPTS();
    DbgLog(
        (LOG_TRACE, 1, "firstPtsV: %d, firdtPtsA: %d", (int)firstVideoPTS()->getMS(), (int)firstAudioPTS()->getMS()));
    DbgLog((LOG_TRACE, 1, "SystemStream: analyze: found video=%d, audio=%d", (int)lastVideoPTS()->getMS(),
            (int)lastAudioPTS()->getMS()));
    DbgLog((LOG_TRACE, 1, "DiffTime=%d", m_diffTime));
    reset();
    return SW_OK;
}

int SystemStream::findFirstPack()
{
    unsigned code = nextStartCode();
    // Remembers the first code of the file even when it is not a pack header.
    m_firstStartCode = code;
    while (code != MPEG2_PACK_HEADER_CODE) {
        if (code == MPEG_NO_START_CODE) {
            DbgLog((LOG_ERROR, 1, "No Pack Header Found until %I64d", m_file->tell()));
            return SW_ERR_NO_PACK_HEADER;
        }
        DbgLog(
            (LOG_TRACE, 3, "Found Startcode %x instead of MPEG2_PACK_HEADER_CODE (%x)", code, MPEG2_PACK_HEADER_CODE));
        code = nextStartCode();
    }
    DbgLog((LOG_TRACE, 2, "Found Startcode MPEG2_PACK_HEADER_CODE"));
    // The file stands after the four bytes of the code, so this is the position of its first zero
    // byte.
    m_firstPackPos = m_file->tell() - 4;
    PackHeader pack;
    int type = pack.read(m_file);
    if (type < 0)
        return SW_ERR_EOF;
    m_mpegType = type;
    m_muxRate = pack.getMuxRate();
    m_firstSCR = *pack.getSCR();
    DbgLog((LOG_TRACE, 1, "MPEG Pack Header Found, MPEG-%d, Rate=%d, pos %I64d", m_mpegType, (int)m_muxRate,
            m_firstPackPos));
    return SW_OK;
}

void SystemStream::searchSystemHeader()
{
    // The search gives up after a tenth of the file. The limit is tested between rounds, so at
    // least one round runs, even in a small file.
    const __int64 limit = m_file->size() / 10;
    bool found = false;
    do {
        DbgLog((LOG_TRACE, 2, "Searching MPEG2_SYSTEM_HEADER_CODE from pos %I64d", m_file->tell()));
        for (int i = 0; i < SystemHeaderRound && !found; ++i) {
            unsigned code = nextStartCode();
            if (code == MPEG_NO_START_CODE)
                break;
            // When the header cannot be read completely, found stays false and the search
            // continues.
            if (code == MPEG2_SYSTEM_HEADER_CODE)
                found = m_systemHeader.read(m_file) == 0;
        }
    } while (!found && !m_file->isEOF() && m_file->tell() < limit);
    if (!found)
        DbgLog((LOG_ERROR, 1, "Error: No MPEG System Header until %I64d", m_file->tell()));
}

bool SystemStream::isAc3Packet(PacketHeader& header)
{
    unsigned char substream = 0;
    // The first byte of the body tells what a private packet carries, and 80 to 87 (hex) are the
    // AC-3 substreams. An empty body has no such byte, hence the test against bodyEnd. Bytes read
    // here are not given back.
    return header.read(m_file, MPEG2_PRIVATE_STREAM_1) == 0 && m_file->tell() < header.bodyEnd() &&
           m_file->readByte(&substream) && substream >= 0x80 && substream <= 0x87;
}

bool SystemStream::isPrivateAudioPacket(PacketHeader& header)
{
    unsigned char substream = 0;
    // Besides AC-3 this accepts A0 to A7 (hex), the linear PCM substreams.
    return header.read(m_file, MPEG2_PRIVATE_STREAM_1) == 0 && m_file->tell() < header.bodyEnd() &&
           m_file->readByte(&substream) &&
           ((substream >= 0x80 && substream <= 0x87) || (substream >= 0xA0 && substream <= 0xA7));
}

int SystemStream::findFirstTimeStamps()
{
    m_file->seek(m_firstPackPos);
    bool audio = false, video = false;
    // The first packet of each kind that has a time stamp is kept, and later ones are passed over.
    // When both kinds are missing, the video error is the one returned.
    while (!audio || !video) {
        unsigned code = nextStartCode();
        if (code == MPEG_NO_START_CODE) {
            DbgLog((LOG_ERROR, 1, "SeekAV EOF Audio=%d, Video=%d", (int)audio, (int)video));
            if (!video) {
                DbgLog((LOG_ERROR, 1, "Error: No Video"));
                return SW_ERR_NO_VIDEO;
            }
            DbgLog((LOG_ERROR, 1, "Error: No Audio"));
            return SW_ERR_NO_AUDIO;
        }
        // Tested after a code has been found, so a stream whose audio or video begins late fails
        // here without being read to its end.
        if (m_file->tell() > FirstPtsLimit) {
            if (!video) {
                DbgLog((LOG_ERROR, 1, "Error: No Video (MAX_PTS)"));
                return SW_ERR_NO_VIDEO;
            }
            DbgLog((LOG_ERROR, 1, "Error: No Audio (MAX_PTS)"));
            return SW_ERR_NO_AUDIO;
        }
        PacketHeader header;
        if (code == MPEG2_AUDIO_STREAM && !audio) {
            // A result of 0 means that the packet carries a time stamp, as nextTimecodes also
            // assumes; packets without one do not count.
            if (header.read(m_file, code) == 0) {
                m_firstAudio = header;
                audio = true;
            }
        } else if (code == MPEG2_PRIVATE_STREAM_1 && !audio) {
            if (isPrivateAudioPacket(header)) {
                m_firstAudio = header;
                audio = true;
            }
        } else if (code == MPEG2_VIDEO_STREAM && !video) {
            if (header.read(m_file, code) == 0) {
                m_firstVideo = header;
                video = true;
            }
        }
    }
    return SW_OK;
}

int SystemStream::readFirstSequenceHeader()
{
    // The search begins at the start of the file again because the time stamp search has moved
    // past the first packets.
    reset();
    for (;;) {
        unsigned code = nextStartCode();
        if (code == MPEG_NO_START_CODE) {
            DbgLog((LOG_ERROR, 1, "readSQ EOF"));
            DbgLog((LOG_ERROR, 1, "Error: Sequence Header incorrect"));
            return SW_ERR_SEQUENCE_HEADER;
        }
        if (code != MPEG_SEQUENCE_HEADER_CODE)
            continue;
        // A header that fails its checks (a start code emulated in some
        // payload) does not end the search.
        SequenceHeader header;
        if (header.read(m_file) == 1) {
            m_sequenceHeader = header;
            // The rounded rate, such as 29.97, is kept here and is the value that the layout tests
            // compare.
            m_frameRate = header.roundedRate();
            m_videoBitRate = (unsigned)header.getBitRate();
            return SW_OK;
        }
    }
}

int SystemStream::findLastTimeStamps()
{
    const __int64 size = m_file->size();
    // The window at the end of the file doubles until it holds both an audio and a video time
    // stamp. This keeps the usual case short, since a large file need not be read from the start.
    for (int window = TailWindowFirst; window <= TailWindowLast; window *= 2) {
        DbgLog((LOG_TRACE, 2, "SystemStream: Diff=%d", window));
        m_file->seek(size - window);
        if (m_file->isEOF())
            continue;  // the window begins before the start of the file
        // Both flags start again because a larger window contains the smaller one. Within a window
        // later packets overwrite earlier ones, so the last of each kind remains.
        bool audio = false, video = false;
        for (unsigned code = nextStartCode(); code != MPEG_NO_START_CODE; code = nextStartCode()) {
            if (code != MPEG2_AUDIO_STREAM && code != MPEG2_PRIVATE_STREAM_1 && code != MPEG2_VIDEO_STREAM)
                continue;
            PacketHeader header;
            if (header.read(m_file, code) != 0)
                continue;
            if (code == MPEG2_VIDEO_STREAM) {
                m_lastVideo = header;
                video = true;
            } else {
                if (code == MPEG2_PRIVATE_STREAM_1)
                    DbgLog((LOG_TRACE, 3, "SystemStream: Private Stream 1 PTS found"));
                m_lastAudio = header;
                audio = true;
            }
        }
        if (audio && video)
            return SW_OK;
    }
    DbgLog((LOG_ERROR, 1, "Error: MAX_PTS"));
    return SW_ERR_MAX_PTS;
}

int SystemStream::numPictures() const
{
    // Estimated from the span of the audio time stamps and not counted: ten seconds at 25 frames
    // per second give 250. It needs the results of analyse.
    return m_firstAudio.getPTS()->frameDistance(m_lastAudio.getPTS(), m_frameRate);
}

int SystemStream::getMpegType()
{
    if (m_mpegType != -1)
        return m_mpegType;
    unsigned char b = 0;
    // Without an analysis the type is read from the file, whose next start code must be a pack
    // header.
    if (nextStartCode() != MPEG2_PACK_HEADER_CODE || !m_file->readByte(&b)) {
        DbgLog((LOG_ERROR, 1, "getMpegType Error: no pack header"));
        return SW_ERR_NO_PACK_HEADER;
    }
    // The byte was just looked at, so the file goes back to the first byte after the start code.
    m_file->skip(-1);
    // The top two bits tell the versions apart: 21 (hex) begins an MPEG-1 pack header, and 44 has
    // 01 on top and begins an MPEG-2 one.
    if (b < 0x40)
        return PACK_MPEG1;
    if ((b & 0xC0) == 0x40)
        return PACK_MPEG2;
    DbgLog((LOG_ERROR, 1, "getMpegType -1"));
    return -1;
}

// ---- layout tests ----------------------------------------------------------

namespace {

bool within(unsigned value, unsigned low, unsigned high)
{
    return value >= low && value <= high;
}
bool isNtscRate(double rate)
{
    // A small range, because 29.97 is itself rounded and an exact comparison of doubles would be
    // fragile. It leaves out 30.0.
    return rate >= 29.95 && rate <= 29.99;
}
bool isPalRate(double rate)
{
    // The cast drops the fraction, so values from 25.0 up to just below 26 pass.
    return (int)rate == 25;
}

}  // namespace

int SystemStream::isVCD() const
{
    // Works on what analyse stored. Before a sequence header has been found the width is 0, so the
    // answer is no. Accepted are 352 x 240 at 29.97 and 352 x 288 at 25, with both rates inside
    // the bounds.
    int w = m_sequenceHeader.getHorizontal(), h = m_sequenceHeader.getVertical();
    return m_mpegType == PACK_MPEG1 && within(m_muxRate, 487000, 1664000) && within(m_videoBitRate, 391000, 1280000) &&
           w == 352 && ((h == 240 && isNtscRate(m_frameRate)) || (h == 288 && isPalRate(m_frameRate)));
}

int SystemStream::isSVCD() const
{
    int w = m_sequenceHeader.getHorizontal(), h = m_sequenceHeader.getVertical();
    return m_mpegType == PACK_MPEG2 && within(m_muxRate, 487000, 3037000) && within(m_videoBitRate, 391000, 2653000) &&
           w == 480 && ((h == 480 && isNtscRate(m_frameRate)) || (h == 576 && isPalRate(m_frameRate)));
}

int SystemStream::isDVD()
{
    // Cleared first, so that each way out with 0 leaves no alignment behind; 2048 is set once the
    // tests below have passed.
    StreamState::setPackAlignment(0);
    if (!m_sequenceHeader.isValid() || !m_file)
        return 0;
    int w = m_sequenceHeader.getHorizontal(), h = m_sequenceHeader.getVertical();
    bool ntsc = isNtscRate(m_frameRate), pal = isPalRate(m_frameRate);
    bool sizeOk = true;
    if (m_mpegType == PACK_MPEG2) {
        if (ntsc)
            sizeOk = ((w == 720 || w == 704) && h == 480) || (w == 352 && (h == 480 || h == 240));
        else if (pal)
            sizeOk = ((w == 720 || w == 704) && h == 576) || (w == 352 && (h == 576 || h == 288));
        else
            sizeOk = false;
    } else if (m_mpegType == PACK_MPEG1) {
        // MPEG-1 is accepted with the two VCD picture sizes alone.
        sizeOk = w == 352 && ((h == 240 && ntsc) || (h == 288 && pal));
    }
    if (!sizeOk)
        return 0;
    const __int64 saved = m_file->tell();
    static const unsigned char nav[4] = {0, 0, 1, 0xBF};
    static const unsigned char pack[4] = {0, 0, 1, mpegcore::kPackHeaderCode};
    unsigned char b[4];
    // A navigation sector of a DVD holds two private stream 2 packets (code BF), the second of
    // which begins 1024 bytes into the sector.
    m_file->seek(1024);
    bool ok = m_file->read(b, 4) == 4 && memcmp(b, nav, 4) == 0;
    for (int k = 1; ok && k <= 24; ++k) {
        // The 24 sectors after the first must each begin with a pack header, at 2048, 4096 and so
        // on up to 49152.
        m_file->seek((__int64)k * 2048);
        if (m_file->read(b, 4) < 4)
            break;  // a file that ends earlier passes
        ok = memcmp(b, pack, 4) == 0;
    }
    // The position is put back on success and failure alike, so the test can be made in the middle
    // of a scan.
    m_file->seek(saved);
    if (!ok)
        return 0;
    StreamState::setPackAlignment(2048);
    return 1;
}

// ---- scanners --------------------------------------------------------------

int SystemStream::seekPictureStart()
{
    for (;;) {
        // Packet borders end the search as well as pictures, so that the caller can deal with the
        // new packet before it looks further.
        switch (nextStartCode()) {
        case MPEG_PICTURE_START_CODE:
            return 0;
        case MPEG2_PACK_HEADER_CODE:
            return 1;
        case MPEG2_VIDEO_STREAM:
            return 2;
        case MPEG2_AUDIO_STREAM:
            return 3;
        case MPEG_NO_START_CODE:
            return -1;
        default:
            break;
        }
    }
}

int SystemStream::seekPictureStartOrSequenceHeaderNotBFrame()
{
    for (;;) {
        switch (nextStartCode()) {
        case MPEG_PICTURE_START_CODE: {
            const __int64 after = m_file->tell();
            PictureHeader picture;
            picture.read(m_file);
            // The picture header read has taken four or five bytes; going back leaves the file
            // right after the start code and keeps a code within those bytes from being missed.
            m_file->seek(after);
            if (picture.pictureCodingType != PICTURE_B)
                return 0;
            break;
        }
        case MPEG_SEQUENCE_HEADER_CODE:
            return 0;
        case MPEG2_PACK_HEADER_CODE:
            return 1;
        case MPEG2_VIDEO_STREAM:
            return 2;
        case MPEG2_AUDIO_STREAM:
            return 3;
        case MPEG2_PRIVATE_STREAM_1:
            return 4;
        case MPEG_NO_START_CODE:
            return -1;
        default:
            break;
        }
    }
}

int SystemStream::seekAudioStart()
{
    unsigned char b, previous = 0;
    mpegcore::StartCodeScanner scanner;
    bool havePrevious = false;
    while (m_file && m_file->readByte(&b)) {
        // An MPEG audio frame begins with FF and a byte from F0 to FE. A second FF is not accepted
        // but becomes previous, so FF FF FD still matches at its last two bytes. The file is left
        // after the sync pair.
        if (havePrevious && previous == 0xFF && b >= 0xF0 && b <= 0xFE)
            return 0;
        if (scanner.push(b)) {
            // A start code prefix came before the audio sync, so the packet ends here. The three
            // prefix bytes are given back for nextStartCode to find.
            m_file->skip(-3);
            return 1;
        }
        previous = b;
        havePrevious = true;
    }
    return -1;
}

int SystemStream::seekAudioAC3Start()
{
    unsigned char b, previous = 0;
    bool havePrevious = false;
    while (m_file && m_file->readByte(&b)) {
        // 0B 77 is the AC-3 sync word. One more byte is consumed after it, and when the file ends
        // there the result is -1.
        if (havePrevious && previous == 0x0B && b == 0x77)
            return m_file->readByte(&b) ? 1 : -1;
        previous = b;
        havePrevious = true;
    }
    return -1;
}

int SystemStream::findIFrame()
{
    for (;;) {
        switch (nextStartCode()) {
        case MPEG_PICTURE_START_CODE: {
            const __int64 at = m_file->tell() - 4;
            PictureHeader picture;
            picture.read(m_file);
            if (picture.pictureCodingType == PICTURE_I) {
                m_file->seek(at);
                return 0;
            }
            m_file->seek(at + 4);
            break;
        }
        case MPEG2_VIDEO_STREAM:
            return 1;
        case MPEG2_AUDIO_STREAM:
            return 2;
        case MPEG2_PADDING_STREAM:
            return 3;
        case MPEG2_PRIVATE_STREAM_1:
            return 4;
        case MPEG_NO_START_CODE:
            return 1;
        default:
            break;
        }
    }
}

int SystemStream::nextFrameIsBFrame()
{
    if (!m_file)
        return 0;
    // When the file stands on the prefix of the current picture, skipping one byte breaks that
    // match, and the picture after it is the one judged. The file position is not restored.
    m_file->skip(1);
    for (unsigned code = nextStartCode(); code != MPEG_NO_START_CODE; code = nextStartCode()) {
        if (code == MPEG_PICTURE_START_CODE) {
            PictureHeader picture;
            picture.read(m_file);
            DbgLog((LOG_TRACE, 3, "Frame Type: %d", picture.pictureCodingType));
            return picture.pictureCodingType == PICTURE_B ? 1 : 0;
        }
    }
    return 0;
}

__int64 SystemStream::locateInPacket(Which which, int* type, bool* overrun)
{
    *overrun = false;
    if (!m_file)
        return 0;
    // The file must stand just after a video packet's start code. It returns there at the end, so
    // several searches can be made in the same packet.
    const __int64 saved = m_file->tell();
    __int64 found = 0;
    PacketHeader header;
    if (header.read(m_file, MPEG2_VIDEO_STREAM) >= 0) {
        const __int64 end = header.bodyEnd();
        for (int code; (code = scan::nextCodeByte(m_file, end)) >= 0;) {
            // Code byte 00 is the picture start code; slices and other headers are passed over.
            if (code != 0)
                continue;
            const __int64 at = m_file->tell() - 4;
            // temporal_reference and picture_coding_type take two more bytes.
            if (m_file->tell() + 2 > end) {
                *overrun = true;
                found = at;
                break;
            }
            PictureHeader picture;
            picture.read(m_file);
            int t = picture.pictureCodingType;
            // For the two selective searches both comparisons must agree: B_PICTURE needs a B
            // picture and NON_B_PICTURE needs some other type.
            if (which == ANY_PICTURE || (which == B_PICTURE) == (t == PICTURE_B)) {
                found = at;
                m_lastFrameType = t;
                if (type)
                    *type = t;
                break;
            }
            // Searching resumes right after the code, because the header read may have gone over
            // the beginning of another one.
            m_file->seek(at + 4);
        }
    }
    m_file->seek(saved);
    return found;
}

__int64 SystemStream::locateBFrameInPacket()
{
    bool overrun;
    __int64 at = locateInPacket(B_PICTURE, nullptr, &overrun);
    // The result is 0 for no match, 1 for a picture whose type lies beyond the packet, and
    // otherwise a file position. A real position cannot be 0 or 1, since the packet header comes
    // before it.
    return overrun ? 1 : at;
}

__int64 SystemStream::locateNonBFrameInPacket(int* type)
{
    bool overrun;
    __int64 at = locateInPacket(NON_B_PICTURE, type, &overrun);
    return overrun ? 1 : at;
}

__int64 SystemStream::locateFrameInPacket(int* type)
{
    bool overrun;
    __int64 at = locateInPacket(ANY_PICTURE, type, &overrun);
    if (overrun) {
        DbgLog((LOG_TRACE, 2, "Picture Start extends Packet"));
        // Unlike the two searches above, this one returns the true position of a cut-off picture
        // and marks the unknown type with 0.
        m_lastFrameType = 0;
        if (type)
            *type = 0;
    }
    return at;
}

int SystemStream::packetCheckBFrame()
{
    PacketHeader header;
    if (!m_file || header.read(m_file, MPEG2_VIDEO_STREAM) < 0)
        return 0;
    const __int64 end = header.bodyEnd();
    for (int code; (code = scan::nextCodeByte(m_file, end)) >= 0;) {
        if (code != 0)
            continue;
        PictureHeader picture;
        picture.read(m_file);
        m_lastFrameType = picture.pictureCodingType;
        DbgLog((LOG_TRACE, 3, "Frame Type: %d", picture.pictureCodingType));
    }
    // The last picture header read may have run past the packet, so the file is set to its exact
    // end, where the next packet begins.
    m_file->seek(end);
    return 0;
}

int SystemStream::nextTimecodes(SystemTimeCode* pts, SystemTimeCode* dts)
{
    for (unsigned code = nextStartCode(); code != MPEG_NO_START_CODE; code = nextStartCode()) {
        if (code != MPEG2_AUDIO_STREAM && code != MPEG2_VIDEO_STREAM && code != MPEG2_PRIVATE_STREAM_1)
            continue;
        PacketHeader header;
        int result = header.read(m_file, code);
        if (result == SW_ERR_EOF)
            break;
        // A packet without a time stamp still ends the search. Its values are then freshly
        // constructed time codes, which replace what the caller had there.
        if (pts)
            *pts = result == 0 ? *header.getPTS() : SystemTimeCode();
        if (dts)
            *dts = result == 0 ? *header.getDTS() : SystemTimeCode();
        return (int)code;
    }
    DbgLog((LOG_TRACE, 1, "nextTC: EOF"));
    return SW_ERR_EOF;
}

int SystemStream::getTimeCode(SystemTimeCode* dts)
{
    for (unsigned code = nextStartCode(); code != MPEG_NO_START_CODE; code = nextStartCode()) {
        if (code != MPEG2_VIDEO_STREAM)
            continue;
        PacketHeader header;
        // Here packets without a time stamp are passed over, so success means that a stamp was
        // found.
        if (header.read(m_file, code) == 0) {
            if (dts)
                *dts = *header.getDTS();
            return SW_OK;
        }
    }
    DbgLog((LOG_TRACE, 1, "getTC: EOF"));
    return SW_ERR_EOF;
}

// ---- packet copying --------------------------------------------------------

namespace {

bool readLength(hugefile* file, unsigned char* field, int* length)
{
    // The length is big-endian and does not count its own two bytes: 07 EC gives 7 * 256 + 236 =
    // 2028.
    if (!file || file->read(field, 2) != 2)
        return false;
    *length = field[0] << 8 | field[1];
    return true;
}

}  // namespace

int SystemStream::copyPacket(hugefile* destination, unsigned code)
{
    (void)code;
    DbgLog((LOG_TRACE, 3, "copyPacket"));
    unsigned char field[2];
    int length;
    if (!readLength(m_file, field, &length))
        return SW_ERR_EOF;
    DbgLog((LOG_TRACE, 3, "Length: %d", length));
    // The start code is not written here, so the caller must have done that. destination must not
    // be null.
    destination->write(field, 2);
    // Fewer bytes than the length promised means that the file ended inside the packet.
    return copyBuffered(destination, length) == length ? SW_OK : SW_ERR_EOF;
}

int SystemStream::replacePacketWithPadding(hugefile* destination)
{
    unsigned char field[2];
    int length;
    if (!readLength(m_file, field, &length))
        return SW_ERR_EOF;
    // The original length is kept, so whatever follows stays at the same offset in the
    // destination.
    destination->write(field, 2);
    unsigned char block[StreamState::CopyBufferSize];
    memset(block, 0xFF, sizeof block);
    block[0] = 0xF0;
    for (int left = length; left > 0; left -= StreamState::CopyBufferSize)
        destination->write(block, left < StreamState::CopyBufferSize ? left : StreamState::CopyBufferSize);
    m_file->skip(length);
    // The body was skipped and not read, so a packet cut off by the end of the file shows up as a
    // position beyond its size.
    return m_file->tell() <= m_file->size() ? SW_OK : SW_ERR_EOF;
}

void SystemStream::skipPacket()
{
    unsigned char field[2];
    int length;
    if (readLength(m_file, field, &length))
        m_file->skip(length);
}

int SystemStream::writeStartcode(hugefile* destination, unsigned code)
{
    scan::putCode(destination, code);
    return 0;
}

int SystemStream::copyBuffered(hugefile* destination, int count)
{
    if (!m_file)
        return 0;
    // The buffer is shared by the process, so the lock is held until the last block has been
    // written.
    StreamState::Lock lock;
    unsigned char* buffer = StreamState::copyBuffer();
    int done = 0;
    while (done < count) {
        int want = count - done < StreamState::CopyBufferSize ? count - done : StreamState::CopyBufferSize;
        int got = m_file->read(buffer, want);
        // Without a destination the bytes are still consumed, and the count returned is that of
        // bytes read.
        if (got > 0 && destination)
            destination->write(buffer, got);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

void SystemStream::fillZeros(hugefile* destination, int count)
{
    DbgLog((LOG_TRACE, 3, "filling in %d zeros", count));
    unsigned char zeros[StreamState::CopyBufferSize];
    memset(zeros, 0, sizeof zeros);
    // A count of zero or less writes nothing.
    for (int left = count; left > 0 && destination; left -= StreamState::CopyBufferSize)
        destination->write(zeros, left < StreamState::CopyBufferSize ? left : StreamState::CopyBufferSize);
}

void SystemStream::cloneNullBytes(hugefile* destination)
{
    if (!m_file)
        return;
    const __int64 start = m_file->tell();
    int code = scan::nextCodeByte(m_file);
    // With a code found, the file stands four bytes past its first zero byte; without one, the gap
    // reaches to the end of the file.
    const __int64 codeAt = code < 0 ? m_file->tell() : m_file->tell() - 4;
    // The gap is written as zeros whatever it held. From 100 with the file at 116 after the code,
    // codeAt is 112 and 12 zeros are written.
    fillZeros(destination, (int)(codeAt - start));
    // Back onto the start code, so that the caller's next search finds it.
    if (code >= 0)
        m_file->seek(codeAt);
}

}  // namespace qorv
