// The VOB scanner: walks DVD program-stream files (VOBs of 2048-byte
// packs) pack by pack and records what authoring needs to build the IFO
// files and to rewrite the navigation packs: one record per navigation
// pack, one per scanned file (a title), one per chapter (a cell), the
// video's frame rate and aspect ratio and a catalogue of the audio and
// sub-picture streams. It never changes the files it scans. One scanner
// belongs to one thread; its callbacks run on it.
#pragma once

#include "DvdCallbacks.h"
#include "LogCallback.h"
#include "EsViews.h"
#include "PesViews.h"
#include "PrsViews.h"
#include "VideoParser.h"

#include <functional>
#include <ostream>
#include <vector>

namespace qorv {

class IFileStream;

// One scanned file. Times are the low 32 bits of 90 kHz values.
struct TitleScan {
    s32 videostartptm = 0;    // when the first picture is shown
    s32 videoendptm = 0;      // videostartptm + the pictures so far at the frame rate
    s32 audioStartPtm = 0;    // smallest audio PTS (unsigned order); 0 = none
    s32 audioEndPtm = 0;      // not set by the scanner
    s32 navPackCount = 0;     // index of the first navigation pack after the title
    s32 frames = 0;           // pictures of the title
    s32 framesAtLastPts = 0;  // pictures after the latest video packet with a PTS
};

// One chapter of a file, made a cell.
struct CellScan {
    s32 firstNavPack = 0;  // index of its first navigation pack in the scanner's list
    s32 startfirst = 0;    // pack number of its first navigation pack
    s32 startlast = 0;     // pack number of its latest navigation pack
    s32 endlast = 0;       // pack number of its last pack
    s32 numframes = 0;     // pictures from the first to the latest navigation pack
    // Set when the cell's chapter start was reached. A chapter that starts
    // beyond the file's last picture leaves its cell unstarted, and the
    // users of the records skip it.
    s32 started = 0;
};

struct SequenceScan {
    int id = 0;       // video stream number
    int aspectr = 0;  // aspect_ratio_information: 2 4:3, 3 16:9
};

// An audio stream; the values are fixed per kind (MPEG, LPCM, AC-3).
struct AudioScan {
    int id = 0;   // MPEG audio stream number
    int sid = 0;  // LPCM or AC-3 sub-stream number
    int codingmode = 0;
    int quant = 0;
    int type = 0;  // language type
    int freq = 0;  // Hz
    int channels = 0;
    u8 language[2] = {0xFF, 0xFF};
};

struct SubpictureScan {
    int sid = 0;
    int codingmode = 0;
};

std::ostream& operator<<(std::ostream& os, const SequenceScan& s);
std::ostream& operator<<(std::ostream& os, const AudioScan& a);
std::ostream& operator<<(std::ostream& os, const SubpictureScan& s);

// One navigation pack and its VOBU.
struct NavPack {
    s32 lbn = 0;             // pack number
    s32 startptm = 0;        // VOBU start PTM: when its first picture is shown
    s32 endptm = 0;          // VOBU end PTM: the next VOBU's start; the title's end for a file's last
    s32 endsequenceptm = 0;  // the title's end PTM, in the title's last navigation pack
    s32 vobuEnd = 0;         // relative pack number of the VOBU's last pack
    s32 vobid = 0;           // file number, 1-based
    s32 cellid = 0;          // cell number, 1-based; 0 without chapters
    s32 elmtype = 0;         // frame-rate code of the cell elapsed time: 1 25 fps, 3 30 fps
    s32 piccnt = 0;          // pictures of the file before the pack
    s32 cellPictures = 0;    // piccnt minus the cell's first pictures
    u32 scrbase = 0;         // low 32 bits of the pack's SCR base
    s32 firstref = 0, secondref = 0, thirdref = 0;  // relative packs where the reference pictures end
    s32 audioSyncFlag[8] = {};
    s32 audioSync[8] = {};  // relative pack of the VOBU's first AC-3 packet of stream n
    s32 subpictureSyncFlag[32] = {};
    s32 subpictureSync[32] = {};  // 0x7FFFFFFF when the VOBU holds sub-picture stream n
    double fps = 0;
};

// The video packet of one 2048-byte pack.
struct VideoPacketInfo {
    bool valid = false;
    prs::PackHeader pack;
    pes::Header pes;
    pes::StreamHeader stream;
    pes::TimestampField dts;
    pes::TimestampField pts;
    const u8* payload = nullptr;
    int payloadLength = 0;
    // Valid for a video stream id with the MPEG-2 extension whose header
    // fits in the pack. The payload ends with the PES packet (at most at the
    // end of the pack).
    explicit VideoPacketInfo(const u8* pack);
};

namespace pes {
// id & 31 for audio ids, id & 15 for video ids, else 0.
int streamNumber(unsigned streamId);
}  // namespace pes

// What a scanner has found in the files it has scanned so far; the IFO
// generation and the navigation pack writer build on it.
struct VobScan {
    std::vector<NavPack> navPacks;  // every navigation pack, in pack order
    std::vector<TitleScan> titles;  // one per file
    std::vector<SequenceScan> sequences;
    std::vector<AudioScan> audio;
    std::vector<SubpictureScan> subpictures;
    std::vector<std::vector<CellScan>> cells;  // per file, one per chapter
    // Besides the single sequence record: the aspect ratio code of the
    // first video packet of every scanned file (0 when it had none), so
    // that titles of different shapes can be told apart.
    std::vector<int> fileAspects;
    // Per scanned file, the indices in `audio` and `subpictures` of the
    // streams the file holds (a title's stream controls name only these).
    std::vector<std::vector<size_t>> fileAudio, fileSubpictures;
    double frameRate = 30.0;  // of the latest video packet
    s32 packCount = 0;        // packs over every file
    // Blocks that did not start with an MPEG-2 pack header (they keep
    // their pack number so that pack numbers stay file sectors).
    s32 damagedBlocks = 0;
    bool scanned = false;  // a scan has run
    bool stopped = false;  // the progress function asked to stop
    bool copyFailed = false;  // the scan's copy refused a block
};

class VobScanner {
public:
    VobScanner(DvdLogFn log, DvdProgressFn progress, DvdStepFn third);
    ~VobScanner();
    VobScanner(const VobScanner&) = delete;
    VobScanner& operator=(const VobScanner&) = delete;

    // The chapter start pictures of the next file to be scanned (one cell
    // per entry). Call once per file, in file order, before its scan.
    int addChapters(const std::vector<u32>& chapterStarts);
    // Scans the whole file and returns the pack count after it (over every
    // file of this scanner), or -1 when the stream is not open or empty.
    // A stop by the progress function (-1) ends the scan early and sets
    // `stopped`.
    int scan(IFileStream& file, bool lastFile);
    // The same, handing every run of whole packs read to copy before they
    // are scanned, in file order and in blocks of up to kScanBlock bytes:
    // the caller copies the file while it is scanned instead of reading it
    // once more. A false from copy ends the scan and sets `copyFailed`.
    using PackSink = std::function<bool(const u8* packs, int length)>;
    int scan(IFileStream& file, bool lastFile, const PackSink& copy);
    // The file is read in blocks of this many bytes (whole packs), and the
    // copy writes them as they are. Not larger: on the virtual machines
    // measured, writes of 256 KB or 1 MB into new page cache took up to
    // twice as long as writes of 200 KB, whose offsets never line up with
    // large page-cache folios (dd shows it as well).
    static constexpr int kScanBlock = 204800;
    // A navigation pack: an MPEG-2 pack header and two private stream 2
    // packets, the first one behind a 24-byte system header.
    static bool isNavPack(const u8* pack, int length);

    const VobScan& result() const { return scan_; }
    // A title record for a file whose scan closed none, ending at the
    // navigation pack index given.
    void addEmptyTitle(s32 navPackCount);

private:
    void beginFile();
    void endTitle();
    void onNavPack(const u8* pack);
    void onVideoPacket(const VideoPacketInfo& video);
    void onVideoPts(const VideoPacketInfo& video);
    // Pictures at the frame rate as 90 kHz ticks, rounded.
    s64 picturesToTicks(int pictures) const;
    void notePictureEnd(int pictureType);
    void onOtherPacket(const u8* pack);
    void onPrivateStream1(const u8* pack, int payload, int end);
    void endPack(bool atEnd, bool lastFile);
    void endFile();
    NavPack* navAt(int index) { return index >= 0 ? &scan_.navPacks[size_t(index)] : nullptr; }

    DvdLogFn log_;
    DvdProgressFn progress_;
    DvdStepFn third_;  // the step function: stored, never called
    LogCallback out_;
    VobScan scan_;
    std::vector<std::vector<unsigned>> chapters_;  // per file, the chapter start pictures
    std::vector<unsigned> mpegAudioNumbers_, lpcmNumbers_, ac3Numbers_, subpictureNumbers_;

    // The file being scanned.
    TitleScan current_;
    ves::VideoParser parser_{false, nullptr};
    int pictureType_ = 0;  // of the latest picture header: 1 I, 2 P, 3 B
    bool fileHasVideo_ = false;
    Timestamp vpts_, lvpts_;  // the latest video PTS and the one before
    s32 fileIndex_ = 0;       // of the file being scanned
    s32 cellIndex_ = 0;       // cells of the file started so far
    s32 cellStartPictures_ = 0;

    // The VOBU being scanned.
    int curNav_ = -1;   // index of its navigation pack; -1 before the first
    int prevNav_ = -1;  // the VOBU before it, completed when it ends
    s32 lastNavPack_ = 0;
    s32 elmtype_ = 0;
    s32 endvobu_ = 0;
    bool finalize_ = false;
    s32 firstref_ = 0, secondref_ = 0, thirdref_ = 0;
};

// Writes the navigation-pack records as debug lines.
void logNavPacks(DvdLogFn log, const std::vector<NavPack>& list);

}  // namespace qorv
