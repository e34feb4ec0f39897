// kstCompressProfile: the output profile of the conversion engine: the
// output format, the general MPEG settings and six lists of format
// sub-profiles (MPEG, AVI, WMV, RealVideo, 3GP, MP4), each with its current
// entry; stored in the settings file and in ".pro.qzpf" profile files, and
// changed through the commands of the encoding-options editor and the
// convert panel (OnCmdMsg). It is also the engine that converts one track;
// that half (graph building, the run) is added by the conversion graphs.
//
//   kstCompressProfile profile;                    // VCD, with every preset
//   profile.SelectVideoFormat(kstCompressProfile::FormatDVD);
//   profile.SetMediaSize(21);                      // DVD-5
//   profile.TotalMediaTime = 90 * 60 * 10000000LL;
//   profile.GetCurrentMPEGProfile()->AutoFitToMediaSize = true;
//   profile.CalcBitrate();
//   archive->SerializeItem("m_Profile", &profile);
//
// The current indices are kept inside their lists: an index that a loaded
// file or a copy leaves outside is taken as 0 (and stored so) before use.
#pragma once

#include <windows.h>

#include <cstdint>

#include "AfxCmdTarget.h"
#include "AfxString.h"
#include "CBitrateCalculation.h"
#include "CDVDSource.h"
#include "CPreprocessing.h"
#include "CompressInfo.h"
#include "MPEGProfile.h"
#include "dsuAVICompressProfile.h"
#include "dsuMPEG4CompressProfile.h"
#include "dsuRealVideoCompressProfile.h"
#include "dsuWMVCompressProfile.h"
#include "iDisplayItem.h"
#include "nArray.h"
#include "nFilePath.h"

struct PreviewSource;
struct m2vOptions;
struct IPin;
namespace DirectShow {
class iBaseFilter;
class iPin;
class nFilterGraph;
}  // namespace DirectShow

class kstCompressProfile : public iDisplayItem, public CCmdTarget {
public:
    enum {
        FormatVCD = 50,
        FormatSVCD = 82,
        FormatDVD = 83,
        FormatAVI = 128,
        FormatWMV = 256,
        FormatREAL = 512,
        FormatQUICKTIME = 1024,
        Format3GP = 2048,
        FormatMP4 = 4096
    };
    // The three MPEG formats are the codes with one of the low seven bits.
    static bool IsMpegFormat(int code) { return (code & 0x7F) != 0; }

    // The receiver of a conversion's progress ticks and of its end (the
    // convert module, the timeline).
    class Notify {
    public:
        struct ConvertResult {
            nFilePath m_Path;
            int32_t m_nMedium = 0;  // 0: the first medium
        };
        struct ConvertResultArray : nArray<ConvertResult> {
            bool m_bFailed = false;
            void Reset()
            {
                RemoveAll();
                m_bFailed = false;
            }
        };
        virtual void OnConvertProgress() = 0;
        virtual void OnConvertComplete(ConvertResultArray& results) = 0;

    protected:
        ~Notify() = default;
    };

    kstCompressProfile();
    kstCompressProfile(const kstCompressProfile&) = delete;
    ~kstCompressProfile() override;
    // Every setting and deep copies of every list; run-time state stays.
    kstCompressProfile& operator=(const kstCompressProfile& other);

    // The 17 values, then the six lists as "Element_%d" collections.
    // Loading keeps what is missing and the entries beyond a stored count.
    void Serialize(iArchive* archive) override;
    // "<format> / <TV standard>" (for AVI the AVI sub-profile's text of
    // column 1); one buffer shared by every profile, valid until the next call.
    const char* GetText(int column) override;

    // ---- format -----------------------------------------------------------------
    int GetVideoFormat() const { return VideoFormat; }
    int SetVideoFormat(int code)
    {
        VideoFormat = code;
        return 0;
    }
    // A positive code is taken (false); any other becomes DVD (true).
    bool SelectVideoFormat(int code);
    void UpdateCurrentPreprocessing();
    static const char* GetFormatText(int code);          // "VCD" ... "QT" ..., "Custom"
    CString GetFormatFileExtension(bool withDot) const;  // "unknown" for other codes
    // "VCD" ... "QUICKTIME" ... for command lines and projects; "" otherwise.
    CString GetVideoFormatName() const;

    // ---- current entries -------------------------------------------------------
    MPEGProfile* GetCurrentMPEGProfile();
    dsuAVICompressProfile* GetCurrentAVIProfile();
    dsuWMVCompressProfile* GetCurrentWMVProfile();
    dsuRealVideoCompressProfile* GetCurrentRealProfile();
    dsuM3GPCompressProfile* GetCurrentM3GPProfile();
    dsuMPEG4CompressProfile* GetCurrentMPEG4Profile();
    // The bit-rate part of the current format's current entry; null for a
    // format without sub-profiles or an empty list.
    CBitrateCalculation* GetCurrentBitrateCalculation();
    CPreprocessing* GetCurrentPreprocessing() { return m_pCurrentPreprocessing; }

    // ---- settings helpers ------------------------------------------------------
    // Medium mode of the current preprocessing; sector kind 1 for VCD, SVCD.
    void SetMediaSize(int mode);
    double GetFrameRate() const;  // 25 for PAL, else 29.97
    // The standard MPEG picture size of the format; empty for the others.
    SIZE GetOutputSize() const;
    int GetBitrate(bool audio);
    // The automatic bit rate and number of media; false for a format
    // without one.
    bool CalcBitrate();
    static int GetMpegPictureHeight(int tvStandard, int sourceHeight);
    static void GetMpegPictureSize(int formatCode, int tvStandard, int sourceHeight, int& width, int& height,
                                   int dvdWidth);
    void AddPresets();
    // Runs the encoding-options editor on a copy; taken back on OK.
    bool EditOptions();
    void LogLoadedModules(const char* title);

    // ---- commands ---------------------------------------------------------------
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Loads (1922) or saves (1923) the profile as a profile file: 1 done,
    // 0 cancelled, -1 damaged or of another kind (message 106 shown, the
    // profile unchanged), -2 other failures. The path form takes no dialog.
    int LoadSaveProfileFile(bool load);
    int LoadSaveProfilePath(bool load, const char* path);

    // ---- conversion graph --------------------------------------------------------
    // Builds the track's graph into the request's graph: the source (or the
    // request's pins), the front end the format needs, the preprocessing
    // chain, the audio enhancer and the format's compress section. 0 built;
    // -1 failed with its reason logged; 1 the user was told or declined;
    // 2 and more the compress section's failure.
    virtual int BuildConversionGraph(PreviewSource* request);
    // The end of the graph of the MPEG formats: encoders (or copies, or the
    // requantiser) and the writers. 0 built (also without audio), 1 declined
    // to overwrite, 8 to 11 a failed connection, 99 an encoder missing or
    // refused.
    virtual int BuildCompressSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int passThrough1,
                                     int passThrough2, int requantPercent);
    // The compress section of the current format (the pins leave the
    // preprocessing); the AVI builder takes the third value.
    int BuildFormatSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int passThrough1,
                           int passThrough2, int requantPercent, int aviValue);
    // WMV, 3GP and MP4: the sub-profile's own builder.
    virtual int BuildOtherFormatSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int passThrough1,
                                        int passThrough2);
    // Decides copy, requantise or encode for both streams and names the
    // elementary-stream files; false only for a DVD source without audio.
    bool CheckStreamCopy(CompressInfo& info);
    // The MPEG-2 video encoder's options block from the settings; false
    // when the filter is not our encoder or takes no options.
    bool ConfigureVideoEncoder(DirectShow::iBaseFilter filter);
    // The block ConfigureVideoEncoder hands over (for the given format).
    void FillVideoEncoderOptions(m2vOptions& options);
    // The MPEG audio encoder's rate and settings; always true.
    bool ConfigureAudioEncoder(DirectShow::iBaseFilter filter, int resampling);
    // Takes a request: copies its options, builds its graph and, unless it
    // is build-only, runs it. Runs only what the graph build needs so far.
    bool Convert(PreviewSource* request);
    void SetDuration(int64_t duration) { m_Duration = duration; }

    // ---- settings (stored) ------------------------------------------------------
    int32_t VideoFormat = FormatVCD;
    int32_t DVDImageWidth = 704;
    bool DVDHalfHeight = false;
    int32_t MpegQuality = 1;
    int32_t NumberOfMedia = 1;
    bool AutoCalcBitrate = false;
    int32_t Interlaced = -1;
    int32_t Prefilter = -1;
    int32_t AudioVideoOffset = 0;
    int32_t RvProfile = 0;
    int32_t m_CurrentMPEGProfile = 0;
    int32_t m_CurrentAVIProfile = 0;
    int32_t m_CurrentWMVProfile = 0;
    int32_t m_CurrentRealProfile = 0;
    int32_t m_CurrentM3GPProfile = 0;
    int32_t m_CurrentMPEG4Profile = 0;
    int64_t TotalMediaTime = 0;  // 100 ns
    nArray<MPEGProfile*> MPEGProfiles;
    nArray<dsuAVICompressProfile*> AVIProfiles;
    nArray<dsuWMVCompressProfile*> WMVProfiles;
    nArray<dsuRealVideoCompressProfile*> RealProfiles;
    nArray<dsuM3GPCompressProfile*> M3GPProfiles;
    nArray<dsuMPEG4CompressProfile*> MPEG4Profiles;

    // ---- run-time state ---------------------------------------------------------
    CPreprocessing* m_pCurrentPreprocessing = nullptr;
    int m_nState = 0;
    bool m_bDeleteTempFiles = false;
    bool m_bFirstPass = false;
    bool m_bKeepElementaryStreams = false;
    bool m_bOverwriteFiles = false;
    bool m_bEncodeAudioExtra = false;
    int m_nRequestMode = 0;
    Notify* m_pNotify = nullptr;
    CDVDSource m_DvdSource;
    CompressInfo m_CompressInfo;
    nFilePath m_OutputPath;
    int64_t m_SourceSize = 0;
    int m_nSourceHeight = 0;  // lines of the source picture of the current build
    int64_t m_Duration = 0;  // 100 ns
    bool m_bFirstSample = true;
    DirectShow::nFilterGraph* m_pGraph = nullptr;  // the graph of the current conversion (owned)
    DirectShow::iPin* m_pPreviewPin = nullptr;     // the preview's preprocessed-video pin (owned)

private:
    void DeleteLists();
    bool OnCommand(UINT id, int code);
    bool OnUpdate(UINT id, CCmdUI* cmdUI);
    void ApplyBitrateSlider(int position);
    int BitrateSliderPosition(const CBitrateCalculation& calc) const;
};
