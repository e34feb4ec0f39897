/*
 * Solves the link between bit rate, playing time and number of media in both directions, and
 * exchanges the settings with an archive. CalcMediaRange turns range into cdnumRange;
 * CalcBitrateForMedia goes the other way and derives bitrate from cdnum, which has to be set
 * beforehand. Both read range, so it must be filled before either call.
 */
#include "CBitrateCalculation.h"

#include <cmath>

CBitrateCalculation::CBitrateCalculation(bool canVideo, bool canAudio, int32_t bitrateValue, int32_t bitrateStdValue)
    : canVideoBitrate(canVideo), canAudioBitrate(canAudio), cdnum(1), bitrate(bitrateValue), bitrateStd(bitrateStdValue)
{}

bool CBitrateCalculation::Serialize(iArchive* archive)
{
    if (!archive)
        return false;
    SerializeBinary(archive, "canVideoBitrate", canVideoBitrate);
    SerializeBinary(archive, "canAudioBitrate", canAudioBitrate);
    SerializeBinary(archive, "range", range);
    SerializeBinary(archive, "rangeStd", rangeStd);
    SerializeBinary(archive, "cdnum", cdnum);
    SerializeBinary(archive, "bitrate", bitrate);
    SerializeBinary(archive, "bitrateStd", bitrateStd);
    SerializeBinary(archive, "AutoFitToMediaSize", AutoFitToMediaSize);
    return SerializeBinary(archive, "AllowNonStandardBitrates", AllowNonStandardBitrates);
}

void CBitrateCalculation::CalcMediaRange(int64_t mediaBytes, int64_t audioBytes, int64_t seconds, double factor)
{
    if (mediaBytes == 0)
        return;
    const double low = range.minimum * factor * static_cast<double>(seconds) / 8 + static_cast<double>(audioBytes);
    const double high = range.maximum * factor * static_cast<double>(seconds) / 8 + static_cast<double>(audioBytes);
    const int64_t lowBytes = static_cast<int64_t>(low);
    int64_t fewest = static_cast<int64_t>(low / static_cast<double>(mediaBytes));
    // A remainder needs one more medium: 1500 bytes on media of 1000 give 1, then 2.
    if (lowBytes % mediaBytes != 0)
        ++fewest;
    // Rounded down, so a narrow range can put the maximum below the minimum: 1100 to 1900 bytes on
    // media of 1000 give 2 and 1.
    int64_t most = static_cast<int64_t>(high / static_cast<double>(mediaBytes));
    cdnumRange.minimum = fewest < 1 ? 1 : static_cast<int32_t>(fewest);
    cdnumRange.maximum = most < 1 ? 1 : static_cast<int32_t>(most);
}

void CBitrateCalculation::CalcBitrateForMedia(bool capAtStandard, int64_t mediaBytes, int64_t audioBytes,
                                              int64_t seconds, double factor)
{
    if (seconds == 0 || factor == 0)
        return;
    // One medium of 1,000,000 bytes with 100,000 of audio, 10 seconds and factor 1 gives 720,000
    // bit/s.
    double value = (static_cast<double>(mediaBytes) * cdnum - static_cast<double>(audioBytes)) / factor /
                   static_cast<double>(seconds) * 8;
    // Clamped while still a real number: a damaged duration or medium size
    // must not overflow the conversion.
    const double upper = capAtStandard ? bitrateStd : range.maximum;
    value = std::trunc(value);
    if (value < range.minimum)
        value = range.minimum;
    // Applied last, so the upper limit wins when bitrateStd lies below range.minimum.
    if (value > upper)
        value = upper;
    bitrate = static_cast<int32_t>(value);
}
