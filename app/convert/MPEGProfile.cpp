/*
 * Holds the defaults, copying, storage and display texts of the per-format MPEG encoding settings.
 * The constructor picks a row of the defaults table by format code and spreads it over the base
 * class and its own members. Serialize passes the members to the archive in a fixed order, while
 * assignment also carries the two-pass state that is never stored. The text getters share one
 * bounds-checked lookup.
 */
#include "MPEGProfile.h"

namespace {

struct FormatDefaults {
    int32_t root;
    const char* name;
    int32_t bitrate;
    BitrateRange range;
    BitrateRange rangeStd;
};

const FormatDefaults kDefaults[] = {
    {50, "Video-CD Standard", 1150000, {575000, 1752000}, {1150000, 1152400}},
    {82, "SVCD Standard", 2500000, {1000000, 3750000}, {1600000, 2700000}},
    {83, "DVD Standard", 5500000, {2000000, 10800000}, {2000000, 9600000}},
};
// Used for a format code without a row; its normal and standard ranges are equal, so both allow
// 2,000,000 to 9,000,000 bit/s.
const FormatDefaults kOther = {0, "Unknown?", 4500000, {2000000, 9000000}, {2000000, 9000000}};

const FormatDefaults& DefaultsOf(int32_t root)
{
    for (const FormatDefaults& d : kDefaults)
        if (d.root == root)
            return d;
    return kOther;
}

// The array size is deduced from the argument, so a table can grow without touching a limit. An
// index outside it, negative ones included, gives an empty text instead of a null pointer.
template <size_t N> const char* TextAt(const char* const (&texts)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? texts[index] : "";
}

}  // namespace

MPEGProfile::MPEGProfile(bool isStandard, int32_t rootFormat)
    : CBitrateCalculation(true, true, DefaultsOf(rootFormat).bitrate, DefaultsOf(rootFormat).bitrate),
      standard(isStandard), root(rootFormat)
{
    const FormatDefaults& d = DefaultsOf(rootFormat);
    name = d.name;
    range = d.range;
    rangeStd = d.rangeStd;
}

// The copy constructor also runs through here, on top of the defaults for code 50. A new member
// must therefore be added to this list, or a copy keeps its default value.
MPEGProfile& MPEGProfile::operator=(const MPEGProfile& other)
{
    if (this == &other)
        return *this;
    CBitrateCalculation::operator=(other);
    AllowNonStandardResolutions = other.AllowNonStandardResolutions;
    m_QuantizationMatrix = other.m_QuantizationMatrix;
    m_MPEGAudioBitrate = other.m_MPEGAudioBitrate;
    m_ChannelMode = other.m_ChannelMode;
    m_SamplingFrequency = other.m_SamplingFrequency;
    name = other.name;
    standard = other.standard;
    root = other.root;
    AllowDirectVideo = other.AllowDirectVideo;
    AllowRequantVideo = other.AllowRequantVideo;
    AllowDirectAudio = other.AllowDirectAudio;
    EncodingFactor = other.EncodingFactor;
    m_Preprocessing = other.m_Preprocessing;
    m_bSecondPass = other.m_bSecondPass;
    m_SecondPassBitrate = other.m_SecondPassBitrate;
    return *this;
}

// The order of these calls is the order of the stored data, so members must not be moved or
// inserted freely. A null archive leaves the profile as it is.
void MPEGProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "AllowNonStandardBitrates", AllowNonStandardBitrates);
    SerializeBinary(archive, "AutoFitToMediaSize", AutoFitToMediaSize);
    SerializeBinary(archive, "AllowNonStandardResolutions", AllowNonStandardResolutions);
    SerializeBinary(archive, "m_QuantizationMatrix", m_QuantizationMatrix);
    SerializeBinary(archive, "m_MPEGAudioBitrate", m_MPEGAudioBitrate);
    SerializeBinary(archive, "m_ChannelMode", m_ChannelMode);
    SerializeBinary(archive, "m_SamplingFrequency", m_SamplingFrequency);
    SerializeString(archive, "name", name);
    SerializeBinary(archive, "standard", standard);
    SerializeBinary(archive, "root", root);
    SerializeBinary(archive, "bitrate", bitrate);
    SerializeBinary(archive, "bitrateStd", bitrateStd);
    SerializeBinary(archive, "range", range);
    SerializeBinary(archive, "rangeStd", rangeStd);
    SerializeBinary(archive, "AllowDirectVideo", AllowDirectVideo);
    SerializeBinary(archive, "AllowRequantVideo", AllowRequantVideo);
    SerializeBinary(archive, "AllowDirectAudio", AllowDirectAudio);
    SerializeBinary(archive, "EncodingFactor", EncodingFactor);
    // Stored a second time: files of every version carry both, and readers
    // of either position exist.
    SerializeBinary(archive, "m_QuantizationMatrix", m_QuantizationMatrix);
    m_Preprocessing.Serialize(archive);
}

int32_t MPEGProfile::GetAudioBitrate(int formatCode) const
{
    static const int32_t kKbps[] = {112, 128, 160, 192, 224, 256, 320, 384};
    // Indexes 0 to 7 select a rate, so 0 gives 112 * 1000 = 112000. AudioBitrateAuto (8) and any
    // value out of range fall through to the format's default.
    if (m_MPEGAudioBitrate >= 0 && m_MPEGAudioBitrate < 8)
        return kKbps[m_MPEGAudioBitrate] * 1000;
    return formatCode == 83 ? 384000 : 224000;
}

const char* MPEGProfile::GetQuantizationMatrixText(int mode)
{
    static const char* const texts[] = {
        "Auto",       "MPEG Default", "TM5", "Animation", "Low Bitrate", "Very Low Bitrate", "MPEG Still Images",
        "KVCD / MVCD"};
    return TextAt(texts, mode);
}

const char* MPEGProfile::GetAudioBitrateText(int index)
{
    // Entries 0 to 7 must keep the order of kKbps in GetAudioBitrate; "Auto" sits at index 8, the
    // value of AudioBitrateAuto.
    static const char* const texts[] = {"112", "128", "160", "192", "224", "256", "320", "384", "Auto"};
    return TextAt(texts, index);
}

const char* MPEGProfile::GetChannelModeText(int mode)
{
    static const char* const texts[] = {"Dual Channel", "Joint Stereo", "Mono", "Stereo"};
    return TextAt(texts, mode);
}

const char* MPEGProfile::GetSamplingFrequencyText(int index)
{
    static const char* const texts[] = {"AUTO", "16000", "22050", "24000", "32000", "44100", "48000"};
    return TextAt(texts, index);
}
