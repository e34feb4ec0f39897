// The rate-control settings of the XviD and DivX video codecs, which those
// codecs read from the user's hive when they are opened. The AVI profile
// fills a CodecRateSettings and calls SetXviDConfig, SetDivXConfig and
// SetDivXState, in this order, before it adds its video compressor.
#pragma once

#include <cstdint>

// 276 bytes, the layout the AVI profile stores.
struct CodecRateSettings {
    int32_t mode = 0;
    int32_t bitrate = 0;  // kbit/s for XviD, bit/s for DivX
    int32_t desiredSize = 0;
    char statsFile[260] = {};
    int32_t use2passBitrate = 0;
};
static_assert(sizeof(CodecRateSettings) == 276, "stored layout");

// Each writer copies the record into a module-wide copy first and writes
// from that. 0, or -1 when its key cannot be created or opened (nothing is
// written then).
// "Software\GNU\XviD": DWORDs "mode", "bitrate", "desired_size",
// "use_2pass_bitrate", then the text "stats".
int SetXviDConfig(const CodecRateSettings* settings);
// "Software\DivXNetworks\DivX4Windows": DWORDs "VBR mode" and "Bitrate".
int SetDivXConfig(const CodecRateSettings* settings);

// The module-wide copy the writers last took.
const CodecRateSettings& LastCodecRateSettings();

// The DivX command line under "Software\DivXNetworks\DivX4Windows\State"
// for each of the codec's build names (and the build the key's default
// value names), with "enabled" under each name followed by "Artwork". The
// bit rate is limited to 4,000,000; the profile is the larger of the
// resolution level (1-4) and the bit rate's level. 0, or -1 when the key
// cannot be created or opened.
int SetDivXState(int bitrate, int resolutionLevel, int vbrMode);

// The command text SetDivXState writes.
void FormatDivXCommand(int bitrate, int resolutionLevel, int vbrMode, char* text, int size);
