// dsuWMVCompressProfile: one WMV sub-profile: optional extra compressors,
// the system-profile choice kept for older files, the preprocessing
// settings and the custom Windows Media 9 profile the writer is configured
// with. Its compress section comes with the conversion graphs.
//
//   dsuWMVCompressProfile wmv("WMV DSL 512", true);
//   wmv.m_WMVProfileGenerator.SetAudioBitrate(4);
//   CString prx = wmv.m_WMVProfileGenerator.BuildProfile();
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CPreprocessing.h"
#include "WmvProfileGenerator.h"
#include "dsuVideoCompressor.h"
#include "iDisplayItem.h"

// The system profile version of the Windows Media runtime that WMV output
// asks for (0x00090000 for version 9); every new WMV sub-profile sets 9.
extern int32_t g_WmvSystemProfileVersion;

class dsuWMVCompressProfile : public iDisplayItem, public CBitrateCalculation {
public:
    explicit dsuWMVCompressProfile(const char* profileName = "", bool isStandard = false);
    dsuWMVCompressProfile(const dsuWMVCompressProfile& other) : dsuWMVCompressProfile() { *this = other; }
    ~dsuWMVCompressProfile() override = default;
    dsuWMVCompressProfile& operator=(const dsuWMVCompressProfile& other);

    void Serialize(iArchive* archive) override;
    // 0 "PROFILE", 1 the video compressor, 2 "100%", 3 the audio compressor,
    // 4 its format; "" otherwise.
    const char* GetText(int column) override;

    dsuVideoCompressor m_VideoCompressor;
    dsuAudioCompressor m_AudioCompressor;
    bool CompressVideo = false;
    bool CompressAudio = false;
    int32_t MasterStream = 0;
    int32_t WmvVersion = 9;
    int32_t WmvProfile = 0;
    CString WmvProfileString;
    CPreprocessing m_Preprocessing;
    WmvProfileGenerator m_WMVProfileGenerator;
    CString name;
    bool standard;
};
