/*
 * Creates, copies and stores one WMV sub-profile. A new one starts with a fixed bit-rate range and
 * sets the shared system profile version back to 9. Copying and storing both go through the
 * compressors, the preprocessing and the generator, and end with the bit-rate base class.
 */
#include "dsuWMVCompressProfile.h"

int32_t g_WmvSystemProfileVersion = 0x00090000;

dsuWMVCompressProfile::dsuWMVCompressProfile(const char* profileName, bool isStandard)
    : CBitrateCalculation(true, true, 3500000, 3500000), name(profileName), standard(isStandard)
{
    range.Set(18000, 7000000);
    AllowNonStandardBitrates = true;
    // This also runs for copies, since the copy constructor delegates to this one.
    g_WmvSystemProfileVersion = 0x00090000;
}

// The copy constructor uses this too, so a field missing here is lost in both kinds of copy.
dsuWMVCompressProfile& dsuWMVCompressProfile::operator=(const dsuWMVCompressProfile& other)
{
    if (this == &other)
        return *this;
    CompressVideo = other.CompressVideo;
    CompressAudio = other.CompressAudio;
    MasterStream = other.MasterStream;
    standard = other.standard;
    name = other.name;
    WmvVersion = other.WmvVersion;
    WmvProfile = other.WmvProfile;
    WmvProfileString = other.WmvProfileString;
    m_VideoCompressor = other.m_VideoCompressor;
    m_AudioCompressor = other.m_AudioCompressor;
    m_Preprocessing = other.m_Preprocessing;
    m_WMVProfileGenerator = other.m_WMVProfileGenerator;
    CBitrateCalculation::operator=(other);
    return *this;
}

// Loading and storing share this code, and the archive's direction decides which happens. The key
// strings are the stored format: renaming one loses that value from existing files.
void dsuWMVCompressProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "CompressVideo", CompressVideo);
    SerializeBinary(archive, "CompressAudio", CompressAudio);
    SerializeBinary(archive, "MasterStream", MasterStream);
    SerializeBinary(archive, "standard", standard);
    SerializeString(archive, "name", name);
    SerializeBinary(archive, "WmvVersion", WmvVersion);
    SerializeBinary(archive, "WmvProfile", WmvProfile);
    // Also among the bit-rate keys below: files carry both, with one byte.
    SerializeBinary(archive, "AutoFitToMediaSize", AutoFitToMediaSize);
    SerializeString(archive, "WmvProfileString", WmvProfileString);
    archive->SerializeItem("m_Preprocessing", &m_Preprocessing);
    archive->SerializeItem("m_WMVProfileGenerator", &m_WMVProfileGenerator);
    archive->SerializeItem("vc", &m_VideoCompressor);
    archive->SerializeItem("ac", &m_AudioCompressor);
    CBitrateCalculation::Serialize(archive);
}

const char* dsuWMVCompressProfile::GetText(int column)
{
    return CompressorColumnText(column, m_VideoCompressor, m_AudioCompressor);
}
