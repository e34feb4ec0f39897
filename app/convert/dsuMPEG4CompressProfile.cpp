/*
 * Keeps the settings of an MP4 or 3GP sub-profile within limits, copies and stores them, and
 * builds the list of audio choices they refer to. The chosen audio format is held as an index into
 * a list that each object builds for itself, so the order in which InitAudioProfiles adds entries
 * is part of the stored format. Both Validate versions pass their limits to ValidateWith. Loading
 * reads the fields first and then corrects them, and the 3GP class overrides the limits, the list
 * and the container kind.
 */
#include "dsuMPEG4CompressProfile.h"

#include <pcm_encoders.h>

// ---- audio choices -----------------------------------------------------------------

AACAudioProfile::AACAudioProfile(int bitrateIndex, int sampleRateIndex, int channelMode)
{
    // An index outside its table is replaced before it is stored, so the lookups below start from
    // a valid one. channelMode is stored as given; a value other than Mono is shown and counted as
    // stereo.
    if (bitrateIndex < 0 || bitrateIndex >= BitrateCount)
        bitrateIndex = 6;
    if (sampleRateIndex < 0 || sampleRateIndex >= SampleRateCount)
        sampleRateIndex = 0;
    params[0] = bitrateIndex;
    params[1] = sampleRateIndex;
    params[2] = channelMode;
    params[3] = 0;
    // Built after params is filled, because GetBitrate and GetSampleRate read it. Indices 6 and 0
    // with Stereo give "AAC-LC Audio @ 128 KBit, 48000 Hz, Stereo".
    m_Text.Format("AAC-LC Audio @ %d KBit, %d Hz, %s", GetBitrate() / 1000, GetSampleRate(),
                  channelMode == Mono ? "Mono" : "Stereo");
}

int AACAudioProfile::GetBitrate() const
{
    return AacBitrateOfIndex(params[0]);
}

int AACAudioProfile::GetSampleRate() const
{
    return AacSampleRateOfIndex(params[1]);
}

AMRnbAudioProfile::AMRnbAudioProfile(int mode)
{
    if (mode < 0 || mode >= ModeCount)
        mode = 7;
    params[0] = mode;
    params[1] = params[2] = params[3] = params[4] = 0;
    // Needs params[0] to be set, as GetBitrate looks the rate up from it. Mode 7 gives "AMR-NB
    // Audio @ 12200 bps".
    m_Text.Format("AMR-NB Audio @ %d bps", GetBitrate());
}

int AMRnbAudioProfile::GetBitrate() const
{
    return AmrNbBitrateOfMode(params[0]);
}

// ---- MP4 -------------------------------------------------------------------------------

dsuMPEG4CompressProfile::dsuMPEG4CompressProfile() : CBitrateCalculation(true, true, 4000000, 4000000)
{
    range.Set(2000000, 10800000);
    rangeStd.Set(2000000, 9600000);
    // A virtual call in a constructor stays in the class being built, so this makes the AAC list
    // even for a 3GP object.
    InitAudioProfiles();
}

dsuMPEG4CompressProfile::~dsuMPEG4CompressProfile()
{
    ClearAudioProfiles();
}

// The list owns its entries. Pointers handed out by GetAudioProfile or GetCurrentAudioProfile are
// dead after this, and so also after InitAudioProfiles.
void dsuMPEG4CompressProfile::ClearAudioProfiles()
{
    for (int i = 0; i < m_AudioProfiles.GetSize(); ++i)
        delete m_AudioProfiles[i];
    m_AudioProfiles.RemoveAll();
}

// The audio list is left alone: copying its pointers would make two objects delete the same
// entries. The copied index fits because objects of one class build equal lists.
dsuMPEG4CompressProfile& dsuMPEG4CompressProfile::operator=(const dsuMPEG4CompressProfile& other)
{
    if (this == &other)
        return *this;
    standard = other.standard;
    name = other.name;
    devicename = other.devicename;
    m_Preprocessing = other.m_Preprocessing;
    CBitrateCalculation::operator=(other);
    m_VideoCodec = other.m_VideoCodec;
    m_currentAudioProfile = other.m_currentAudioProfile;
    muxType = other.muxType;
    return *this;
}

void dsuMPEG4CompressProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeString(archive, "name", name);
    SerializeString(archive, "devicename", devicename);
    SerializeBinary(archive, "standard", standard);
    SerializeBinary(archive, "m_VideoCodec", m_VideoCodec);
    SerializeBinary(archive, "m_currentAudioProfile", m_currentAudioProfile);
    SerializeBinary(archive, "muxType", muxType);
    m_Preprocessing.Serialize(archive);
    CBitrateCalculation::Serialize(archive);
    if (!archive->IsStoring()) {
        // Taken over before Validate runs, so the standard rate is held to the limits too.
        if (standard)
            bitrate = bitrateStd;
        // A hand-edited choice beyond the list falls back to the first.
        if (m_currentAudioProfile < 0 || m_currentAudioProfile >= m_AudioProfiles.GetSize())
            m_currentAudioProfile = 0;
    }
    // When storing, this runs after the values were written, so the archive holds them
    // uncorrected; they are corrected on loading.
    Validate(true);
}

// The result tells what was found, even when fix has already corrected it. A wrong bit rate and a
// too large picture together give -12, since the later check overwrites the result.
int dsuMPEG4CompressProfile::ValidateWith(bool fix, int keepUpTo, int replacement, int maxWidth, int maxHeight,
                                          int sizeMode)
{
    int result = 0;
    if (bitrate > keepUpTo) {
        if (fix)
            bitrate = replacement;
        result = -11;
    }
    if (bitrate < 16) {
        if (fix)
            bitrate = 64;
        result = -11;
    }
    CResolution& size = m_Preprocessing.m_Resolution;
    // One side over its limit replaces the whole size, without keeping its shape: in an MP4
    // profile 480x640 is too high and becomes the 640x480 mode.
    if (size.width > maxWidth || size.height > maxHeight) {
        if (fix)
            size.Set(sizeMode);
        result = -12;
    }
    if (size.width % 8 != 0 || size.height % 8 != 0) {
        if (fix) {
            // Integer division rounds down to a multiple of 8: 325x245 becomes 320x240. A side
            // from 1 to 7 would round to 0 and is set to 8.
            int width = size.width / 8 * 8;
            int height = size.height / 8 * 8;
            size.Set(CResolution::Custom, width < 8 ? 8 : width, height < 8 ? 8 : height);
        }
    }
    return result;
}

int dsuMPEG4CompressProfile::Validate(bool fix)
{
    return ValidateWith(fix, 1500000, 1500000, 640, 480, CResolution::Size640x480);
}

int dsuMPEG4CompressProfile::GetAudioBitrate()
{
    iMP4AudioProfile* audio = GetCurrentAudioProfile();
    return audio ? audio->GetBitrate() : 12000;
}

void dsuMPEG4CompressProfile::InitAudioProfiles()
{
    ClearAudioProfiles();
    // Six entries per bit rate, stereo before mono, each with three sample rates, 90 in all. The
    // index is rate * 6, plus 3 for mono, plus the sample-rate index: 36 is rate index 6, stereo,
    // 48000 Hz. A changed order would give stored indices another meaning.
    for (int rate = 0; rate < AACAudioProfile::BitrateCount; ++rate)
        for (int channels : {AACAudioProfile::Stereo, AACAudioProfile::Mono})
            for (int sampleRate = 0; sampleRate < AACAudioProfile::SampleRateCount; ++sampleRate)
                m_AudioProfiles.Add(new AACAudioProfile(rate, sampleRate, channels));
}

int dsuMPEG4CompressProfile::GetMuxType()
{
    // SetMuxType and Serialize take any number, so the check is made here, and the correction is
    // kept in the profile. A 2 in an MP4 profile becomes 3.
    if (muxType != MuxStandardMP4 && muxType != MuxIPod && muxType != MuxPSP)
        muxType = MuxStandardMP4;
    return muxType;
}

const char* dsuMPEG4CompressProfile::GetMuxTypeName()
{
    return GetContainerKindName(GetMuxType());
}

bool dsuMPEG4CompressProfile::SetMuxType(int kind)
{
    muxType = kind;
    return true;
}

iMP4AudioProfile* dsuMPEG4CompressProfile::GetCurrentAudioProfile() const
{
    return GetAudioProfile(m_currentAudioProfile);
}

iMP4AudioProfile* dsuMPEG4CompressProfile::GetAudioProfile(int index) const
{
    return index >= 0 && index < m_AudioProfiles.GetSize() ? m_AudioProfiles[index] : nullptr;
}

// The returned text lives in m_DisplayText, which the next call rebuilds.
const char* dsuMPEG4CompressProfile::GetDisplayName()
{
    m_DisplayText = devicename;
    m_DisplayText += " ";
    m_DisplayText += name;
    return m_DisplayText;
}

const char* dsuMPEG4CompressProfile::GetCodecName(int codec)
{
    switch (codec) {
    case CodecMPEG4:
        return "MPEG-4";
    case CodecH264:
        return "AVC/H.264";
    default:
        return nullptr;
    }
}

const char* dsuMPEG4CompressProfile::GetContainerKindName(int kind)
{
    switch (kind) {
    case 2:
        return "3GP Mobile";
    case MuxStandardMP4:
        return "Standard MP4";
    case MuxIPod:
        return "Apple iPod/iPhone/..";
    case MuxPSP:
        return "Sony Playstation Portable";
    default:
        return nullptr;
    }
}

// ---- 3GP ---------------------------------------------------------------------------------

dsuM3GPCompressProfile::dsuM3GPCompressProfile()
{
    muxType = 2;
    // The base constructor filled the MP4 choices (its own override ran).
    InitAudioProfiles();
}

dsuM3GPCompressProfile& dsuM3GPCompressProfile::operator=(const dsuM3GPCompressProfile& other)
{
    if (this == &other)
        return *this;
    standard = other.standard;
    name = other.name;
    m_Preprocessing = other.m_Preprocessing;
    CBitrateCalculation::operator=(other);
    m_VideoCodec = other.m_VideoCodec;
    m_currentAudioProfile = other.m_currentAudioProfile;
    muxType = other.muxType;
    Validate(true);
    return *this;
}

int dsuM3GPCompressProfile::Validate(bool fix)
{
    // Rates up to 520,000 are kept; above, the 3GP ceiling of 512,000.
    return ValidateWith(fix, 520000, 512000, 352, 288, 8);
}

void dsuM3GPCompressProfile::InitAudioProfiles()
{
    ClearAudioProfiles();
    // Counts down so that index 0 is mode 7, 12200 bit/s, which is also where an invalid index
    // lands on loading. Index i holds mode 7 - i.
    for (int mode = AMRnbAudioProfile::ModeCount - 1; mode >= 0; --mode)
        m_AudioProfiles.Add(new AMRnbAudioProfile(mode));
}

int dsuM3GPCompressProfile::GetMuxType()
{
    muxType = 2;
    return muxType;
}

const char* dsuM3GPCompressProfile::GetMuxTypeName()
{
    muxType = 2;
    return "3GP Mobile";
}

// The requested kind is ignored, yet the answer is true: this class has only kind 2.
bool dsuM3GPCompressProfile::SetMuxType(int)
{
    muxType = 2;
    return true;
}
