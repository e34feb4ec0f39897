// WmvProfileGenerator: the five settings of a custom Windows Media 9
// profile (audio quality, video bit rate, frame rate, width, height) and
// the profile text written from them, as the runtime's profile manager
// loads it.
//
//   WmvProfileGenerator gen;
//   gen.SetWidth(320); gen.SetHeight(240);        // false, unchanged, when out of range
//   gen.SetFps(WmvFpsFromFramerate(4));            // 25 Hz
//   CString prx = gen.BuildProfile();
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "iArchive.h"

// The frame-rate setting (0..5) of a preprocessing frame-rate mode; a mode
// outside 0..8 passes through unchanged.
int WmvFpsFromFramerate(int framerateMode);

class WmvProfileGenerator : public iArchiveItem {
public:
    enum { AudioSettingCount = 6, FpsSettingCount = 6 };

    WmvProfileGenerator() = default;
    WmvProfileGenerator(const WmvProfileGenerator&) = default;
    WmvProfileGenerator& operator=(const WmvProfileGenerator&) = default;
    virtual ~WmvProfileGenerator() = default;

    // The five settings, 4 raw bytes each.
    void Serialize(iArchive* archive) override;

    bool SetAudioBitrate(int setting)
    {
        enmAudiobitrate = setting;
        return true;
    }
    bool SetVideoBitrate(int bitsPerSecond);  // 18000 to 7000000
    bool SetFps(int setting)
    {
        enmFps = setting;
        return true;
    }
    bool SetWidth(int pixels);   // 64 to 720
    bool SetHeight(int pixels);  // 64 to 576
    int GetAudioBitrate() const { return enmAudiobitrate; }
    int GetVideoBitrate() const { return lVideobitrate; }
    int GetFps() const { return enmFps; }
    int GetWidth() const { return iVideoformatWidth; }
    int GetHeight() const { return iVideoformatHeight; }

    // The option text and kbit/s of the audio setting; "" and 0 outside 0..5.
    const char* GetAudioText() const { return AudioText(enmAudiobitrate); }
    int GetAudioKbps() const;
    static const char* AudioText(int setting);

    // The profile document for the current settings. An audio or frame-rate
    // setting outside the tables leaves its values empty.
    CString BuildProfile() const;

    int32_t enmAudiobitrate = 0;
    int32_t lVideobitrate = 18600;
    int32_t enmFps = 0;
    int32_t iVideoformatWidth = 176;
    int32_t iVideoformatHeight = 144;
};
