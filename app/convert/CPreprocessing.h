// CPreprocessing: how one output sub-profile prepares the picture and the
// sound before encoding: crop window, output size, aspect conversion,
// frame rate, rotation, TV standard, deinterlacing, passes, the medium the
// result must fit, the VirtualDub filters and the audio gain; with the small
// value types behind those settings, their option texts and the capacity
// of a medium.
//
//   CPreprocessing pre;
//   pre.m_Resolution.Set(CResolution::Custom, 640, 360);
//   pre.m_StandardFramerates.Set(4);                       // "25 Hz (Pal)"
//   pre.m_GeneralSettings.m_MediaSize.Set(21, 0);          // DVD-5, 2048-byte sectors
//   int64_t capacity = pre.m_GeneralSettings.m_MediaSize.GetMaxBytes();
//   pre.Serialize(archive);                                // its keys, into archive's element
#pragma once

#include <cstdint>
#include <vector>

#include "AfxString.h"
#include "iArchive.h"
#include "nArray.h"

// The window left after cropping (not the margins removed).
struct CStandardCrop {
    enum { Auto = 0, OneToOne = 1, Custom = 5, PerTrack = 6, ModeCount = 7 };
    int32_t mode = OneToOne;
    int32_t width = 0;
    int32_t height = 0;

    // Stores the mode and applies its size; Custom takes each value that is
    // 0 or more, PerTrack keeps the stored window.
    void Set(int newMode, int newWidth = -1, int newHeight = -1);
    // Only while the mode is Custom.
    void SetWidth(int value);
    void SetHeight(int value);
    int GetMode() const { return mode; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    static const char* GetText(int mode);  // "" outside the modes
};

struct CResolution {
    enum { Auto = 0, Custom = 1, OneToOne = 2, Size640x480 = 12, ModeCount = 18 };
    int32_t mode = Auto;
    int32_t width = 0;
    int32_t height = 0;

    // Stores the mode and applies its size; Custom takes each value that is
    // not 0. A mode outside the table keeps the stored size.
    void Set(int newMode, int newWidth = 0, int newHeight = 0);
    // Only while the mode is Custom.
    void SetWidth(int value);
    void SetHeight(int value);
    int GetMode() const { return mode; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    static const char* GetText(int mode);
};

struct CStandardFramerate {
    enum { Auto = 8, ModeCount = 9 };
    int32_t mode = Auto;

    void Set(int newMode) { mode = newMode; }
    int GetMode() const { return mode; }
    // 0 for Auto (the source's rate is kept) and for an unknown mode.
    double GetRate() const { return RateOf(mode); }
    int GetRate1000() const;
    bool IsStandardRate() const { return mode >= 3 && mode <= 8; }
    static double RateOf(int mode);
    static const char* GetText(int mode);
};

// The medium the output must fit: its size mode, the sector kind (1 for
// VCD and SVCD, whose sectors carry 2324 bytes, 0 for 2048-byte sectors)
// and the custom size in MiB.
struct CMediaSize {
    enum { Unlimited = 0, Custom = 24, ModeCount = 25, FirstTextId = 2330 };
    int32_t mode = Unlimited;
    int32_t sectorKind = 0;
    int64_t customSize = 0;

    CMediaSize() = default;
    CMediaSize(const CMediaSize& other) = default;
    // Mode and custom size; the sector kind belongs to the target's format.
    CMediaSize& operator=(const CMediaSize& other)
    {
        mode = other.mode;
        customSize = other.customSize;
        return *this;
    }

    void Set(int newMode, int newSectorKind)
    {
        mode = newMode;
        sectorKind = newSectorKind;
    }
    int GetSectorSize() const;    // 2048, 2324, or 0 for another kind
    int64_t GetMaxBytes() const;  // bytes one medium holds, less its reserve
    // The medium's text in the user's language ("4.7 GB DVD-5").
    CString GetText() const { return GetModeText(mode); }
    static CString GetModeText(int mode);

    // The stored image: mode, sector kind, custom size (16 bytes).
    void Serialize(iArchive* archive, const char* name);
};

class CGeneralSettings : public iArchiveItem {
public:
    CGeneralSettings() = default;
    CGeneralSettings(const CGeneralSettings& other) = default;
    virtual ~CGeneralSettings() = default;
    // Everything but the output format and the sector kind, which stay the
    // target's.
    CGeneralSettings& operator=(const CGeneralSettings& other);

    void Serialize(iArchive* archive) override;

    int32_t DeInterlace = 0;  // above 0: deinterlace
    int32_t m_Multipass = 0;  // 0 "Standard", 1 "1 Pass", 2 "2 Pass"
    CMediaSize m_MediaSize;
    int32_t m_OutputFormat = 0;  // written before each filter-chain build; not stored
    int32_t VDubFilter = 0;      // non-zero: run the VirtualDub filters
};

// One VirtualDub filter with the settings data captured from it.
class CVDubSetting : public iArchiveItem {
public:
    CVDubSetting() = default;
    CVDubSetting(const CVDubSetting& other) = default;
    CVDubSetting& operator=(const CVDubSetting& other) = default;
    virtual ~CVDubSetting() = default;

    // "VDubFilterPath", "canConfigure", "serialized", "serializebuffersize".
    // The data itself is not stored, so a loaded setting holds none and
    // does not claim any (serialized cleared; path, canConfigure and the
    // size stay).
    void Serialize(iArchive* archive) override;

    // A buffer of the stored size (when canConfigure and a size are set),
    // and its release; the data is then no longer held.
    bool AllocBuffer();
    void FreeBuffer();
    // Takes captured data: the buffer becomes a copy of it.
    void SetData(const void* data, int size);
    const uint8_t* GetData() const { return buffer.empty() ? nullptr : buffer.data(); }

    CString path;
    bool canConfigure = false;
    bool serialized = false;
    int32_t size = 0;

private:
    std::vector<uint8_t> buffer;
};

namespace DirectShow {
class iPin;
class nFilterGraph;
}  // namespace DirectShow

// The picture geometry of one filter-chain build: what the chain crops,
// stretches and resizes to, decided from the source size, the settings, the
// output format and the source's aspect.
struct ChainGeometry {
    int aspectMode = 0;  // the effective aspect mode of the build
    bool cropActive = false;
    int cropW = 0, cropH = 0;
    int outW = 0, outH = 0;
    bool resizeOn = false;
    bool stretch2 = false;
    int stretchW = 0;
    int pathKind = 0;  // 1 stretch pass, 2 resize, 3 de-anamorphing, 4 crop window (MPEG rounding)
    bool rgbOutput = false;
    bool deanamorph = false;  // the source is 16:9 and the mode keeps it anamorphic no longer
    int resizerMode = 2;      // geometry mode of the resizer
};

// Nearest multiple of 16, and the next one up.
int Round16(double x);
int RoundUp16(double x);

class CPreprocessing : public iArchiveItem {
public:
    enum { TVPal = 0, TVNtsc = 1, TVAuto = 2 };

    CPreprocessing() = default;
    CPreprocessing(const CPreprocessing& other) { *this = other; }
    virtual ~CPreprocessing() = default;
    // All settings and copies of the VirtualDub settings; the medium's
    // sector kind and the output format stay the target's.
    CPreprocessing& operator=(const CPreprocessing& other);

    void Serialize(iArchive* archive) override;
    // Back to the settings of a new record, keeping the TV standard, the
    // gain, the VirtualDub list and the sector kind.
    void Reset();

    static const char* GetAspectText(int mode);          // "Auto" .. "16:9 Widescreen"
    static const char* GetRotationText(int mode);        // "0" .. "270"
    static const char* GetTVStandardText(int standard);  // "PAL", "NTSC", "Custom"
    static const char* GetMultipassText(int mode);
    // The heading of a format in the profile lists ("- DVD -"), "" for an
    // unknown code.
    static const char* GetFormatHeading(int formatCode);

    // The geometry of a chain behind a source picture of srcW x srcH (crop
    // margins for the per-track crop mode) for the output format; the
    // source aspect code 3 means 16:9.
    ChainGeometry ComputeGeometry(int srcW, int srcH, int hMargin, int vMargin, int format, int sourceAspect,
                                  bool timelineExport) const;
    // Whether the resizer between these sizes switches to supersampling.
    static bool NeedsSupersampling(int srcW, int srcH, int outW, int outH);
    // The filter chain behind pin (advanced to the chain's last output): 0
    // built, 3 null transform, 4 image transform, 52 VirtualDub host, 59 a
    // flip, crop or resize stage could not be connected.
    int BuildFilterChain(DirectShow::nFilterGraph& graph, DirectShow::iPin& pin, int hMargin, int vMargin,
                         int format);
    // The aspect mode the current build decided ("Auto" becomes 1 or 4);
    // the stored setting until a chain was built.
    int GetEffectiveAspect() const { return m_nBuildAspect >= 0 ? m_nBuildAspect : m_AspectRatio; }

    int32_t m_AspectRatio = 0;
    CStandardCrop m_StandardCrop;
    CResolution m_Resolution;
    CStandardFramerate m_StandardFramerates;
    int32_t m_StandardRotation = 0;  // quarter turns
    CGeneralSettings m_GeneralSettings;
    int32_t m_TVStandard = TVPal;
    nArray<CVDubSetting> m_VDubs;
    int32_t m_AudioGain = 0;
    int32_t m_nBuildAspect = -1;  // run time: the last build's aspect mode, -1 none
};
