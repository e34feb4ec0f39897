/*
 * Copies and stores a RealVideo sub-profile. Assignment takes the bit-rate record along, but
 * Serialize leaves it out, so a loaded profile keeps the rates it had before. The preprocessing
 * settings are stored as a nested item, not among the profile's own keys.
 */
#include "dsuRealVideoCompressProfile.h"

dsuRealVideoCompressProfile::dsuRealVideoCompressProfile(const char* profileName, bool isStandard)
    : CBitrateCalculation(false, false, 1000000, 1000000), name(profileName), standard(isStandard)
{}

dsuRealVideoCompressProfile& dsuRealVideoCompressProfile::operator=(const dsuRealVideoCompressProfile& other)
{
    if (this == &other)
        return *this;
    standard = other.standard;
    name = other.name;
    m_Preprocessing = other.m_Preprocessing;
    CBitrateCalculation::operator=(other);
    return *this;
}

void dsuRealVideoCompressProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeBinary(archive, "standard", standard);
    SerializeString(archive, "name", name);
    archive->SerializeItem("m_Preprocessing", &m_Preprocessing);
}
