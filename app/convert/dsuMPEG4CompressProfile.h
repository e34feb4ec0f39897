// dsuMPEG4CompressProfile and dsuM3GPCompressProfile: the MP4 and 3GP
// sub-profiles: video codec (MPEG-4 Part 2 or H.264), bit rate,
// preprocessing settings, container kind and the list of audio choices
// (AAC-LC variants for MP4, AMR-NB modes for 3GP). BuildGraph ends a
// conversion graph in the video encoder, the audio encoder and the MP4
// writer.
//
//   dsuMPEG4CompressProfile ipod;
//   ipod.name = "iPod  MPEG-4 320x240";
//   ipod.SetMuxType(4);
//   ipod.m_currentAudioProfile = 36;
//   int fixes = ipod.Validate(true);   // 0, -11 (bit rate) or -12 (picture size)
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CPreprocessing.h"
#include "iDisplayItem.h"
#include "nArray.h"

struct IBaseFilter;
struct IPin;

// One audio choice of an MP4 or 3GP sub-profile.
class iMP4AudioProfile {
public:
    enum { TypeAMRnb = 0, TypeAAC = 1 };
    virtual int GetType() const = 0;
    virtual int GetBitrate() const = 0;     // bit/s
    virtual int GetSampleRate() const = 0;  // Hz
    virtual int GetChannels() const = 0;
    // Hands the parameter block to the encoder filter (IVexaCodecOpts);
    // true when it took it (S_OK).
    virtual bool Configure(IBaseFilter* filter) const = 0;
    virtual const char* GetText() const = 0;
    virtual ~iMP4AudioProfile() = default;
};

// AAC-LC: the encoder's parameter block is the bit-rate index, the
// sample-rate index, the channel mode (2 stereo, 3 mono) and 0.
class AACAudioProfile : public iMP4AudioProfile {
public:
    enum { BitrateCount = 15, SampleRateCount = 3, Stereo = 2, Mono = 3 };
    // Indices outside the tables become 6 (128 kbit/s) and 0 (48000 Hz).
    AACAudioProfile(int bitrateIndex, int sampleRateIndex, int channelMode);

    int GetType() const override { return TypeAAC; }
    int GetBitrate() const override;
    int GetSampleRate() const override;
    int GetChannels() const override { return params[2] == Mono ? 1 : 2; }
    bool Configure(IBaseFilter* filter) const override;
    const char* GetText() const override { return m_Text; }

    int32_t params[4];

private:
    CString m_Text;
};

// AMR-NB: the parameter block is the codec mode and four zeros.
class AMRnbAudioProfile : public iMP4AudioProfile {
public:
    enum { ModeCount = 8 };
    explicit AMRnbAudioProfile(int mode);  // outside 0..7: 7 (12200 bit/s)

    int GetType() const override { return TypeAMRnb; }
    int GetBitrate() const override;
    int GetSampleRate() const override { return 8000; }
    int GetChannels() const override { return 1; }
    bool Configure(IBaseFilter* filter) const override;
    const char* GetText() const override { return m_Text; }

    int32_t params[5];

private:
    CString m_Text;
};

class dsuMPEG4CompressProfile : public iDisplayItem, public CBitrateCalculation {
public:
    enum { CodecMPEG4 = 0, CodecH264 = 1 };
    enum { MuxStandardMP4 = 3, MuxIPod = 4, MuxPSP = 5 };

    dsuMPEG4CompressProfile();
    dsuMPEG4CompressProfile(const dsuMPEG4CompressProfile& other) = delete;
    ~dsuMPEG4CompressProfile() override;
    // Standard, names, preprocessing, bit rates, codec, audio choice and
    // container kind; each keeps its own audio list (equal by construction).
    dsuMPEG4CompressProfile& operator=(const dsuMPEG4CompressProfile& other);

    // "name", "devicename", "standard", "m_VideoCodec",
    // "m_currentAudioProfile", "muxType", the preprocessing keys, the
    // bit-rate keys; a loaded standard profile takes bitrateStd; then
    // Validate(true) either way.
    void Serialize(iArchive* archive) override;

    // 0, or -11 for a bit rate outside the format's limits, -12 for a
    // picture too large; with fix the values are corrected (a size not a
    // multiple of 8 is rounded down without changing the result).
    virtual int Validate(bool fix);
    // The current audio choice's bit rate; 12000 when the index is outside.
    virtual int GetAudioBitrate();
    virtual void InitAudioProfiles();
    virtual int GetMuxType();
    virtual const char* GetMuxTypeName();
    virtual bool SetMuxType(int kind);

    // The audio choice at the current index, null when outside the list.
    iMP4AudioProfile* GetCurrentAudioProfile() const;
    int GetAudioProfileCount() const { return m_AudioProfiles.GetSize(); }
    iMP4AudioProfile* GetAudioProfile(int index) const;
    // devicename, a blank, name.
    const char* GetDisplayName();

    // Adds the MP4 writer, the video encoder (MPEG-4 or H.264) configured
    // from the settings and the audio encoder of the current audio choice
    // to the graph of the pins' filters, connects the pins (either may be
    // null, not both) and names the output file. Without overwrite an
    // existing output file is asked about first. 0 when built; -1 video
    // pin to encoder, -2 the user declined, -3 no video encoder, -4 audio
    // pin to encoder, -5 the writer refused the file name, -6 no audio
    // encoder, -9 no writer, -10 an encoder to the writer. Filters added
    // before a failure stay in the graph.
    int BuildGraph(const char* outputPath, IPin* videoPin, IPin* audioPin, bool overwrite);

    static const char* GetCodecName(int codec);         // null for others
    static const char* GetContainerKindName(int kind);  // null for others

    CString name;
    CString devicename;
    CString m_DisplayText;
    bool standard = false;
    CPreprocessing m_Preprocessing;
    int32_t m_VideoCodec = CodecMPEG4;
    int32_t m_currentAudioProfile = 0;
    int32_t muxType = MuxStandardMP4;

protected:
    // Limits of Validate: the largest bit rate kept, the one a larger value
    // becomes, the largest picture and its resolution mode.
    int ValidateWith(bool fix, int keepUpTo, int replacement, int maxWidth, int maxHeight, int sizeMode);
    void ClearAudioProfiles();

    nArray<iMP4AudioProfile*> m_AudioProfiles;
};

class dsuM3GPCompressProfile : public dsuMPEG4CompressProfile {
public:
    dsuM3GPCompressProfile();
    // As the MP4 copy without the device name, then Validate(true).
    dsuM3GPCompressProfile& operator=(const dsuM3GPCompressProfile& other);

    int Validate(bool fix) override;
    void InitAudioProfiles() override;
    int GetMuxType() override;
    const char* GetMuxTypeName() override;
    bool SetMuxType(int kind) override;
};
