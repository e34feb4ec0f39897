// dsuWMVCompressProfile: one WMV sub-profile: optional extra compressors,
// the system-profile choice kept for older files, the preprocessing
// settings and the custom Windows Media 9 profile the writer is configured
// with; its compress section ends a conversion graph in the WM ASF Writer.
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
#include "nArray.h"

struct IPin;
namespace DirectShow {
class iPin;
}

// The system profile version of the Windows Media runtime that WMV output
// asks for (0x00090000 for version 9); every new WMV sub-profile sets 9.
extern int32_t g_WmvSystemProfileVersion;

// The system profile names (and descriptions) of a version for the profile
// page: from 0x00090000 on the 13 built-in names first, then the runtime's
// own, converted to the ANSI code page; either list may be null. Nothing
// without the runtime binding; a failing step is logged and ends the list.
void WmvListProfiles(int32_t version, nArray<CString, const CString&>* names,
                     nArray<CString, const CString&>* descriptions);
// The system profile version of a WmvVersion setting: 7, 8 and 9 give
// theirs, anything else version 4.
int32_t WmvSystemProfileVersionOf(int32_t wmvVersion);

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

    // Does nothing (the slot before the compress section).
    virtual int BuildCompressSectionUnused(const char*, IPin*, IPin*, int, DirectShow::iPin*) { return 1; }
    // Ends the graph of the video pin's filter in the WM ASF Writer,
    // configured with the generator's profile at the picture size (the
    // preprocessing's, or the video pin's for "Auto"), frame rate and bit
    // rate (clamped into the generator's range), with the optional video
    // and audio compressors and the decoders MPEG, AC-3 and MP3 audio need.
    // With a preview wrapper an Infinite Pin Tee joins the graph. 0 when
    // built; -1 the writer has no IConfigAsfWriter; 1 picture size out of
    // range; a failure HRESULT of the runtime (E_FAIL without the runtime
    // binding, before anything is added); 2 to 12 a compressor or
    // connection (the writer's video input not connected: "WmvErr.grf").
    virtual int BuildCompressSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int unused,
                                     DirectShow::iPin* previewPin);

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
