// State and helpers of the program-stream cut steps (not exported).
#ifndef SNIPWISE_CUTSTATE_H
#define SNIPWISE_CUTSTATE_H

#include "snipwise/PackHeader.h"
#include "snipwise/PacketHeader.h"
#include "snipwise/SystemTimeCode.h"

#include "mpegcore/StartCodes.h"

#include <map>
#include <vector>

class hugefile;

namespace qorv {

// One audio stream of a cut (key: 0xC0..0xDF, or the AC-3 or LPCM
// substream id).
struct CutAudioTrack {
    bool started = false;  // its first packet, cut to the first frame, is written
    bool final = false;    // the end time is reached: the next packet is the last
    bool done = false;
    // Where the audio written so far ends on the output clock, and the bytes
    // of the frame under way that the next packet still carries.
    SystemTimeCode end;
    bool haveEnd = false;
    int carry = 0;
};

namespace cut {

// Packs written after an interval's last picture, while its audio runs
// out: they arrive, by their SCR, when the next interval's first pictures
// must already be on their way, so the next interval of the destination
// takes them back and writes them again among its own packs in SCR order.
class HeldPacks {
public:
    // Records a pack as it is written (its header at position at).
    void note(__int64 at, const PackHeader& header, int type);
    // Takes the packs noted in `from`, and what was written from `from` on,
    // back from out into memory, and leaves out at `from`; false when
    // nothing was held (from keeps nothing noted then).
    bool take(HeldPacks& from, hugefile* out, __int64 start);
    bool empty() const { return m_next >= m_packs.size(); }
    // Writes the held packs whose SCR is not later than bound (all of them
    // when all is set): each at its own SCR, at most at bound when one is
    // given, and never below last, the SCR written last (haveLast: there is
    // one), which follows.
    void write(hugefile* out, const SystemTimeCode* bound, bool all, SystemTimeCode* last, bool* haveLast);
    void clear();

private:
    struct Held {
        __int64 at = 0;  // header position in the output (in memory once taken)
        PackHeader header;
        int type = 2;
    };
    std::vector<Held> m_packs;
    std::vector<unsigned char> m_bytes;
    __int64 m_from = 0;
    size_t m_next = 0;
};

}  // namespace cut

// What an interval hands the next interval of the same destination.
struct CutJoin {
    // Per audio stream: where its last frame ends on the output clock; the
    // next interval's audio starts at the first frame that does not begin
    // before it.
    std::map<int, SystemTimeCode> audioEnd;
    // The packs after the last picture, from tailStart on, as they are
    // written (tail), and those of the interval before once taken back
    // (held); the SCR of the last pack before the tail (or the last of all
    // without one), below which the next interval's clock does not go.
    __int64 tailStart = -1;
    cut::HeldPacks tail;
    cut::HeldPacks held;
    SystemTimeCode scrFloor;
    bool haveScrFloor = false;
};

struct CutState {
    // The pack being copied: its header is written with the first packet of
    // the pack that is written, and the pack is filled up to its source size.
    hugefile* out = nullptr;
    PackHeader pack;
    int packType = 2;
    bool pending = false;
    bool written = false;
    bool forceOffsetSCR = false;  // the next pack written gets the SCR offset itself
    SystemTimeCode scrOffset;
    bool haveWrittenSCR = false;
    __int64 srcPackSize = 0;
    __int64 outPackStart = 0;

    std::map<int, CutAudioTrack> audio;
    int mainAudio = -1;
    SystemTimeCode lastVideoDTS;  // output decode time of the last video packet written
    bool haveVideoDTS = false;
    int picturesSinceDTS = 0;  // pictures written after the one lastVideoDTS belongs to
    int esZeros = 0;           // zero bytes that ended the video written last
    int frameTicks = 3600;
    // The clock base of the interval: the cut PTS plus the frames of the
    // leading B pictures removed, so that the pictures after them show
    // without a gap; only the first picture's DTS keeps the cut PTS.
    SystemTimeCode clockBase;
    // Bytes to change as they are copied (file position, new value): the
    // temporal references of the first group, renumbered from 0 once its
    // leading B pictures are gone.
    std::vector<std::pair<__int64, unsigned char>> patches;
    SystemTimeCode maxSourceVideoPTS;
    CutJoin* join = nullptr;  // of the editor: what the interval before left, and what this one leaves
    bool recordingTail = false;
};

namespace cut {

// A video packet met by VideoEs.
struct VideoPacket {
    __int64 codePos = 0;  // its start code
    __int64 bodyStart = 0;
    __int64 payloadStart = 0;
    __int64 payloadEnd = 0;  // within the file
    PacketHeader header;
    bool hasTime = false;
    SystemTimeCode packSCR;     // of the pack that holds it
    __int64 firstPicture = -1;  // first picture start code beginning in it
};

// A start code of the video elementary stream.
struct EsCode {
    __int64 pos = 0;                  // file position of its first byte
    int code = 0;                     // the code byte
    int pictureType = 0;              // picture starts: picture_coding_type (0 unknown)
    int closedGop = 0;                // group starts: closed_gop
    int temporalReference = 0;        // picture starts
    __int64 headerPos[2] = {-1, -1};  // file positions of the two bytes holding it
    int packet = -1;                  // index of the video packet holding its first byte
};

// Reads the payloads of the 0xE0 packets of a program stream from a
// position on as one elementary stream and finds its start codes, also
// across packet boundaries, with the file position of each. Reads at most
// limit payload bytes. Moves the file.
class VideoEs {
public:
    VideoEs(hugefile* file, __int64 from, __int64 limit);
    bool next(EsCode* code);
    int packetOf(__int64 pos) const;
    int packetAtCode(__int64 codePos) const;
    const std::vector<VideoPacket>& packets() const { return m_packets; }
    // End of the last payload read.
    __int64 end() const { return m_end; }

private:
    bool byte(unsigned char* b, __int64* pos);
    bool openPacket();

    hugefile* m_file;
    std::vector<VideoPacket> m_packets;
    __int64 m_next;
    __int64 m_pos;
    __int64 m_end;
    __int64 m_left;
    bool m_over;
    SystemTimeCode m_packSCR;
    mpegcore::StartCodeScanner m_scanner;
    __int64 m_zeroPos[2];
};

// Bytes of the audio frame whose header (5 bytes held) is at h: 0 when it
// is not a valid header, -1 when valid but of unknown size (free format,
// sampling rates outside the MPEG-1 tables).
int audioFrameBytes(const unsigned char* h, bool ac3);
// 90 kHz ticks of that frame (0 when not a valid header).
double audioFrameTicks(const unsigned char* h, bool ac3);
// LPCM bytes per 90 kHz tick from the substream header's sixth byte
// (quantisation, sampling rate, channels).
double lpcmBytesPerTick(unsigned char format);
// Position of the first audio frame start in [from, to) (MPEG audio: 0xFF
// then 0xF0..0xFE; AC-3: 0x0B 0x77), -1 when none. Moves the file.
__int64 findAudioSync(hugefile* file, __int64 from, __int64 to, bool ac3);
// Fills n bytes of a pack: a padding packet when there is room for one
// (MPEG-1: 0x0F then 0xFF bytes; MPEG-2: 0xFF bytes), else zero bytes.
void writeGap(hugefile* out, int n, bool mpeg1);
// Bytes of [from, to) outside the removed range [cutFrom, cutTo), as up to
// two ranges (pairs of positions); returns their number.
int keptRanges(__int64 from, __int64 to, __int64 cutFrom, __int64 cutTo, __int64* ranges);

}  // namespace cut

// Where a cut starts (found in the video before anything is written).
struct CutStartPlan {
    __int64 videoStart = -1;  // first video byte to copy (sequence header or group start)
    __int64 gop = -1;         // the group start code
    __int64 removeFrom = -1;  // leading B pictures [removeFrom, removeTo)
    __int64 removeTo = -1;
    __int64 iPicture = -1;  // the group's first picture
    SystemTimeCode cutPTS;
    SystemTimeCode scrBase;
    std::vector<cut::EsCode> groupPictures;  // the group's pictures after the cut
    int removedPictures = 0;                 // leading B pictures taken out
};

// How far the copy of a cut start has come.
struct CutStartCopy {
    __int64 outStart = 0;  // the output position where the start began
    __int64 videoEnd = 0;  // the video is written when a packet reaches here
    bool videoDone = false;
    __int64 videoDoneAt = 0;    // the source position then
    bool closedMarked = false;  // the group is marked broken_link
};

}  // namespace qorv

#endif
