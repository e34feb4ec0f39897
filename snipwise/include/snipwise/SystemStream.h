// qorv::SystemStream: reads an MPEG-1 system stream or MPEG-2 program
// stream through a hugefile: analysis (first pack, system header, first
// and last audio and video time stamps, sequence header, rates), the VCD,
// SVCD and DVD layout tests, scanners for pictures, audio frames and
// packets, and packet copying.
//
// The streams share process-wide state (StreamState): take a
// StreamState::Lock around a whole analysis or cut.
#ifndef SNIPWISE_SYSTEMSTREAM_H
#define SNIPWISE_SYSTEMSTREAM_H

#include "snipwise/PackHeader.h"
#include "snipwise/PacketHeader.h"
#include "snipwise/Progress.h"
#include "snipwise/SequenceHeader.h"
#include "snipwise/SnipwiseApi.h"
#include "snipwise/StartCodes.h"
#include "snipwise/SystemHeader.h"
#include "snipwise/SystemTimeCode.h"

class hugefile;

namespace qorv {

struct CutState;
struct CutJoin;
struct CutStartPlan;
struct CutStartCopy;
namespace cut {
class VideoEs;
}

class SNIPWISE_API SystemStream {
public:
    // Search limits of the analysis (bytes).
    enum {
        FirstPtsLimit = 0x500000,   // first audio and video time stamps
        TailWindowFirst = 20480,    // last time stamps: first window before the end
        TailWindowLast = 10485760,  // ... doubled up to this one
        SystemHeaderRound = 30000,  // start codes per system-header search round
    };

    // The file is not owned. Resets the process-wide pack alignment.
    explicit SystemStream(hugefile* file);
    virtual ~SystemStream();
    // Copies share the file; the state of a cut in progress is not copied.
    SystemStream(const SystemStream& other);
    SystemStream& operator=(const SystemStream& other);

    // 0, or -97 (no file, not open, empty), -196 (no pack header), -198 (no
    // video), -199 (no audio), -195 (no valid sequence header), -193 (last
    // time stamps not within the last 10,485,760 bytes). Leaves the file at
    // position 0.
    int analyse();
    // Rewinds the file when it is open.
    void reset();

    SystemTimeCode* firstVideoPTS() { return m_firstVideo.getPTS(); }
    SystemTimeCode* firstVideoDTS() { return m_firstVideo.getDTS(); }
    SystemTimeCode* firstAudioPTS() { return m_firstAudio.getPTS(); }
    SystemTimeCode* lastVideoPTS() { return m_lastVideo.getPTS(); }
    SystemTimeCode* lastAudioPTS() { return m_lastAudio.getPTS(); }
    SystemTimeCode* firstSCR() { return &m_firstSCR; }
    SystemTimeCode* audioDuration() { return &m_audioDuration; }
    double frameRate() const { return m_frameRate; }
    unsigned muxRate() const { return m_muxRate; }
    unsigned videoBitRate() const { return m_videoBitRate; }
    int diffTime() const { return m_diffTime; }
    unsigned firstStartCode() const { return m_firstStartCode; }
    const SequenceHeader* sequenceHeader() const { return &m_sequenceHeader; }
    const SystemHeader* systemHeader() const { return &m_systemHeader; }
    hugefile* file() const { return m_file; }
    // Frames between the first and the last audio PTS at the frame rate.
    int numPictures() const;
    // The analysed MPEG type (1, 2, or 3 handled as 2); before analysis it is
    // read from the next pack: -196 when the next start code is not a pack,
    // -1 for an unknown layout.
    int getMpegType();

    // As VideoStream::nextStartCode over this stream's file.
    unsigned nextStartCode();
    // Next of: picture start 0, pack 1, video packet 2, audio packet 3; -1 at
    // the end.
    int seekPictureStart();
    // Next of: a picture start of a non-B picture or a sequence header 0
    // (the file just after its start code), pack 1, video packet 2, audio
    // packet 3, private stream 1 packet 4; -1 at the end.
    int seekPictureStartOrSequenceHeaderNotBFrame();
    // From the payload position: 0 at the next MPEG audio sync (0xFF, then
    // 0xF0..0xFE) with the file just past those two bytes; 1 when a start
    // code prefix comes first (the file at its first 00); -1 at the end.
    int seekAudioStart();
    // 1 at the next AC-3 sync 0x0B 0x77 with the file 3 bytes past its first
    // byte; -1 at the end.
    int seekAudioAC3Start();
    // 0 at the next I picture (the file at its start code); 1 when a video
    // packet starts first, 2 audio, 3 padding, 4 private stream 1; 1 at the
    // end.
    int findIFrame();
    // Skips one byte, finds the next picture and tells whether it is a B
    // picture; 0 at the end.
    int nextFrameIsBFrame();
    // With the file just after a video packet's start code: the position of
    // the first B / non-B / any picture start code inside that packet, 0 if
    // none. When a picture header runs past the packet's end the B and non-B
    // searches return 1. The type found is stored; the file is left where it
    // was.
    __int64 locateBFrameInPacket();
    __int64 locateNonBFrameInPacket(int* type);
    __int64 locateFrameInPacket(int* type);
    int lastFrameType() const { return m_lastFrameType; }
    // Reads one packet header and the picture headers inside the packet
    // (traced); the file ends at the packet's end. 0.
    int packetCheckBFrame();
    // The next audio, video or private-stream-1 packet: its PTS and DTS (0
    // when it has none); returns its start code, or -96 at the end.
    int nextTimecodes(SystemTimeCode* pts, SystemTimeCode* dts);
    // DTS of the next video packet that has a time stamp: 0, or -96.
    int getTimeCode(SystemTimeCode* dts);

    // Layout tests against the analysed values. isDVD also checks the
    // 2,048-byte pack grid and then sets the process-wide pack alignment.
    int isVCD() const;
    int isSVCD() const;
    int isDVD();

    // Copies the length field and payload of the packet whose start code was
    // just read (the caller writes the code). 0, or -96 when the source ends
    // inside the packet.
    int copyPacket(hugefile* destination, unsigned code);
    // Writes the packet's length field and as many padding bytes, and skips
    // the packet in the source. 0, or -96 when the source ends inside it.
    int replacePacketWithPadding(hugefile* destination);
    void skipPacket();
    static int writeStartcode(hugefile* destination, unsigned code);
    // Copies count bytes through the shared 1,024-byte buffer; returns the
    // bytes copied (fewer when the source ends).
    int copyBuffered(hugefile* destination, int count);
    void fillZeros(hugefile* destination, int count);
    // Writes as many zero bytes as lie between the position and the next
    // start code, leaving the file at that start code.
    void cloneNullBytes(hugefile* destination);

    // ---- cut steps -----------------------------------------------------------
    // Results: 0 done; 1 end of file (search, or copy before the end time);
    // 2 end of file after the end time was reached; -1 no pack
    // (copySystemHeader) or the normal end of copyNextPackWithIFrame; -7 no
    // group start after a video time stamp; -197 no system header after the
    // first pack. Time stamps written are source + offset - base (base: the
    // cut PTS for PTS/DTS, the SCR base for SCRs), never below 0.

    // Copies the next pack, which must hold a system header, with its SCR
    // set to the SCR offset (its own SCR becomes the SCR base). With replace
    // its audio and video packets become padding of the same length, without
    // it they are copied with rewritten time stamps. The file is left at the
    // next pack.
    int copySystemHeader(hugefile* destination, SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset, bool replace);
    // Finds the pack at which target (ticks from the first video DTS, which
    // is added) begins: coarse-to-fine jumps of 300,000,000, 50,000,000 and
    // 8,000,000 bytes, then packet by packet. While systemHeaders is above 0
    // the packs with system headers met are copied (copySystemHeader,
    // replacing). 0 with the file at that pack's start code, 1 at the end.
    int gotoTimeCode(hugefile* destination, SystemTimeCode* target, SystemTimeCode* firstVideoDTS,
                     SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset, int systemHeaders,
                     ProgressCallback callback);
    // From the pack found: starts the copy at the next group of pictures
    // (from its sequence header), with the audio before it dropped, the first
    // audio packet cut to its first frame and the B pictures that lead the
    // group (which refer to the group before) removed, the group then marked
    // closed. cutOut receives the source time stamp of the cut. The offsets
    // come back as used: the SCR offset keeps the source's lead of the SCR
    // over the time stamps at the cut (for the first interval the PTS offset
    // grows instead where the SCR would go below what is written). -1 when
    // done, -7 without a group start.
    int copyNextPackWithIFrame(hugefile* destination, SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset,
                               SystemTimeCode* cutOut, bool firstInterval);
    // Copies with rewritten clocks until audio and video have passed
    // endTarget (source ticks): the video up to the next picture that is not
    // a B picture, the audio up to the next frame start. Afterwards
    // ptsOffset is the last video decode time written and scrOffset the last
    // SCR written, so that the next interval continues the clock. out
    // receives the latest source video PTS copied. 0, 1 or 2.
    int copyToTimeCode(hugefile* destination, SystemTimeCode* endTarget, SystemTimeCode* ptsOffset,
                       SystemTimeCode* scrOffset, SystemTimeCode* out, ProgressCallback callback);
    // What the interval before of the same destination left (where its
    // audio ends, the packs written after its last picture, its last SCR),
    // and what this interval leaves for the next; the caller keeps it
    // across the intervals of one destination. Without one each interval
    // stands alone.
    void setJoin(CutJoin* join);
    const SystemTimeCode* lastWrittenPTS() const { return &m_lastWrittenPTS; }
    const SystemTimeCode* lastWrittenSCR() const { return &m_lastWrittenSCR; }
    const SystemTimeCode* cutPTS() const { return &m_cutPTS; }

    // The time search alone, from the start of the file: 0 with the file at
    // the pack, 1 at the end.
    int findPacketPosFromTimecode(SystemTimeCode* target);
    // Then on to the video packet holding the next I picture (the file left
    // at that packet's start code); -1 at the end.
    int findPacketWithIFrameFromTimecode(SystemTimeCode* target);
    // findPacketWithIFrameFromTimecode, then target becomes that packet's
    // PTS. 0, or -1.
    int getTimeFromPacket(SystemTimeCode* target);
    // The PTS (ms after the first video PTS) of the next I picture at or
    // after ms; -1 when none, -200 when its packet has no time stamp.
    int getTimeOfNextIFrameFromTime(int ms);

    // ---- demultiplexing --------------------------------------------------------
    // The payloads of the 0xE0 packets to video and of the audio packets
    // (0xC0; for MPEG-2 also AC-3 private stream 1 without its 4-byte
    // substream header) to audio, from the start of the file. 0, or -96 when
    // the file ends inside a packet header.
    int demuxAudioVideo(hugefile* audio, hugefile* video, ProgressCallback callback);
    // The same, and one side-file line per picture ("%d:%d:%d\n": number,
    // PTS ms, DTS ms) and per audio frame ("%d:%d:%d (%d, %I64d)\n").
    int demux(hugefile* audio, hugefile* video, hugefile* videoSide, hugefile* audioSide, ProgressCallback callback);

protected:
    // A pack with a video packet holding the stored sequence header, then
    // padding up to the stored packet length. -1 without a stored header.
    int writePackWithSequenceHeader(hugefile* out, PacketHeader* packet, PackHeader* pack);
    // Sets closed_gop on the first group start in out between from and to:
    // that group's position, 1 when it lies beyond to, 0 when there is none.
    // out is left where it was.
    __int64 SetBrokenLink(hugefile* out, __int64 from, __int64 to);

    int demuxStreams(hugefile* audio, hugefile* video, hugefile* videoSide, hugefile* audioSide,
                     ProgressCallback callback);

    // Cut helpers (SystemStreamCut.cpp).
    CutState& cut();
    int searchTime(SystemTimeCode* target, const SystemTimeCode* firstVideoDTS, hugefile* destination,
                   SystemTimeCode* ptsOffset, SystemTimeCode* scrOffset, int systemHeaders, bool findMode);
    __int64 packExtent(__int64 packPos);
    void beginPack(hugefile* destination, __int64 packPos, const PackHeader& source, int type,
                   const SystemTimeCode* scrOffset, bool firstOfCut);
    // beforeAudio: an audio packet follows, so every held pack of the
    // interval before goes out first (each audio stream stays in order).
    bool writePendingPack(bool beforeAudio = false);
    // Writes the held packs whose SCR is not later than bound (all of them
    // when all is set, at most at bound when one is given).
    void writeHeldPacks(const SystemTimeCode* bound, bool all);
    void finishPack();
    int copyAudio(unsigned code, const SystemTimeCode* ptsOffset, __int64 endTarget);
    // The steps of copyNextPackWithIFrame after its plan: the packs from the
    // file position on until the start's video is written and its audio has
    // begun, and one video packet of them (false: the copy stops).
    void copyCutStart(hugefile* destination, cut::VideoEs& es, const CutStartPlan& plan,
                      const SystemTimeCode* ptsOffset, const SystemTimeCode* scrOffset);
    bool copyStartVideoPacket(hugefile* destination, __int64 at, cut::VideoEs& es, const CutStartPlan& plan,
                              const SystemTimeCode* ptsOffset, CutStartCopy& copy);

    enum Which { ANY_PICTURE, B_PICTURE, NON_B_PICTURE };
    __int64 locateInPacket(Which which, int* type, bool* overrun);
    // Reads a packet header at the position just after its start code and
    // says whether it is an AC-3 private-stream-1 packet (first payload byte
    // 0x80..0x87); the file is left at the payload.
    bool isAc3Packet(PacketHeader& header);
    // The same for AC-3 or LPCM (0xA0..0xA7).
    bool isPrivateAudioPacket(PacketHeader& header);
    int findFirstPack();
    void searchSystemHeader();
    int findFirstTimeStamps();
    int readFirstSequenceHeader();
    int findLastTimeStamps();

    hugefile* m_file;
    SystemHeader m_systemHeader;
    PacketHeader m_firstAudio;
    PacketHeader m_lastAudio;
    PacketHeader m_firstVideo;
    PacketHeader m_lastVideo;
    SystemTimeCode m_audioDuration;
    SystemTimeCode m_lastWrittenPTS;
    SystemTimeCode m_lastWrittenSCR;
    SystemTimeCode m_firstSCR;
    SystemTimeCode m_firstVideoPTSCopy;
    SystemTimeCode m_scrBase;  // source SCR of the pack at which the current copy started
    SystemTimeCode m_cutPTS;
    SequenceHeader m_sequenceHeader;
    unsigned m_firstStartCode;
    int m_mpegType;  // -1 until analysed
    unsigned m_muxRate;
    double m_frameRate;
    unsigned m_videoBitRate;
    int m_diffTime;
    int m_lastFrameType;
    __int64 m_firstPackPos;
    CutState* m_cut;  // state of the cut steps, made on first use; not copied
};

// Analyses the file: the frames between the first and last audio PTS at
// the frame rate; sets rate, start difference (ms) and MPEG type. On an
// analysis error returns it (the type becomes 2 when it was below 1).
SNIPWISE_API int countFramesSystem(hugefile* file, double& rate, double& diffTime, int& type);
// -1 for a null argument, -2 when the file does not open, an analysis
// error, else 0 with the picture count and frame rate.
SNIPWISE_API int qorvGetNumPictures(const char* path, int* count, double* rate);

}  // namespace qorv

// -1 when the file does not open, -2 when no stream can be made, -3 when
// the analysis fails; else 0 with the first video and audio PTS in ms and
// the difference of their low tick words (video minus audio).
SNIPWISE_API int qorvGetVideoAudioOffset(const char* path, int* videoMs, int* audioMs, int* offset);

#endif
