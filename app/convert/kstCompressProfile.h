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

#include <atomic>
#include <cstdint>
#include <memory>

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
struct IMediaSample;
namespace DirectShow {
class iBaseFilter;
class iPin;
class nFilterGraph;
}  // namespace DirectShow

// The video compressor a new AVI profile names (its device moniker).
extern const char kDefaultAviVideoCompressor[];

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
    int BuildFormatSection(const char* outputPath, IPin* videoPin, IPin* audioPin, int passThrough1, int passThrough2,
                           int requantPercent, int aviValue);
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
    // ---- the run (kstCompressProfileRun.cpp, DvdJobs.cpp, RealVideoOutput.cpp) ----
    // Takes one track's request: a DVD copy job, a RealVideo job or a
    // conversion graph, started (or for a build-only request just built).
    // True when a job runs; its end reaches the request's Notify receiver
    // as OnConvertComplete on the thread that called Convert, which needs
    // a message loop.
    bool Convert(PreviewSource* request);
    void SetDuration(int64_t duration) { m_Duration = duration; }
    // The end (1 complete, 2 user abort, 3 error abort) or the progress
    // tick (0x8001) of the running job; workers send 1/2/3 with the
    // second parameter kWorkerEventTag. The graph argument is not used.
    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, int64_t param1, int64_t param2);
    void ReportGraphFailure(HRESULT code);
    // The sample grabber's callback: moves the position, counts the bytes.
    void SampleCB(double sampleTime, IMediaSample* sample);
    // Ends the running job without a completion report; true.
    bool Stop();
    // The state text ("IDLE", "ENCODING", "MUXING" or a DVD step's) and
    // the fraction done, 0 to 1.
    void GetProgress(CString& state, double& fraction);
    double GetProgressFraction();
    void SetNotify(Notify* notify) { m_pNotify = notify; }
    Notify* GetNotify() const { return m_pNotify; }
    // The elementary streams of the last graph into program-stream parts
    // by medium, recorded in m_Results: 0 success, else the failure.
    int MuxStreams();
    // The DVD title of the request copied, shrunk or split by a worker.
    bool StartDvdCopy(PreviewSource* request);
    // The DVD jobs' progress (0x8001, percent), step (0x8002) and end
    // (1 with 0 success, 3 aborted); the split's end brings the part count.
    void OnShrinkEvent(int code, int value1, int value2);
    void OnCopyPgcEvent(int code, int value1, int value2);
    void OnDvdJobEvent(int code, int value1, int value2, bool split);
    // The volume folder of a shrink or split that ended without a result.
    void RemoveJobVolume();
    // The RealVideo converter bound and the request's conversion started.
    bool StartRealVideo(PreviewSource* request);
    // What workers hand to the thread that called Convert: an event of
    // one of the kinds, posted to the profile's notify window.
    // The RealVideo end is a graph event followed, when the receiver
    // started nothing new, by the main window's "Cancel Conversion".
    enum WorkerEventKind {
        WorkerGraphEvent,
        WorkerShrinkEvent,
        WorkerCopyPgcEvent,
        WorkerProgress,
        WorkerRealVideoEnd
    };
    bool PostWorkerEvent(int kind, long code, int64_t param1, int64_t param2);
    static constexpr int64_t kWorkerEventParam = 4711;
    static constexpr int64_t kWorkerEventTag = 4712;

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
    // The output format of the job Convert started (0 before any): its end
    // is that format's, whatever the settings say by then.
    int m_nJobFormat = 0;
    int JobFormat() const { return m_nJobFormat ? m_nJobFormat : VideoFormat; }
    Notify* m_pNotify = nullptr;
    CDVDSource m_DvdSource;
    CompressInfo m_CompressInfo;
    nFilePath m_OutputPath;
    int64_t m_SourceSize = 0;
    int m_nSourceHeight = 0;  // lines of the source picture of the current build
    int64_t m_Duration = 0;   // 100 ns
    bool m_bFirstSample = true;
    DirectShow::nFilterGraph* m_pGraph = nullptr;  // the graph of the current conversion (owned)
    DirectShow::iPin* m_pPreviewPin = nullptr;     // the preview's preprocessed-video pin (owned)
    // Written by the streaming thread and by workers, read by the UI thread.
    std::atomic<int64_t> m_Position{0};   // 100 ns, or bytes for the raw copy
    std::atomic<int64_t> m_ByteCount{0};  // bytes that passed the grabber
    int64_t m_FirstSampleTime = 0;
    bool m_bDvdJob = false;
    int m_nDvdStep = 0;
    int m_nMedium = 0;
    int64_t m_BytesOnMedium = 0;
    Notify::ConvertResultArray m_Results;
    static const char* const m_StateTexts[3];
    static const char* const m_StepTexts[4];

    // The run's own parts: the grabber and graph-event receivers, the
    // notify window, the worker thread. Declared last, so a running worker
    // ends before the rest of the profile goes.
    struct RunParts;
    struct RunPartsDeleter {
        void operator()(RunParts* parts) const;
    };
    RunParts& Run();

private:
    void DeleteLists();
    bool OnCommand(UINT id, int code);
    bool OnUpdate(UINT id, CCmdUI* cmdUI);
    void ApplyBitrateSlider(int position);
    int BitrateSliderPosition(const CBitrateCalculation& calc) const;

    std::unique_ptr<RunParts, RunPartsDeleter> m_pRun;
};
