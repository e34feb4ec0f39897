// CBitrateCalculation: the bit-rate and medium settings every output
// sub-profile starts with (MPEG, AVI, WMV, RealVideo, 3GP, MP4): whether
// its video and audio bit rates are known and settable, the ranges offered,
// the chosen and the standard video bit rate, the number of media the
// output is spread over, and the two switches of fitting it to the medium.
//
//   CBitrateCalculation calc(true, true, 5500000, 5500000);
//   calc.range.Set(2000000, 10800000);
//   calc.CalcMediaRange(mediaBytes, audioBytes, seconds, 1.1);   // cdnumRange
//   calc.CalcBitrateForMedia(false, mediaBytes, audioBytes, seconds, 1.1);
//   calc.Serialize(archive);   // nine keys into the caller's element
#pragma once

#include <cstdint>

#include "iArchive.h"

// Minimum and maximum; a value lies in it when minimum <= v < maximum.
struct BitrateRange {
    int32_t minimum = 0;
    int32_t maximum = 0;

    // Stores both; true when the range is then empty.
    bool Set(int32_t low, int32_t high)
    {
        minimum = low;
        maximum = high;
        return IsEmpty();
    }
    bool IsEmpty() const { return static_cast<int64_t>(maximum) - minimum < 1; }
    bool Contains(int64_t value) const { return minimum <= value && value < maximum; }
    // Raised to the minimum, then lowered to the maximum.
    int32_t Clamp(int64_t value) const
    {
        if (value < minimum)
            value = minimum;
        if (value > maximum)
            value = maximum;
        return static_cast<int32_t>(value);
    }
};

class CBitrateCalculation {
public:
    CBitrateCalculation(bool canVideo, bool canAudio, int32_t bitrateValue, int32_t bitrateStdValue);
    CBitrateCalculation(const CBitrateCalculation&) = default;
    // Every field, cdnumRange included.
    CBitrateCalculation& operator=(const CBitrateCalculation&) = default;

    bool CanSetBitrates() const { return canVideoBitrate && canAudioBitrate; }

    // The nine stored keys into the element the caller serialises (no child
    // of its own); cdnumRange is never stored. A missing key leaves its
    // field. The result is that of the last archive call.
    bool Serialize(iArchive* archive);

    // The fewest and most media that the bit-rate range can fill, for a
    // medium of mediaBytes, audioBytes of audio and seconds of playing time
    // with the multiplexing factor; a medium of 0 bytes changes nothing.
    void CalcMediaRange(int64_t mediaBytes, int64_t audioBytes, int64_t seconds, double factor);
    // bitrate for cdnum media, clamped to range (upper limit bitrateStd when
    // capAtStandard). Zero seconds leave bitrate as it is: the division has
    // no meaning for a list shorter than one second.
    void CalcBitrateForMedia(bool capAtStandard, int64_t mediaBytes, int64_t audioBytes, int64_t seconds,
                             double factor);

    bool canVideoBitrate;
    bool canAudioBitrate;
    BitrateRange range;       // offered while AllowNonStandardBitrates is set
    BitrateRange rangeStd;    // the format's standard range
    BitrateRange cdnumRange;  // fewest and most media (a count)
    int32_t cdnum;
    int32_t bitrate;     // bit/s
    int32_t bitrateStd;  // bit/s
    bool AutoFitToMediaSize = false;
    bool AllowNonStandardBitrates = false;
};
