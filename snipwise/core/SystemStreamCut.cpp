// The cut steps of qorv::SystemStream: the time search, the system-header
// pack, the start of a copy at a group of pictures and the copy up to an
// end time, all with SCR, PTS and DTS rewritten as source + offset - base.
//
// Packs are copied whole or not at all: a pack header is written with the
// first packet of its pack that is written, and a written pack is filled
// up to its source size with padding, so VCD, SVCD and DVD pack sizes
// survive bytes that a cut takes out of a pack.
#include "snipwise/SystemStream.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/GroupHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "CutState.h"
#include "StartCodeScan.h"
#include "DebugTrace.h"

#include <string.h>

namespace qorv {

namespace {

const __int64 kNoPosition = 0x7FFFFFFFFFFFFFFFll;
// Bytes of video the start and end plans look through at most.
const __int64 kPlanLimit = 64ll * 1024 * 1024;
// Once the video of a cut start is written, audio is waited for this far.
const __int64 kAudioWait = 4ll * 1024 * 1024;

bool isAudioCode(int code)
{
    return mpegcore::isAudioStreamId(code) || code == mpegcore::kPrivateStream1Id;
}

unsigned ms(const SystemTimeCode& t)
{
    return t.getMS();
}

// (a - b) in ms, 0 when a is not later.
unsigned msAfter(const SystemTimeCode& a, const SystemTimeCode& b)
{
    return a.ticks() > b.ticks() ? (unsigned)((a.ticks() - b.ticks()) / 90) : 0;
}

bool readLength(hugefile* file, int* length)
{
    unsigned char field[2];
    if (file->read(field, 2) != 2)
        return false;
    *length = field[0] << 8 | field[1];
    return true;
}

}  // namespace

CutState& SystemStream::cut()
{
    if (!m_cut)
        m_cut = new CutState;
    return *m_cut;
}

void SystemStream::setJoin(CutJoin* join)
{
    CutState& c = cut();
    c.join = join;
    if (join && join->haveScrFloor) {
        // The clock goes on from the interval before, never back.
        m_lastWrittenSCR = join->scrFloor;
        c.haveWrittenSCR = true;
    }
}

// ---- packs -------------------------------------------------------------------

__int64 SystemStream::packExtent(__int64 packPos)
{
    const __int64 saved = m_file->tell();
    const __int64 size = m_file->size();
    __int64 end = size;
    m_file->seek(packPos + 4);
    PackHeader header;
    if (header.read(m_file) >= 0) {
        for (;;) {
            int code = scan::nextCodeByte(m_file);
            if (code < 0)
                break;
            if (code == mpegcore::kPackHeaderCode || code == mpegcore::kProgramEndCode) {
                end = m_file->tell() - 4;
                break;
            }
            int length;
            if (code > mpegcore::kPackHeaderCode) {
                if (!readLength(m_file, &length))
                    break;
                m_file->skip(length);
            }
        }
    }
    m_file->seek(saved);
    return end > packPos ? end - packPos : 0;
}

void SystemStream::beginPack(hugefile* destination, __int64 packPos, const PackHeader& source, int type,
                             const SystemTimeCode* scrOffset, bool firstOfCut)
{
    finishPack();
    CutState& c = cut();
    c.out = destination;
    c.pack = source;
    c.packType = type;
    c.srcPackSize = packExtent(packPos);
    c.scrOffset = scrOffset ? *scrOffset : SystemTimeCode();
    if (firstOfCut)
        c.forceOffsetSCR = true;
    bool clamped = false;
    *c.pack.getSCR() = SystemTimeCode::rebased(source.getSCR(), &c.scrOffset, &m_scrBase, &clamped);
    c.pending = true;
    c.written = false;
}

bool SystemStream::writePendingPack(bool beforeAudio)
{
    CutState& c = cut();
    if (!c.pending || !c.out)
        return false;
    SystemTimeCode* scr = c.pack.getSCR();
    if (c.forceOffsetSCR) {
        *scr = c.scrOffset;
        c.forceOffsetSCR = false;
        DbgLog((LOG_TRACE, 2, "IF: 1st SCR: %d ms", (int)ms(*scr)));
    }
    if (c.join && !c.join->held.empty())
        writeHeldPacks(scr, beforeAudio);
    if (c.haveWrittenSCR && m_lastWrittenSCR.isGreater(scr)) {
        // Packs met before the one the copy started at: keep the clock rising.
        DbgLog((LOG_TRACE, 2, "Warning: SCR underflow(4)"));
        *scr = m_lastWrittenSCR;
    }
    int bytes = c.pack.write(c.out, c.packType);
    c.outPackStart = c.out->tell() - bytes;
    if (c.recordingTail && c.join)
        c.join->tail.note(c.outPackStart, c.pack, c.packType);
    m_lastWrittenSCR = *scr;
    c.haveWrittenSCR = true;
    c.pending = false;
    c.written = true;
    DbgLog((LOG_TRACE, 3, "Wrote formerly read PackHeader"));
    return true;
}

void SystemStream::writeHeldPacks(const SystemTimeCode* bound, bool all)
{
    CutState& c = cut();
    if (c.join && c.out)
        c.join->held.write(c.out, bound, all, &m_lastWrittenSCR, &c.haveWrittenSCR);
}

void SystemStream::finishPack()
{
    if (!m_cut)
        return;
    CutState& c = *m_cut;
    if (c.written && c.out) {
        __int64 used = c.out->tell() - c.outPackStart;
        if (used < c.srcPackSize)
            cut::writeGap(c.out, (int)(c.srcPackSize - used), c.packType == PACK_MPEG1);
    }
    c.written = false;
    c.pending = false;
}

namespace {

// One packet write of the cut: header rewritten, payload ranges copied.
struct PacketWrite {
    const PacketHeader* header = nullptr;
    __int64 payloadStart = 0;
    const __int64* ranges = nullptr;
    int count = 0;
    const unsigned char* head4 = nullptr;  // replaces the payload's first 4 bytes
    bool keepTime = true;
    const SystemTimeCode* dtsBase = nullptr;
    int* zeroRun = nullptr;  // video: counts the picture starts copied
    int pictures = 0;
    const std::vector<std::pair<__int64, unsigned char>>* patches = nullptr;
};

// The write of a video packet's kept payload ranges, counting into the
// cut's zero run and applying its patches.
PacketWrite videoWrite(const PacketHeader& h, __int64 payloadStart, const __int64* ranges, int count, bool keep,
                       CutState& c)
{
    PacketWrite w;
    w.header = &h;
    w.payloadStart = payloadStart;
    w.ranges = ranges;
    w.count = count;
    w.keepTime = keep;
    w.zeroRun = &c.esZeros;
    w.patches = &c.patches;
    return w;
}

}  // namespace

// The shared time search of gotoTimeCode and findPacketPosFromTimecode.
int SystemStream::searchTime(SystemTimeCode* target, const SystemTimeCode* firstVideoDTS, hugefile* destination,
                             SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset, int systemHeaders, bool findMode)
{
    static const __int64 distance[4] = {0, 8000000ll, 50000000ll, 300000000ll};
    if (!m_file || !m_file->isOpen())
        return 1;
    const unsigned __int64 relative = target ? target->ticks() : 0;
    const SystemTimeCode first = firstVideoDTS ? *firstVideoDTS : SystemTimeCode();
    const unsigned __int64 absolute = relative + first.ticks();
    DbgLog((LOG_TRACE, 1, "Start Time: %d", (int)(relative / 90)));
    int level;
    if (findMode)
        level = relative > 90000 ? 3 : 0;
    else
        level = systemHeaders == 0 ? 3 : 0;
    if (relative <= 90000)
        level = 0;
    if (findMode)
        systemHeaders = 0;
    const __int64 size = m_file->size();
    __int64 saved = m_file->tell();
    __int64 packPos = -1;
    bool haveTime = false;
    unsigned __int64 lastTime = 0;
    for (;;) {
        if (level > 0 && haveTime && systemHeaders == 0) {
            haveTime = false;
            if (lastTime > absolute) {
                m_file->seek(saved);
                packPos = saved;
                --level;
            }
            if (level > 0) {
                saved = packPos >= 0 ? packPos : m_file->tell();
                const __int64 to = m_file->tell() + distance[level];
                DbgLog((LOG_TRACE, 2, "GENERIC SKIP %d -> %f", level, (double)to));
                bool resynced = false;
                if (to < size) {
                    m_file->seek(to);
                    for (int code; (code = scan::nextCodeByte(m_file)) >= 0;) {
                        if (code == mpegcore::kPackHeaderCode) {
                            m_file->skip(-4);
                            resynced = true;
                            DbgLog((LOG_TRACE, 3, "next pack found"));
                            break;
                        }
                        int length;
                        if (code > mpegcore::kPackHeaderCode) {
                            if (!readLength(m_file, &length))
                                break;
                            m_file->skip(length);
                        } else {
                            DbgLog((LOG_TRACE, 3, "nextStartCode %x at %d%3d", 0x100 + code,
                                    (int)(m_file->tell() / 1000000), (int)(m_file->tell() % 1000)));
                        }
                    }
                }
                if (!resynced) {
                    m_file->seek(saved);
                    packPos = saved;
                    --level;
                    continue;
                }
            }
        }
        const int code = scan::nextCodeByte(m_file);
        if (code < 0) {
            if (level > 0) {
                m_file->seek(saved);
                packPos = saved;
                --level;
                haveTime = false;
                continue;
            }
            DbgLog((LOG_TRACE, 1, "EOF :("));
            return 1;
        }
        const __int64 at = m_file->tell() - 4;
        if (code == mpegcore::kPackHeaderCode) {
            packPos = at;
            DbgLog((LOG_TRACE, 4, "Pack"));
            PackHeader pack;
            if (pack.read(m_file) < 0)
                continue;
        } else if (code == mpegcore::kSystemHeaderCode) {
            if (systemHeaders > 0 && destination && packPos >= 0) {
                DbgLog((LOG_TRACE, 2, "Additional SH found:"));
                --systemHeaders;
                m_file->seek(packPos);
                copySystemHeader(destination, ptsOffset, scrOffset, true);
                if (systemHeaders == 0) {
                    level = 3;
                    if (relative <= 90000) {
                        m_file->seek(0);
                        return 0;
                    }
                    saved = m_file->tell();
                }
            } else {
                DbgLog((LOG_TRACE, 4, "..skipping SH"));
                int length;
                if (!readLength(m_file, &length))
                    continue;
                m_file->skip(length);
            }
        } else if (isAudioCode(code) || code == mpegcore::kVideoStreamId) {
            PacketHeader header;
            int r = header.read(m_file, 0x100 + code);
            if (r < 0)
                continue;
            if (r == 0) {
                lastTime = (code == mpegcore::kVideoStreamId ? header.getDTS() : header.getPTS())->ticks();
                haveTime = true;
                if (systemHeaders > 0 && lastTime > first.ticks() + 900000ull) {
                    systemHeaders = 0;
                    level = relative <= 90000 ? 0 : 3;
                    saved = packPos >= 0 ? packPos : at;
                }
                if (code == mpegcore::kVideoStreamId && level == 0 && lastTime >= absolute) {
                    DbgLog((LOG_TRACE, 1, "start time found!"));
                    DbgLog((LOG_TRACE, 1, "Start Time: %d", (int)(lastTime / 90)));
                    m_file->seek(packPos >= 0 ? packPos : at);
                    return 0;
                }
            }
            m_file->seek(header.bodyEnd());
        } else if (code > mpegcore::kPackHeaderCode) {
            int length;
            if (!readLength(m_file, &length))
                continue;
            m_file->skip(length);
        }
    }
}

int SystemStream::gotoTimeCode(hugefile* destination, SystemTimeCode* target, SystemTimeCode* firstVideoDTS,
                               SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset, int systemHeaders,
                               ProgressCallback callback)
{
    (void)callback;
    DbgLog((LOG_TRACE, 1, "** gotoTimeCode **"));
    return searchTime(target, firstVideoDTS, destination, ptsOffset, scrOffset, systemHeaders, false);
}

int SystemStream::findPacketPosFromTimecode(SystemTimeCode* target)
{
    DbgLog((LOG_TRACE, 1, "** findPacketPosFromTimecode **"));
    reset();
    return searchTime(target, firstVideoDTS(), nullptr, nullptr, nullptr, 0, true);
}

int SystemStream::findPacketWithIFrameFromTimecode(SystemTimeCode* target)
{
    if (findPacketPosFromTimecode(target) != 0)
        return -1;
    for (int code; (code = scan::nextCodeByte(m_file)) >= 0;) {
        const __int64 at = m_file->tell() - 4;
        if (code == mpegcore::kPackHeaderCode) {
            PackHeader pack;
            pack.read(m_file);
            continue;
        }
        if (code < mpegcore::kSystemHeaderCode)
            continue;
        PacketHeader header;
        int r = header.read(m_file, 0x100 + code);
        if (r < 0)
            break;
        if (code == mpegcore::kVideoStreamId) {
            const __int64 end = header.bodyEnd();
            for (int c; (c = scan::nextCodeByte(m_file, end)) >= 0;) {
                if (c != 0)
                    continue;
                PictureHeader picture;
                picture.read(m_file);
                if (picture.pictureCodingType == PICTURE_I) {
                    m_file->seek(at);
                    return 0;
                }
            }
        }
        m_file->seek(header.bodyEnd());
    }
    return -1;
}

int SystemStream::getTimeFromPacket(SystemTimeCode* target)
{
    if (!target || findPacketWithIFrameFromTimecode(target) != 0)
        return -1;
    const __int64 at = m_file->tell();
    m_file->skip(4);
    PacketHeader header;
    int r = header.read(m_file, MPEG2_VIDEO_STREAM);
    m_file->seek(at);
    if (r != 0)
        return SW_ERR_NO_VIDEO_TIME;
    *target = *header.getPTS();
    return 0;
}

int SystemStream::getTimeOfNextIFrameFromTime(int msFrom)
{
    SystemTimeCode t;
    t.createFromMS(msFrom);
    int r = getTimeFromPacket(&t);
    if (r == -1)
        return -1;
    if (r != 0) {
        DbgLog((LOG_ERROR, 1, "SystemStream: getTimeFromPacket Error"));
        return SW_ERR_NO_VIDEO_TIME;
    }
    return (int)msAfter(t, *firstVideoPTS());
}

// ---- system-header pack ------------------------------------------------------------

int SystemStream::copySystemHeader(hugefile* destination, SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset,
                                   bool replace)
{
    DbgLog((LOG_TRACE, 1, "copySystemHeader"));
    if (!m_file || !destination)
        return -1;
    int code;
    while ((code = scan::nextCodeByte(m_file)) >= 0 && code != mpegcore::kPackHeaderCode) {
    }
    if (code < 0)
        return -1;
    const __int64 packPos = m_file->tell() - 4;
    PackHeader pack;
    const int type = pack.read(m_file);
    if (type < 0)
        return -1;
    m_scrBase = *pack.getSCR();
    beginPack(destination, packPos, pack, type, scrOffset, true);
    DbgLog((LOG_TRACE, 1, "Start SCR: %d ms", (int)(scrOffset ? ms(*scrOffset) : 0)));
    if (scan::nextCodeByte(m_file) != mpegcore::kSystemHeaderCode) {
        DbgLog((LOG_ERROR, 1, "SystemHeader expected!"));
        cut().pending = false;
        cut().forceOffsetSCR = false;
        m_file->seek(packPos);
        return SW_ERR_SYSTEM_HEADER;
    }
    SystemHeader header;
    if (header.read(m_file) != 0) {
        cut().pending = false;
        return -1;
    }
    StreamState::setSystemHeader(&header);
    writePendingPack();
    writeStartcode(destination, MPEG2_SYSTEM_HEADER_CODE);
    header.write(destination);
    const SystemTimeCode zero;
    while ((code = scan::nextCodeByte(m_file)) >= 0) {
        if (code == mpegcore::kPackHeaderCode || code == mpegcore::kProgramEndCode) {
            m_file->skip(-4);
            break;
        }
        if (code < mpegcore::kSystemHeaderCode)
            continue;
        if (code == 0xBE) {
            DbgLog((LOG_TRACE, 4, "P"));
            writeStartcode(destination, 0x100 + code);
            copyPacket(destination, 0x100 + code);
        } else if (code == mpegcore::kVideoStreamId || isAudioCode(code)) {
            if (replace) {
                DbgLog((LOG_TRACE, 2,
                        code == mpegcore::kVideoStreamId
                            ? "Video Frame in System Header Pack - replaced with Padding"
                            : "Audio Frame in System Header Pack - replaced with Padding"));
                writeStartcode(destination, MPEG2_PADDING_STREAM);
                replacePacketWithPadding(destination);
            } else {
                writeStartcode(destination, 0x100 + code);
                PacketHeader packet;
                SystemTimeCode newPts;
                if (packet.readModifyWrite(m_file, destination, &m_cutPTS, ptsOffset ? ptsOffset : &zero, &newPts,
                                           nullptr, 0, 0) < 0)
                    break;
                DbgLog((LOG_TRACE, 3, "IFrame/Audio+%d-%d", (int)(ptsOffset ? ms(*ptsOffset) : 0), (int)ms(m_cutPTS)));
                copyBuffered(destination, (int)(packet.bodyEnd() - m_file->tell()));
            }
        } else {
            writeStartcode(destination, 0x100 + code);
            copyPacket(destination, 0x100 + code);
        }
    }
    finishPack();
    return 0;
}

// ---- packet writing of the cut ----------------------------------------------------------

namespace {

// Picture start codes (00 00 01 00) in the next `n` bytes of a stream.
// `zeros` carries what the bytes before left: the zero bytes just passed
// (2 stands for two or more), or -1 when the code byte of a prefix is next.
int countPictureCodes(const unsigned char* buffer, int n, int& zeros)
{
    int pictures = 0;
    int z = zeros;
    for (int k = 0; k < n; ++k) {
        if (z == 0)
            k = mpegcore::resumeAtPrefix(buffer, k, n);
        const unsigned char b = buffer[k];
        if (z >= 2 && b == 1) {
            // 00 00 01: the code byte follows (in this buffer or the next)
            z = -1;
        } else if (z == -1) {
            if (b == 0x00)
                ++pictures;
            z = b == 0 ? 1 : 0;
        } else if (b != 0) {
            z = 0;
        } else {
            // A run of zeros, as a constant-rate stream stuffs before its
            // start codes, is passed over a word at a time.
            int j = k + 1;
            while (j + 4 <= n) {
                uint32_t word;
                memcpy(&word, buffer + j, 4);
                if (word != 0)
                    break;
                j += 4;
            }
            while (j < n && buffer[j] == 0)
                ++j;
            z = z + (j - k) >= 2 ? 2 : z + (j - k);
            k = j - 1;
        }
    }
    zeros = z;
    return pictures;
}

// Writes one packet of the cut; returns the rewrite result (0 stamps
// written, 1 none, -96 end of file).
int writeCutPacket(SystemStream& stream, hugefile* source, hugefile* out, unsigned code, PacketWrite& w,
                   const SystemTimeCode* base, const SystemTimeCode* offset, SystemTimeCode* newPts)
{
    (void)stream;
    const PacketHeader& h = *w.header;
    __int64 kept = w.head4 ? 4 : 0;
    for (int i = 0; i < w.count; ++i)
        kept += w.ranges[2 * i + 1] - w.ranges[2 * i];
    const __int64 headerBytes = w.payloadStart - h.bodyStart();
    const int delta = (int)(headerBytes + kept - h.getPacketLength());
    SystemStream::writeStartcode(out, code);
    source->seek(h.bodyStart() - 2);
    PacketHeader again;
    int r = w.keepTime ? again.readModifyWriteDtsBase(source, out, base, w.dtsBase, offset, newPts, nullptr, delta)
                       : again.copyWithoutTimeStamps(source, out, delta);
    if (r < 0)
        return r;
    if (w.head4)
        out->write(w.head4, 4);
    unsigned char buffer[4096];
    w.pictures = 0;
    for (int i = 0; i < w.count; ++i) {
        source->seek(w.ranges[2 * i]);
        for (__int64 left = w.ranges[2 * i + 1] - w.ranges[2 * i]; left > 0;) {
            const int want = left < (__int64)sizeof buffer ? (int)left : (int)sizeof buffer;
            const __int64 at = source->tell();
            const int got = source->read(buffer, want);
            if (got <= 0)
                break;
            if (w.patches)
                for (const auto& patch : *w.patches)
                    if (patch.first >= at && patch.first < at + got)
                        buffer[patch.first - at] = patch.second;
            out->write(buffer, got);
            left -= got;
            if (w.zeroRun)
                w.pictures += countPictureCodes(buffer, got, *w.zeroRun);
        }
    }
    source->seek(h.bodyEnd());
    return w.keepTime ? r : 1;
}

}  // namespace

namespace {

// Ticks of the audio frames that begin in [from, to), walked from the
// frame start at `first` (or the first one found there when it is -1).
// A frame whose header runs past `to` counts as long as the one before.
double framesIn(hugefile* file, __int64 from, __int64 to, bool ac3, __int64 first)
{
    const __int64 at = first >= 0 ? first : cut::findAudioSync(file, from, to, ac3);
    if (at < 0 || to - at > 65536)
        return 0;
    std::vector<unsigned char> b((size_t)(to - at));
    file->seek(at);
    const int n = file->read(b.data(), (int)b.size());
    const int header = ac3 ? 5 : 4;
    double ticks = 0, last = 0;
    for (int p = 0; p < n;) {
        if (p + header > n) {
            ticks += last;
            break;
        }
        const int bytes = cut::audioFrameBytes(&b[p], ac3);
        const double t = cut::audioFrameTicks(&b[p], ac3);
        if (bytes <= 0 || t <= 0)
            break;
        ticks += t;
        last = t;
        p += bytes;
    }
    return ticks;
}

SystemTimeCode later(const SystemTimeCode& t, double ticks)
{
    return SystemTimeCode::fromTicks(t.ticks() + (unsigned __int64)(ticks + 0.5));
}

// Audio that begins this close before the end of what is written counts
// as following it (time stamps are whole ticks, frames not).
const double kAudioSlack = 10;

}  // namespace

// With the file just after an audio packet's start code: the first packet
// of a stream is cut to its first frame that begins neither before the
// interval's clock base nor before the end of the audio the interval
// before wrote (earlier packets are dropped), the packet after the one
// that reaches the end time is cut after its last frame, packets after
// that are dropped, all others copied. LPCM goes by whole packets.
// endTarget < 0: no end check. Returns 1 when written, 0 when dropped,
// -96 at the end.
int SystemStream::copyAudio(unsigned code, const SystemTimeCode* ptsOffset, __int64 endTarget)
{
    CutState& c = cut();
    PacketHeader h;
    const int r = h.read(m_file, code);
    if (r < 0)
        return SW_ERR_EOF;
    const __int64 size = m_file->size();
    const __int64 payloadStart = m_file->tell();
    const __int64 end = h.bodyEnd() < size ? h.bodyEnd() : size;
    int key = (int)(code & 0xFF);
    bool ac3 = false, lpcm = false;
    unsigned char sub[7] = {0, 0, 0, 0, 0, 0, 0};
    if (code == MPEG2_PRIVATE_STREAM_1) {
        if (end - payloadStart < 4 || m_file->read(sub, 4) != 4) {
            m_file->seek(h.bodyEnd());
            return 0;
        }
        ac3 = sub[0] >= 0x80 && sub[0] <= 0x87;
        lpcm = sub[0] >= 0xA0 && sub[0] <= 0xA7 && end - payloadStart >= 7 && m_file->read(sub + 4, 3) == 3;
        key = sub[0];
    }
    const SystemTimeCode zero;
    const SystemTimeCode* offset = ptsOffset ? ptsOffset : &zero;
    PacketWrite w;
    w.header = &h;
    w.payloadStart = payloadStart;
    __int64 ranges[2];
    w.ranges = ranges;
    SystemTimeCode newPts;
    // The whole payload, with the packet's time stamp when it has one.
    auto writeWhole = [&](bool beforeAudio) {
        ranges[0] = payloadStart;
        ranges[1] = end;
        w.count = 1;
        w.keepTime = r == 0;
        writePendingPack(beforeAudio);
        writeCutPacket(*this, m_file, c.out, code, w, &c.clockBase, offset, &newPts);
    };
    if (code == MPEG2_PRIVATE_STREAM_1 && !ac3 && !lpcm) {
        // Sub-pictures and other private data go along once their pack is written.
        if (!c.written) {
            m_file->seek(h.bodyEnd());
            return 0;
        }
        writeWhole(false);
        return 1;
    }
    CutAudioTrack& track = c.audio[key];
    const __int64 syncFrom = payloadStart + (ac3 ? 4 : lpcm ? 7 : 0);
    unsigned char head[4] = {sub[0], sub[1], 0, 0};
    if (track.done) {
        DbgLog((LOG_TRACE, 4, "skip audio (done allready)"));
        m_file->seek(h.bodyEnd());
        return 0;
    }
    const SystemTimeCode* floor = nullptr;
    if (c.join) {
        auto it = c.join->audioEnd.find(key);
        if (it != c.join->audioEnd.end())
            floor = &it->second;
    }
    const bool before = !track.started && (r != 0 || h.getPTS()->ticks() < c.clockBase.ticks());
    if (lpcm) {
        // The stamp belongs to the first access unit; the samples before it
        // (the pointer counts 4 for the first sample byte) come earlier.
        const double perTick = cut::lpcmBytesPerTick(sub[5]);
        const int pointer = sub[2] << 8 | sub[3];
        const double lead = pointer > 4 ? (pointer - 4) / perTick : 0;
        bool drop = before || track.final;
        if (!drop && !track.started && floor) {
            const SystemTimeCode out = SystemTimeCode::rebased(h.getPTS(), offset, &c.clockBase, nullptr);
            drop = (double)out.ticks() - lead < (double)floor->ticks() - kAudioSlack;
        }
        if (drop) {
            if (track.final)
                track.done = true;
            m_file->seek(h.bodyEnd());
            return 0;
        }
        writeWhole(true);
        if (!track.started) {
            DbgLog((LOG_TRACE, 2, "1st Audio PTS: %d ms", (int)ms(*h.getPTS())));
            track.started = true;
            if (c.mainAudio < 0)
                c.mainAudio = key;
        }
        const double samples = (end - syncFrom) / perTick;
        if (r == 0) {
            track.end = later(newPts, samples - lead);
            track.haveEnd = true;
            m_lastWrittenPTS = newPts;
        } else if (track.haveEnd) {
            track.end = later(track.end, samples);
        }
        if (endTarget >= 0 && r == 0 && (__int64)h.getPTS()->ticks() >= endTarget)
            track.final = true;
        return 1;
    }
    if (!track.started) {
        const __int64 sync = before ? -1 : cut::findAudioSync(m_file, syncFrom, end, ac3);
        __int64 start = sync;
        double skipped = 0;  // ticks of the frames dropped from the packet's front
        if (sync >= 0 && floor) {
            // The frames that would begin before the audio written last ends go.
            const SystemTimeCode out = SystemTimeCode::rebased(h.getPTS(), offset, &c.clockBase, nullptr);
            std::vector<unsigned char> b((size_t)(end - sync));
            m_file->seek(sync);
            const int n = m_file->read(b.data(), (int)b.size());
            const int header = ac3 ? 5 : 4;
            int p = 0;
            while (start >= 0 && (double)out.ticks() + skipped < (double)floor->ticks() - kAudioSlack) {
                const int bytes = p + header <= n ? cut::audioFrameBytes(&b[p], ac3) : 0;
                const double t = bytes > 0 ? cut::audioFrameTicks(&b[p], ac3) : 0;
                if (bytes <= 0 || t <= 0 || p + bytes >= n) {
                    start = -1;  // no frame of this packet begins late enough
                    break;
                }
                p += bytes;
                skipped += t;
            }
            if (start >= 0)
                start = sync + p;
        }
        if (start < 0) {
            m_file->seek(h.bodyEnd());
            return 0;
        }
        DbgLog((LOG_TRACE, 2, "1st Audio PTS: %d ms", (int)ms(*h.getPTS())));
        ranges[0] = start;
        ranges[1] = end;
        w.count = 1;
        if (ac3) {
            // The first access unit now follows the substream header at once.
            head[2] = 0;
            head[3] = 1;
            w.head4 = head;
        }
        // The stamp moves with the frames dropped in front of it.
        const SystemTimeCode shifted = later(*offset, skipped);
        writePendingPack(true);
        writeCutPacket(*this, m_file, c.out, code, w, &c.clockBase, &shifted, &newPts);
        DbgLog((LOG_TRACE, 3, "IFrame/Audio+%d-%d", (int)ms(*offset), (int)ms(m_cutPTS)));
        track.started = true;
        track.end = later(newPts, framesIn(m_file, start, end, ac3, start));
        track.haveEnd = true;
        m_file->seek(h.bodyEnd());
        if (c.mainAudio < 0)
            c.mainAudio = key;
    } else if (track.final) {
        const __int64 sync = cut::findAudioSync(m_file, syncFrom, end, ac3);
        DbgLog((LOG_TRACE, 2, "copying final audio packet"));
        if (sync < 0) {
            DbgLog((LOG_TRACE, 2, "EOF while seeking through final Audio Packet"));
            ranges[0] = syncFrom;
            ranges[1] = end;
        } else {
            ranges[0] = syncFrom;
            ranges[1] = sync;
            track.done = true;
        }
        if (ranges[1] <= ranges[0] && !ac3) {
            m_file->seek(h.bodyEnd());
            return 0;
        }
        w.count = 1;
        // No frame starts in what is kept: the packet's time stamp goes.
        w.keepTime = sync < 0 && r == 0;
        if (ac3) {
            head[1] = sync < 0 ? sub[1] : 0;
            head[2] = sync < 0 ? sub[2] : 0;
            head[3] = sync < 0 ? sub[3] : 0;
            w.head4 = head;
        }
        writePendingPack(true);
        writeCutPacket(*this, m_file, c.out, code, w, &c.clockBase, offset, &newPts);
        DbgLog((LOG_TRACE, 3, "Final Audio+%d-%d", (int)ms(*offset), (int)ms(m_cutPTS)));
    } else {
        writeWhole(true);
        DbgLog((LOG_TRACE, 4, "CTTC(Audio)+%d-%d", (int)ms(*offset), (int)ms(m_cutPTS)));
        // Where the frames that begin in this packet end.
        const double frames = framesIn(m_file, syncFrom, end, ac3, -1);
        if (r == 0) {
            track.end = later(newPts, frames);
            track.haveEnd = true;
        } else if (track.haveEnd) {
            track.end = later(track.end, frames);
        }
        m_file->seek(h.bodyEnd());
        if (endTarget >= 0 && r == 0 && (__int64)h.getPTS()->ticks() >= endTarget) {
            DbgLog(
                (LOG_TRACE, 2, "Audio Packet End Time Reached: %d > %d", (int)ms(*h.getPTS()), (int)(endTarget / 90)));
            track.final = true;
        }
    }
    if (w.keepTime && r == 0)
        m_lastWrittenPTS = newPts;
    return 1;
}

// ---- cut start -------------------------------------------------------------------------

namespace {

// Phase (i): where the cut starts, from the video elementary stream. A
// group start, its sequence header before it, and for an open group the
// leading B pictures after its I picture that are taken out (with the
// pictures after them, whose temporal references count from 0 again).
// False when no group start is found.
bool planCutStart(cut::VideoEs& es, CutStartPlan& plan)
{
    enum { SEARCH, WAIT_I, AFTER_I, IN_B, RENUMBER, DONE } state = SEARCH;
    __int64 sequence = -1;
    cut::EsCode code;
    while (state != DONE && es.next(&code)) {
        if (state == RENUMBER) {
            // The rest of the group, up to the next group or sequence header.
            if (code.code == 0xB3 || code.code == 0xB8)
                state = DONE;
            else if (code.code == 0x00)
                plan.groupPictures.push_back(code);
            continue;
        }
        if (code.code == 0xB3) {
            if (state == SEARCH)
                sequence = code.pos;
            else if (state == IN_B) {
                plan.removeTo = code.pos;
                state = DONE;
            } else if (state == AFTER_I)
                state = DONE;
            DbgLog((LOG_TRACE, 3, "IFA: Sequence_Header"));
        } else if (code.code == 0xB8) {
            if (state == IN_B) {
                plan.removeTo = code.pos;
                state = DONE;
            } else if (state == SEARCH) {
                // The cut PTS: the last video time stamp at or before this group.
                int withTime = -1;
                for (int k = code.packet; k >= 0; --k)
                    if (es.packets()[k].hasTime) {
                        withTime = k;
                        break;
                    }
                if (withTime < 0 || code.packet < 0) {
                    sequence = -1;
                    continue;
                }
                const cut::VideoPacket& p = es.packets()[withTime];
                plan.cutPTS =
                    *(p.header.getTimeKind() == PacketHeader::TIME_PTS_DTS ? p.header.getDTS() : p.header.getPTS());
                plan.scrBase = es.packets()[code.packet].packSCR;
                plan.gop = code.pos;
                plan.videoStart = sequence >= 0 ? sequence : code.pos;
                state = code.closedGop ? DONE : WAIT_I;
            } else if (state == AFTER_I) {
                state = DONE;
            }
        } else if (code.code == 0x00) {
            if (state == SEARCH)
                sequence = -1;
            else if (state == WAIT_I) {
                plan.iPicture = code.pos;
                plan.groupPictures.push_back(code);
                state = code.pictureType == PICTURE_I ? AFTER_I : DONE;
            } else if (state == AFTER_I) {
                if (code.pictureType == PICTURE_B) {
                    plan.removeFrom = code.pos;
                    plan.removedPictures = 1;
                    state = IN_B;
                } else {
                    state = DONE;
                }
            } else if (state == IN_B) {
                if (code.pictureType != PICTURE_B) {
                    plan.removeTo = code.pos;
                    plan.groupPictures.push_back(code);
                    state = RENUMBER;
                } else {
                    ++plan.removedPictures;
                }
            }
        }
    }
    if (state == SEARCH)
        return false;
    if (state == IN_B)
        plan.removeTo = kNoPosition;  // B pictures up to the end of what was looked at
    return true;
}

// The patches that renumber the group's temporal references from 0 once
// its leading B pictures are gone.
void renumberGroup(hugefile* file, const CutStartPlan& plan, std::vector<std::pair<__int64, unsigned char>>& patches)
{
    for (const cut::EsCode& p : plan.groupPictures) {
        const int t = p.temporalReference - plan.removedPictures;
        if (t < 0 || p.headerPos[0] < 0 || p.headerPos[1] < 0)
            continue;
        file->seek(p.headerPos[1]);
        unsigned char second = 0;
        file->readByte(&second);
        patches.emplace_back(p.headerPos[0], (unsigned char)(t >> 2));
        patches.emplace_back(p.headerPos[1], (unsigned char)((second & 0x3F) | ((t & 3) << 6)));
    }
}

}  // namespace

int SystemStream::copyNextPackWithIFrame(hugefile* destination, SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset,
                                         SystemTimeCode* cutOut, bool firstInterval)
{
    if (!m_file || !destination)
        return -1;
    CutState& c = cut();
    c.out = destination;
    c.audio.clear();
    c.mainAudio = -1;
    c.haveVideoDTS = false;
    c.picturesSinceDTS = 0;
    c.esZeros = 0;
    c.frameTicks = m_frameRate > 0 ? (int)(90000.0 / m_frameRate + 0.5) : 3600;
    c.maxSourceVideoPTS = SystemTimeCode();
    c.recordingTail = false;
    StreamState::setLastProgress(-2);
    const SystemTimeCode zero;
    const SystemTimeCode* offset = ptsOffset ? ptsOffset : &zero;

    DbgLog((LOG_TRACE, 1, " ----- Phase (i) -----"));
    const __int64 packPos = m_file->tell();
    cut::VideoEs es(m_file, packPos, kPlanLimit);
    CutStartPlan plan;
    if (!planCutStart(es, plan)) {
        DbgLog((LOG_ERROR, 1, "copyNextPackWithIFrame: no group start"));
        m_file->seek(packPos);
        return SW_ERR_NO_GROUP_START;
    }
    c.patches.clear();
    if (plan.removeFrom >= 0)
        renumberGroup(m_file, plan, c.patches);
    m_cutPTS = plan.cutPTS;
    m_scrBase = plan.scrBase;
    c.clockBase =
        SystemTimeCode::fromTicks(plan.cutPTS.ticks() + (unsigned __int64)plan.removedPictures * c.frameTicks);
    if (cutOut)
        *cutOut = plan.cutPTS;
    DbgLog((LOG_TRACE, 1, "cut PTS: %d ms", (int)ms(m_cutPTS)));
    if (ptsOffset && scrOffset) {
        // The packs keep the lead over their time stamps that they had in the
        // source (SCR and stamps move by one amount), so that a player paced
        // by the SCR has each picture and frame in time. The first interval
        // starts its time stamps later where the SCR would have to go below
        // what is written already (or below 0); in a later one the first packs
        // wait for the SCR of the interval before's last picture (each pack's
        // SCR is kept from going back as it is written).
        const unsigned __int64 lead =
            c.clockBase.ticks() > m_scrBase.ticks() ? c.clockBase.ticks() - m_scrBase.ticks() : 0;
        const unsigned __int64 floor = c.haveWrittenSCR ? m_lastWrittenSCR.ticks() : 0;
        unsigned __int64 pts = ptsOffset->ticks();
        if (firstInterval && pts < floor + lead)
            pts = floor + lead;
        const unsigned __int64 scr = pts > lead ? pts - lead : 0;
        *ptsOffset = SystemTimeCode::fromTicks(pts);
        *scrOffset = SystemTimeCode::fromTicks(scr);
        DbgLog((LOG_TRACE, 1, "lead %d ms: TimeOffset PTS: %d SCR: %d", (int)(lead / 90), (int)ms(*ptsOffset),
                (int)ms(*scrOffset)));
    }
    DbgLog((LOG_TRACE, 2, "IFRAME SKIP = Next Pack reached"));

    DbgLog((LOG_TRACE, 1, " ----- Phase (ii) -----"));
    m_file->seek(packPos);
    copyCutStart(destination, es, plan, offset, scrOffset);
    return -1;
}

// Phase (ii): the packs from the plan's pack on, the video from the plan's
// start without the removed B pictures, until the video is written and the
// main audio has begun (or kAudioWait bytes have passed).
void SystemStream::copyCutStart(hugefile* destination, cut::VideoEs& es, const CutStartPlan& plan,
                                const SystemTimeCode* offset, const SystemTimeCode* scrOffset)
{
    CutState& c = cut();
    CutStartCopy copy;
    copy.outStart = destination->tell();
    copy.videoEnd = plan.removeFrom >= 0 ? plan.removeTo : plan.videoStart;
    c.forceOffsetSCR = true;
    for (;;) {
        if (copy.videoDone && (c.mainAudio >= 0 || m_file->tell() - copy.videoDoneAt > kAudioWait))
            break;
        const int sc = scan::nextCodeByte(m_file);
        if (sc < 0)
            break;
        const __int64 at = m_file->tell() - 4;
        if (sc == mpegcore::kPackHeaderCode) {
            PackHeader pack;
            const int type = pack.read(m_file);
            if (type < 0)
                break;
            beginPack(destination, at, pack, type, scrOffset, false);
        } else if (sc == mpegcore::kVideoStreamId) {
            if (!copyStartVideoPacket(destination, at, es, plan, offset, copy))
                break;
        } else if (isAudioCode(sc)) {
            if (copyAudio(0x100 + sc, offset, -1) < 0)
                break;
        } else if (sc == mpegcore::kProgramEndCode) {
            continue;
        } else if (sc > mpegcore::kPackHeaderCode) {
            // Padding, system headers, navigation packets: only inside a pack
            // that is written anyway.
            if (c.written) {
                writeStartcode(destination, 0x100 + sc);
                copyPacket(destination, 0x100 + sc);
            } else {
                int length;
                if (!readLength(m_file, &length))
                    break;
                m_file->skip(length);
            }
        }
    }
}

// One video packet of the start: the part of its payload from the plan's
// start on that is kept, its stamp only while the picture it belongs to
// stays. The first packet after the video is left for the copy that
// follows.
bool SystemStream::copyStartVideoPacket(hugefile* destination, __int64 at, cut::VideoEs& es, const CutStartPlan& plan,
                                        const SystemTimeCode* offset, CutStartCopy& copy)
{
    CutState& c = cut();
    const bool removal = plan.removeFrom >= 0;
    PacketHeader h;
    const int r = h.read(m_file, MPEG2_VIDEO_STREAM);
    if (r < 0)
        return false;
    const __int64 payloadStart = m_file->tell();
    const __int64 size = m_file->size();
    const __int64 end = h.bodyEnd() < size ? h.bodyEnd() : size;
    if (copy.videoDone) {
        // Video after the start is the copy's business (copyToTimeCode):
        // step back so that it sees this packet.
        m_file->seek(at);
        return false;
    }
    if (end <= plan.videoStart) {
        DbgLog((LOG_TRACE, 4, "IF: VES"));
        m_file->seek(h.bodyEnd());
        return true;
    }
    __int64 ranges[4];
    const __int64 from = payloadStart > plan.videoStart ? payloadStart : plan.videoStart;
    const int n = removal ? cut::keptRanges(from, end, plan.removeFrom, plan.removeTo, ranges)
                          : cut::keptRanges(from, end, 0, 0, ranges);
    if (n > 0) {
        // The stamp stays only when the picture it belongs to stays.
        bool keep = r == 0;
        const int k = es.packetAtCode(at);
        if (keep && k >= 0 && es.packets()[k].firstPicture >= 0) {
            const __int64 fp = es.packets()[k].firstPicture;
            keep = false;
            for (int i = 0; i < n; ++i)
                keep = keep || (fp >= ranges[2 * i] && fp < ranges[2 * i + 1]);
        }
        PacketWrite w = videoWrite(h, payloadStart, ranges, n, keep, c);
        if (k >= 0 && es.packets()[k].firstPicture == plan.iPicture)
            w.dtsBase = &m_cutPTS;  // the first picture decodes at the offset itself
        writePendingPack();
        SystemTimeCode newPts;
        const int wr = writeCutPacket(*this, m_file, destination, 0x1E0, w, &c.clockBase, offset, &newPts);
        c.picturesSinceDTS += w.pictures;
        if (wr == 0) {
            m_lastWrittenPTS = newPts;
            c.lastVideoDTS = SystemTimeCode::rebased(h.getDTS(), offset, w.dtsBase ? w.dtsBase : &c.clockBase, nullptr);
            c.haveVideoDTS = true;
            c.picturesSinceDTS = w.pictures > 0 ? w.pictures - 1 : 0;
            if (h.getPTS()->isGreater(&c.maxSourceVideoPTS))
                c.maxSourceVideoPTS = *h.getPTS();
        }
        if (from == plan.videoStart)
            DbgLog((LOG_TRACE, 2, "IF: Packet Length %d Data before IFrame %d, IFrPos %d", h.getPacketLength(),
                    (int)(plan.videoStart - payloadStart), (int)(plan.gop - payloadStart)));
        else
            DbgLog((LOG_TRACE, 3,
                    n == 1 && ranges[0] == payloadStart && ranges[1] == end ? "copy whole packet"
                                                                            : "copy only until bframe"));
    } else {
        DbgLog((LOG_TRACE, 3, "Still in BFrame"));
        m_file->seek(h.bodyEnd());
    }
    if (end >= copy.videoEnd) {
        copy.videoDone = true;
        copy.videoDoneAt = m_file->tell();
        if (removal && !copy.closedMarked) {
            DbgLog((LOG_TRACE, 2, "---- skipbframes ----"));
            SetBrokenLink(destination, copy.outStart, destination->tell());
            copy.closedMarked = true;
        }
    }
    return true;
}

// ---- cut end -----------------------------------------------------------------------------

int SystemStream::copyToTimeCode(hugefile* destination, SystemTimeCode* endTarget, SystemTimeCode* ptsOffset,
                                 SystemTimeCode* scrOffset, SystemTimeCode* out, ProgressCallback callback)
{
    DbgLog((LOG_TRACE, 1, "** copyToTimeCode **"));
    DbgLog((LOG_TRACE, 1, "Lowest TimeCode: %d ms", (int)ms(m_cutPTS)));
    DbgLog((LOG_TRACE, 1, "copyToTimeCode: Copying..."));
    if (!m_file || !destination)
        return 1;
    CutState& c = cut();
    c.out = destination;
    const SystemTimeCode zero;
    const SystemTimeCode offset = ptsOffset ? *ptsOffset : zero;
    const __int64 end = endTarget ? (__int64)endTarget->ticks() : 0;
    const unsigned spanMs = endTarget ? msAfter(*endTarget, m_cutPTS) : 0;
    __int64 finalCut = -1;  // the video stops before this position once known
    std::vector<cut::VideoPacket> finalPackets;
    bool videoDone = false;
    bool reached = false;
    __int64 videoDoneAt = 0;
    int result = 1;
    for (;;) {
        const bool audioDone = c.mainAudio >= 0 ? c.audio[c.mainAudio].done : m_file->tell() - videoDoneAt > kAudioWait;
        if (videoDone && audioDone) {
            result = 0;
            break;
        }
        const int sc = scan::nextCodeByte(m_file);
        if (sc < 0)
            break;
        const __int64 at = m_file->tell() - 4;
        if (sc == mpegcore::kProgramEndCode) {
            DbgLog((LOG_TRACE, 2, "MPEG Program End Code, Ignoring!!!!"));
        } else if (sc == mpegcore::kPackHeaderCode) {
            if (StreamState::packAlignment() && at % 2048) {
                StreamState::setPackAlignment(0);
            }
            PackHeader pack;
            const int type = pack.read(m_file);
            if (type < 0)
                break;
            DbgLog((LOG_TRACE, 4, "Got New Pack Header"));
            if (videoDone && c.join && !c.recordingTail) {
                // From here on the packs carry only what the last picture leaves
                // to run out; the next interval weaves them into its own.
                finishPack();
                writeHeldPacks(nullptr, true);
                c.join->tailStart = destination->tell();
                c.join->scrFloor = m_lastWrittenSCR;
                c.join->haveScrFloor = c.haveWrittenSCR;
                c.recordingTail = true;
            }
            beginPack(destination, at, pack, type, scrOffset, false);
        } else if (sc == mpegcore::kSystemHeaderCode || sc == mpegcore::kPaddingStreamId ||
                   sc == mpegcore::kPrivateStream2Id) {
            writePendingPack();
            writeStartcode(destination, 0x100 + sc);
            copyPacket(destination, 0x100 + sc);
        } else if (isAudioCode(sc)) {
            const int r = copyAudio(0x100 + sc, &offset, end);
            if (r < 0)
                break;
            if (c.mainAudio >= 0 && c.audio[c.mainAudio].final)
                reached = true;
        } else if (sc == mpegcore::kVideoStreamId) {
            PacketHeader h;
            const int r = h.read(m_file, MPEG2_VIDEO_STREAM);
            if (r < 0)
                break;
            const __int64 payloadStart = m_file->tell();
            const __int64 size = m_file->size();
            const __int64 pend = h.bodyEnd() < size ? h.bodyEnd() : size;
            if (videoDone) {
                DbgLog((LOG_TRACE, 4, "skip video (done allready)"));
                m_file->seek(h.bodyEnd());
                continue;
            }
            if (finalCut < 0 && r == 0 && endTarget && (__int64)h.getPTS()->ticks() >= end) {
                DbgLog((LOG_TRACE, 2, "Video Packet End Time Reached: %d > %d", (int)ms(*h.getPTS()), (int)(end / 90)));
                reached = true;
                // The video ends before the next picture that is not a B picture
                // (or the next sequence or group header) after the one that
                // reached the end.
                cut::VideoEs es(m_file, at, kPlanLimit);
                cut::EsCode code;
                bool pastFirst = false;
                finalCut = kNoPosition;
                while (es.next(&code)) {
                    if (!pastFirst) {
                        pastFirst = code.code == 0x00;
                        continue;
                    }
                    if ((code.code == 0x00 && code.pictureType != PICTURE_B) || code.code == 0xB3 ||
                        code.code == 0xB8) {
                        finalCut = code.pos;
                        break;
                    }
                }
                if (finalCut == kNoPosition)
                    DbgLog((LOG_TRACE, 2, "No picture found in last Packet, still copying (%d)", h.getPacketLength()));
                finalPackets = es.packets();
                m_file->seek(payloadStart);
            }
            __int64 ranges[2] = {payloadStart, pend};
            int n = 1;
            bool keep = r == 0;
            if (finalCut >= 0) {
                if (payloadStart >= finalCut) {
                    n = 0;
                } else if (pend > finalCut) {
                    DbgLog((LOG_TRACE, 2, "-- copying final video packet --"));
                    ranges[1] = finalCut;
                    for (const cut::VideoPacket& p : finalPackets)
                        if (p.codePos == at)
                            keep = keep && p.firstPicture >= 0 && p.firstPicture < finalCut;
                }
                if (pend >= finalCut) {
                    videoDone = true;
                    videoDoneAt = m_file->tell();
                }
            }
            if (n == 0) {
                m_file->seek(h.bodyEnd());
                continue;
            }
            PacketWrite w = videoWrite(h, payloadStart, ranges, n, keep, c);
            writePendingPack();
            SystemTimeCode newPts;
            const int wr = writeCutPacket(*this, m_file, destination, 0x1E0, w, &c.clockBase, &offset, &newPts);
            if (wr < 0)
                break;
            c.picturesSinceDTS += w.pictures;
            if (wr == 0) {
                DbgLog((LOG_TRACE, 4, "CTTC(Video)+%d-%d", (int)ms(offset), (int)ms(m_cutPTS)));
                m_lastWrittenPTS = newPts;
                c.lastVideoDTS = SystemTimeCode::rebased(h.getDTS(), &offset, &c.clockBase, nullptr);
                c.haveVideoDTS = true;
                c.picturesSinceDTS = w.pictures > 0 ? w.pictures - 1 : 0;
                if (h.getPTS()->isGreater(&c.maxSourceVideoPTS))
                    c.maxSourceVideoPTS = *h.getPTS();
                if (callback && endTarget) {
                    int percent = 100;
                    if (spanMs >= 1000) {
                        percent = (int)(msAfter(*h.getPTS(), m_cutPTS) / 10 / (spanMs / 1000));
                        if (percent > 100)
                            percent = 100;
                    }
                    const int last = StreamState::lastProgress();
                    if (percent != last && percent != last - 1) {
                        DbgLog((LOG_TRACE, 4, "orig: %d dest: %d low: %d d-l: %d", (int)ms(*h.getPTS()),
                                (int)ms(newPts), (int)ms(m_cutPTS), percent));
                        StreamState::setLastProgress(percent);
                        callback(2, -1, -1, percent);
                    }
                }
            }
        } else if (sc > mpegcore::kPackHeaderCode) {
            DbgLog((LOG_TRACE, 4, "!!! Didn't copy this packet!"));
            int length;
            if (!readLength(m_file, &length))
                break;
            m_file->skip(length);
        }
    }
    finishPack();
    if (c.join) {
        writeHeldPacks(nullptr, true);
        if (!c.recordingTail) {
            c.join->tailStart = -1;
            c.join->scrFloor = m_lastWrittenSCR;
            c.join->haveScrFloor = c.haveWrittenSCR;
        }
        for (const auto& track : c.audio)
            if (track.second.haveEnd)
                c.join->audioEnd[track.first] = track.second.end;
        c.recordingTail = false;
    }
    if (result != 0) {
        result = reached ? 2 : 1;
        DbgLog((LOG_TRACE, 1,
                reached ? "EOF While looking for last Packet, copying last written PTS & SCR to offset"
                        : "EOF while copying :("));
    }
    if (out)
        *out = c.maxSourceVideoPTS;
    if (ptsOffset) {
        // The decode time of the last picture written, also when the packets
        // after the last stamped one carried further pictures.
        *ptsOffset = c.haveVideoDTS ? SystemTimeCode::fromTicks(c.lastVideoDTS.ticks() +
                                                                (unsigned __int64)c.picturesSinceDTS * c.frameTicks)
                                    : m_lastWrittenPTS;
        DbgLog((LOG_TRACE, 1, "Last Written PTS (from Video): %d", (int)ms(*ptsOffset)));
    }
    if (scrOffset)
        *scrOffset = m_lastWrittenSCR;
    DbgLog((LOG_TRACE, 1, "lastWrittenSCR: %d", (int)ms(m_lastWrittenSCR)));
    DbgLog((LOG_TRACE, 1, "lastWrittenPTS: %d", (int)ms(m_lastWrittenPTS)));
    return result;
}

// ---- closed group and sequence-header pack -----------------------------------------------

__int64 SystemStream::SetBrokenLink(hugefile* out, __int64 from, __int64 to)
{
    if (!out)
        return 0;
    const __int64 saved = out->tell();
    out->seek(from);
    __int64 result = 0;
    for (int code; (code = scan::nextCodeByte(out)) >= 0;) {
        if (code != 0xB8)
            continue;
        const __int64 at = out->tell() - 4;
        if (at >= to) {
            result = 1;
            break;
        }
        unsigned char g[4];
        if (out->read(g, 4) == 4) {
            g[3] |= 0x40;  // closed_gop
            out->seek(at + 4);
            out->write(g, 4);
            result = at;
        }
        break;
    }
    out->seek(saved);
    return result;
}

int SystemStream::writePackWithSequenceHeader(hugefile* out, PacketHeader* packet, PackHeader* pack)
{
    if (!out || !packet || !pack || !m_sequenceHeader.isValid())
        return -1;
    const int type = m_mpegType == PACK_MPEG1 ? PACK_MPEG1 : PACK_MPEG2;
    pack->write(out, type);
    const __int64 start = out->tell();
    packet->write(out, type, 1);
    writeStartcode(out, MPEG_SEQUENCE_HEADER_CODE);
    m_sequenceHeader.write(out);
    const __int64 end = out->tell();
    const int length = (int)(end - start - 6);
    unsigned char field[2] = {(unsigned char)(length >> 8), (unsigned char)length};
    out->seek(start + 4);
    out->write(field, 2);
    out->seek(end);
    const int padding = packet->getPacketLength() - (int)(end - start);
    if (padding > 6)
        cut::writeGap(out, padding, type == PACK_MPEG1);
    return 0;
}

}  // namespace qorv
