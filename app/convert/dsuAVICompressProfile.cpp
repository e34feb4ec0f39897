/*
 * Copies and stores the settings of an AVI profile. The copy constructor runs the default
 * constructor and then operator=, so a member missing from operator= silently keeps its default in
 * every copy.
 */
#include "dsuAVICompressProfile.h"

dsuAVICompressProfile::dsuAVICompressProfile(const char* profileName, bool isStandard)
    : CBitrateCalculation(false, false, 1000000, 1000000), name(profileName), standard(isStandard)
{}

dsuAVICompressProfile& dsuAVICompressProfile::operator=(const dsuAVICompressProfile& other)
{
    if (this == &other)
        return *this;
    CompressVideo = other.CompressVideo;
    CompressAudio = other.CompressAudio;
    MasterStream = other.MasterStream;
    standard = other.standard;
    name = other.name;
    m_VideoCompressor = other.m_VideoCompressor;
    m_AudioCompressor = other.m_AudioCompressor;
    m_Preprocessing = other.m_Preprocessing;
    m_AudioBitrate = other.m_AudioBitrate;
    // A hand-written operator= does not copy the base by itself; without this call the bit-rate
    // settings would stay the target's.
    CBitrateCalculation::operator=(other);
    return *this;
}

void dsuAVICompressProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "CompressVideo", CompressVideo);
    SerializeBinary(archive, "CompressAudio", CompressAudio);
    SerializeBinary(archive, "MasterStream", MasterStream);
    SerializeBinary(archive, "standard", standard);
    SerializeBinary(archive, "m_AudioBitrate", m_AudioBitrate);
    SerializeString(archive, "name", name);
    archive->SerializeItem("vc", &m_VideoCompressor);
    archive->SerializeItem("ac", &m_AudioCompressor);
    // These keys share one element with the profile's own, so a new key must not repeat one of
    // theirs.
    m_Preprocessing.Serialize(archive);
    CBitrateCalculation::Serialize(archive);
}

const char* dsuAVICompressProfile::GetText(int column)
{
    return CompressorColumnText(column, m_VideoCompressor, m_AudioCompressor);
}
