// MPEG start codes as the scanners return them (0x100 + the code byte) and
// the result codes of the cut library's readers.
#ifndef SNIPWISE_STARTCODES_H
#define SNIPWISE_STARTCODES_H

#include "mpegcore/StartCodes.h"

namespace qorv {

constexpr unsigned MPEG_PICTURE_START_CODE = 0x100u + mpegcore::kPictureStartCode;
constexpr unsigned MPEG_USER_DATA_CODE = 0x100u + mpegcore::kUserDataCode;
constexpr unsigned MPEG_SEQUENCE_HEADER_CODE = 0x100u + mpegcore::kSequenceHeaderCode;
constexpr unsigned MPEG_EXTENSION_START_CODE = 0x100u + mpegcore::kExtensionStartCode;
constexpr unsigned MPEG_GROUP_START_CODE = 0x100u + mpegcore::kGroupStartCode;
constexpr unsigned MPEG_PROGRAM_END_CODE = 0x100u + mpegcore::kProgramEndCode;
constexpr unsigned MPEG2_PACK_HEADER_CODE = 0x100u + mpegcore::kPackHeaderCode;
constexpr unsigned MPEG2_SYSTEM_HEADER_CODE = 0x100u + mpegcore::kSystemHeaderCode;
constexpr unsigned MPEG2_PRIVATE_STREAM_1 = 0x100u + mpegcore::kPrivateStream1Id;
constexpr unsigned MPEG2_PADDING_STREAM = 0x100u + mpegcore::kPaddingStreamId;
constexpr unsigned MPEG2_PRIVATE_STREAM_2 = 0x100u + mpegcore::kPrivateStream2Id;
constexpr unsigned MPEG2_AUDIO_STREAM = 0x100u + mpegcore::kAudioStreamId;
constexpr unsigned MPEG2_VIDEO_STREAM = 0x100u + mpegcore::kVideoStreamId;
// What nextStartCode returns at the end of the file.
constexpr unsigned MPEG_NO_START_CODE = 0xFFFFFFFF;

enum ReadResult {
    SW_OK = 0,
    SW_ERR_NO_GROUP_START = -7,     // the cut start found no group start
    SW_ERR_WRITE = -90,             // a destination could not be written
    SW_ERR_EOF = -96,               // end of file
    SW_ERR_NOT_OPEN = -97,          // no file, or the file is not open
    SW_ERR_NO_FILE_OBJECT = -98,    // no file object
    SW_ERR_MAX_PTS = -193,          // time stamps not found within the search limits
    SW_ERR_SEQUENCE_HEADER = -195,  // no valid sequence header
    SW_ERR_NO_PACK_HEADER = -196,   // no pack header
    SW_ERR_SYSTEM_HEADER = -197,    // system header expected after the first pack
    SW_ERR_NO_VIDEO = -198,         // no video stream
    SW_ERR_NO_AUDIO = -199,         // no audio stream
    SW_ERR_NO_VIDEO_TIME = -200,    // no video time stamp
};

}  // namespace qorv

#endif
