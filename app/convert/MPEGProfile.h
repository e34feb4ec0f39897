// MPEGProfile: one sub-profile of the VCD, SVCD and DVD outputs: the video
// bit rate with its ranges, the MPEG audio settings, the stream-copy
// permissions and its own preprocessing settings.
//
//   MPEGProfile dvd(true, 83);             // "DVD Standard", 5,500,000 bit/s
//   dvd.m_MPEGAudioBitrate = 3;            // 192 kbit/s
//   int audio = dvd.GetAudioBitrate(83);   // 192000
//   dvd.Serialize(archive);
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CPreprocessing.h"
#include "iArchive.h"

class MPEGProfile : public CBitrateCalculation, public iArchiveItem {
public:
    enum { AudioBitrateAuto = 8 };

    // The defaults of a standard (or not) profile of the format code root
    // (50, 82, 83; any other code gets the generic defaults).
    MPEGProfile(bool isStandard = true, int32_t rootFormat = 50);
    MPEGProfile(const MPEGProfile& other) : MPEGProfile() { *this = other; }
    virtual ~MPEGProfile() = default;
    // Every member, the two pass words and the preprocessing settings (by
    // their own copy rule).
    MPEGProfile& operator=(const MPEGProfile& other);

    void Serialize(iArchive* archive) override;

    // The audio bit rate in bit/s of m_MPEGAudioBitrate; Auto is 224 kbit/s
    // for VCD and SVCD and 384 kbit/s for DVD (formatCode).
    int32_t GetAudioBitrate(int formatCode) const;

    static const char* GetQuantizationMatrixText(int mode);
    static const char* GetAudioBitrateText(int index);
    static const char* GetChannelModeText(int mode);
    static const char* GetSamplingFrequencyText(int index);

    int32_t AllowNonStandardResolutions = 0;  // bit 0 copy any size into DVD, bit 1 with a warning
    int32_t m_QuantizationMatrix = 0;
    int32_t m_MPEGAudioBitrate = AudioBitrateAuto;
    int32_t m_ChannelMode = 3;        // "Stereo"
    int32_t m_SamplingFrequency = 0;  // "AUTO"
    CString name;
    bool standard;
    int32_t root;
    bool AllowDirectVideo = false;
    bool AllowRequantVideo = false;
    bool AllowDirectAudio = false;
    int32_t EncodingFactor = 100;  // per cent
    CPreprocessing m_Preprocessing;

    // Two-pass encoding, at run time only: the second-pass flag and the
    // bit rate the second pass takes (0: the ordinary one).
    bool m_bSecondPass = false;
    int32_t m_SecondPassBitrate = 0;
};
