// An incremental parser of an MPEG video elementary stream that is fed in
// pieces (the payloads of the video packets of a VOB, one pack at a time).
// It counts pictures and GOPs, keeps the latest picture header and takes
// the frame rate and aspect ratio from sequence headers. Start codes and
// the header bytes behind them may be split across pieces.
#pragma once

#include "DvdCallbacks.h"
#include "EsViews.h"

#include "mpegcore/StartCodes.h"

namespace qorv {
namespace ves {

class VideoParser {
public:
    // The flag and the log function are kept for the callers that pass
    // them; the parser writes no timing side file and logs nothing.
    explicit VideoParser(bool disableSetDts = false, DvdLogFn log = nullptr);
    ~VideoParser();
    VideoParser(const VideoParser&) = delete;
    VideoParser& operator=(const VideoParser&) = delete;

    // Scans length bytes; returns the number of sequence end codes (B7)
    // met in them. Never fails.
    int parse(const u8* data, int length);

    // The latest complete picture header (unbound until one has been seen).
    PictureHeader pictureHeader() const { return havePicture_ ? PictureHeader(picture_) : PictureHeader(); }

    double frameRate;       // 25.0 until a sequence header with code 1-8
    int pictureCount;       // picture start codes seen; callers may reset it
    int picturesInGop;      // pictures since the latest GOP header
    int picturesInLastGop;  // pictures of the GOP before it
    int aspectRatio;        // aspect_ratio_information of the latest sequence header

private:
    void headerComplete();

    bool disableSetDts_;
    DvdLogFn log_;
    // Start-code search state carried between pieces.
    mpegcore::StartCodeScanner scanner_;
    // The header being collected: its start code value and the bytes that
    // follow it (up to four are needed).
    int pendingCode_;
    int pendingHave_;
    u8 pending_[PictureHeader::kSize];
    u8 picture_[PictureHeader::kSize];
    bool havePicture_;
};

}  // namespace ves
}  // namespace qorv
