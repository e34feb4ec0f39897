/*
 * Tells what kind of MPEG data a file holds from the start codes near its beginning.
 * qorvCheckMpegFileType() loads that part and qorvCheckMpegType() turns it into flag bits, which
 * the questions about program and system streams then test. The remaining questions look at the
 * sequence header or, for AC-3, at the first two bytes.
 */
#include "snipwise/MpegProbe.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/SequenceHeader.h"

#include <new>

using namespace qorv;

// Notes which codes occur anywhere in the buffer, whatever their order. A sequence header is
// required: without one the result is 0 even when packs were seen.
int qorvCheckMpegType(const unsigned char* buffer, int length)
{
    if (!buffer)
        return 0;
    bool sequence = false, extension = false, pack = false, video = false, audio = false, ac3 = false;
    // The code byte at i + 3 must still lie in the buffer, and a length under 4 gives no pass at
    // all.
    for (int i = 0; i <= length - 4; ++i) {
        if (!mpegcore::isStartCodePrefix(buffer + i))
            continue;
        switch (buffer[i + 3]) {
        case mpegcore::kSequenceHeaderCode:
            sequence = true;
            break;
        case mpegcore::kExtensionStartCode:
            extension = true;
            break;
        case mpegcore::kPackHeaderCode:
            pack = true;
            break;
        case mpegcore::kVideoStreamId:
            video = true;
            break;
        case mpegcore::kAudioStreamId:
            audio = true;
            break;
        case mpegcore::kPrivateStream1Id:
            // The substream number follows the PES header (its length at i + 8).
            if (i < length - 9) {
                // With 5 header bytes the substream number lies at i + 14. Both bytes are checked
                // against the end of the buffer before they are read.
                int h = buffer[i + 8];
                if (i < length - 9 - h) {
                    int substream = buffer[i + 9 + h];
                    if (substream >= 0x80 && substream <= 0x87)
                        ac3 = true;
                }
            }
            break;
        default:
            break;
        }
    }
    if (!sequence)
        return 0;
    // MPEG-1 video has no extension start code, so a single one decides for MPEG-2.
    int flags = extension ? MPEG_TYPE_MPEG2_VIDEO : MPEG_TYPE_MPEG1_VIDEO;
    // The stream bits mean something only inside packs, so without a pack header the result names
    // just the video type.
    if (pack) {
        flags |= MPEG_TYPE_PACK;
        if (video)
            flags |= MPEG_TYPE_VIDEO_STREAM;
        if (audio)
            flags |= MPEG_TYPE_AUDIO_STREAM;
        if (ac3)
            flags |= MPEG_TYPE_AC3_STREAM;
    }
    return flags;
}

int qorvCheckMpegFileType(const char* path, int length)
{
    if (length < 1)
        length = MPEG_PROBE_DEFAULT_LENGTH;
    hugefile file;
    if (!file.open(path, hugefile::ModeRead))
        return 0;
    // Classify what the file holds, not what was asked for.
    __int64 size = file.size();
    if (size < length)
        length = (int)size;
    // An empty file still gets a one-byte buffer. Nothing is read into it and the flags come out
    // as 0.
    unsigned char* buffer = new (std::nothrow) unsigned char[length > 0 ? length : 1];
    if (!buffer)
        return 0;
    int got = file.read(buffer, length);
    int flags = qorvCheckMpegType(buffer, got);
    delete[] buffer;
    return flags;
}

int qorvIsMpeg2File(const char* path)
{
    return (qorvCheckMpegFileType(path, MPEG_PROBE_PROGRAM_LENGTH) & MPEG_TYPE_MPEG2_VIDEO) ? 1 : 0;
}

namespace {

// All the bits must be present: flags of 0x10 do not satisfy 0x12.
bool hasAll(int flags, int bits)
{
    return (flags & bits) == bits;
}

}  // namespace

int qorvIsMpeg2Program(const char* path)
{
    return hasAll(qorvCheckMpegFileType(path, MPEG_PROBE_PROGRAM_LENGTH), 0x12) ? 1 : 0;
}

int qorvIsMpeg1System(const char* path)
{
    return hasAll(qorvCheckMpegFileType(path, MPEG_PROBE_PROGRAM_LENGTH), 0x11) ? 1 : 0;
}

int qorvIsMpegProgram(const char* path)
{
    int flags = qorvCheckMpegFileType(path, MPEG_PROBE_PROGRAM_LENGTH);
    return hasAll(flags, 0x12) || hasAll(flags, 0x11) ? 1 : 0;
}

// Only the presence of a sequence header matters here, and the results 1 and 2 both count as
// found.
int qorvIsMpegFile(const char* path)
{
    SequenceHeader header;
    int found = qorvGetSequenceHeader(path, &header, nullptr);
    return found == 1 || found == 2 ? 1 : 0;
}

// Has three results: -1 when the file cannot be opened, 1 when it begins with 0B 77, else 0. It
// must not be tested as a plain truth value.
int qorvIsAC3(const char* path)
{
    hugefile file;
    if (!file.open(path, hugefile::ModeRead))
        return -1;
    unsigned char sync[2] = {0, 0};
    return file.read(sync, 2) == 2 && sync[0] == 0x0B && sync[1] == 0x77 ? 1 : 0;
}

// Gives 3 for aspect code 3, and 0 for any other code as well as for a missing header.
int qorvGetAspectRatio(const char* path)
{
    SequenceHeader header;
    int found = qorvGetSequenceHeader(path, &header, nullptr);
    return (found == 1 || found == 2) && header.getAspectRatio() == 3 ? 3 : 0;
}
