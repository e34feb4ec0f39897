// Capture devices and pin formats: the wrappers of the capture-device
// interfaces that add something to the wrapper family (the TV tuner keeps
// its channel range and names and the tuner's property set), the choice of
// an audio capability, and a release helper for plain interface pointers.
// The format operations of DirectShow::iAMStreamConfig (GetFormat,
// SetSubtype, SetFormatByIndex, SetAudioFormat, GetAudioFormats) are
// defined with them:
//
//   DirectShow::iAMStreamConfig config(captureOutputPin);
//   config.SetAudioFormat(2, 44100, 176400);       // the best capability
//   DirectShow::iAMStreamConfig::AudioFormatList formats;
//   config.GetAudioFormats(formats, true);         // rows "44100/16 1411K Stereo"
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "AfxString.h"
#include "WrappersFilter.h"
#include "nMap.h"
#include "nNotifyMap.h"

namespace DirectShow {

// Calls Release on a COM interface pointer that is not null.
inline void ReleaseInterface(IUnknown* object)
{
    if (object)
        object->Release();
}

// The TV tuner of a capture device. The lazy query also takes the tuner's
// property set and reads its channel range. It has no assignment.
class iAMTVTuner : public DSIntWrapper<IAMTVTuner, IID_IAMTVTuner> {
public:
    typedef DSIntWrapper<IAMTVTuner, IID_IAMTVTuner> Base;
    typedef nMap<long, long, CString, const CString&> ChannelNames;

    explicit iAMTVTuner(IUnknown* owner = nullptr);
    // The property set first, then the channel names, then the tuner.
    ~iAMTVTuner() override;
    iAMTVTuner(const iAMTVTuner&) = delete;
    iAMTVTuner& operator=(const iAMTVTuner&) = delete;

    // The tuner, its property set and its channel range; true when the
    // tuner is held.
    bool QueryInterface() override;
    // Clears the owner and gives back the tuner and the property set; true
    // when either was held.
    bool Release() override;

    IKsPropertySet* GetPropertySet() const { return m_pPropertySet; }
    long GetMinChannel() const { return m_MinChannel; }
    long GetMaxChannel() const { return m_MaxChannel; }
    ChannelNames& GetChannelNames() { return m_ChannelNames; }

private:
    ChannelNames m_ChannelNames;
    IKsPropertySet* m_pPropertySet;
    long m_MinChannel;
    long m_MaxChannel;
};

// The audio facts of one capability, read from its WAVEFORMATEX block.
struct AudioCapability {
    bool hasFormat = false;  // a WAVEFORMATEX block of at least 16 bytes
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    DWORD avgBytesPerSec = 0;
    WORD bitsPerSample = 0;
};

// The facts of a capability's media type; hasFormat false when it carries
// no WAVEFORMATEX block (or one too short to hold the fields).
AudioCapability ReadAudioCapability(const AM_MEDIA_TYPE* type);

// The capability that SetAudioFormat takes: six passes over the
// capabilities 1 to count - 1 (capability 0 is never a candidate), each
// taking the first candidate with the same channel count, 16 or 0 bits per
// sample and
//   1 the same rate and average bytes per second,
//   2 the same rate,
//   3 a rate less than 4000 away and the same average bytes,
//   4 a rate less than 6000 away and the same average bytes,
//   5 the same average bytes,
//   6 any rate and average bytes.
// The capability's index, or -1 when no pass finds one.
int ChooseAudioCapability(const std::vector<AudioCapability>& capabilities, int channels, int samplesPerSec,
                          int avgBytesPerSec);

}  // namespace DirectShow
