// The MPEG-1/2 video decoder filter: MPEG-2 video in (elementary, PES,
// pack or DVD pack data), decoded by one Mpeg2DecoderCore per streaming
// run, delivered as YV12, I420, IYUV, YUY2 or RGB, deinterlaced and
// colour-adjusted, with frame dropping under quality messages and an
// optional region of interest.
//
// Locks: the decoder lock serialises streaming work (Receive, delivery,
// decoder resets, new segments, end of stream); the settings lock (inside
// PictureSettings) comes after it; the settings, region and timing
// interfaces never take the decoder lock.
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include <stdint.h>

#include "DecoderInterfaces.h"
#include "FrameConverter.h"
#include "MPEG2DecoderPins.h"
#include "SubpictureInputPin.h"
#include "Mpeg2DecoderCore.h"
#include "PictureSettings.h"

class MPEG2Decoder : public CTransformFilter,
                     public IMpeg2DecoderSettings,
                     public IDecoderRoi,
                     public IDecoderRoi2,
                     public IDecoderTiming {
public:
    // The class factory's creation function: constructs under the settings
    // key lock, then chooses the key of the host program.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    // The key for a host executable path (its file name's first seven
    // characters decide).
    static const char* SettingsKeyForHost(const char* modulePath);

    MPEG2Decoder(LPUNKNOWN outer, HRESULT* phr);
    ~MPEG2Decoder() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 4; }
    CBasePin* GetPin(int n) override;
    LPAMOVIESETUP_FILTER GetSetupData() override { return nullptr; }
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    // Negotiation.
    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override;
    HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) override;
    HRESULT CheckOutputMediaType(const CMediaType* mt);

    // Streaming.
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT AlterQuality(Quality q) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IMpeg2DecoderSettings
    HRESULT STDMETHODCALLTYPE SetDeinterlace(int32_t mode) override;
    int32_t STDMETHODCALLTYPE GetDeinterlace() override;
    HRESULT STDMETHODCALLTYPE SetBrightness(double value) override;
    HRESULT STDMETHODCALLTYPE SetContrast(double value) override;
    HRESULT STDMETHODCALLTYPE SetHue(double degrees) override;
    HRESULT STDMETHODCALLTYPE SetSaturation(double value) override;
    double STDMETHODCALLTYPE GetBrightness() override;
    double STDMETHODCALLTYPE GetContrast() override;
    double STDMETHODCALLTYPE GetHue() override;
    double STDMETHODCALLTYPE GetSaturation() override;
    HRESULT STDMETHODCALLTYPE SetOptionFlag(bool on) override;
    bool STDMETHODCALLTYPE GetOptionFlag() override;
    HRESULT STDMETHODCALLTYPE SetYuvPlanar(bool on) override;
    bool STDMETHODCALLTYPE GetYuvPlanar() override;
    HRESULT STDMETHODCALLTYPE SetYuvPacked(bool on) override;
    bool STDMETHODCALLTYPE GetYuvPacked() override;
    HRESULT STDMETHODCALLTYPE SetRgb(bool on) override;
    bool STDMETHODCALLTYPE GetRgb() override;

    // IDecoderRoi, IDecoderRoi2
    HRESULT STDMETHODCALLTYPE SetROI(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t border) override;
    HRESULT STDMETHODCALLTYPE SetROI2(int32_t top, int32_t bottom, int32_t border, int32_t* lefts, int32_t* rights,
                                      int32_t count) override;

    // IDecoderTiming
    HRESULT STDMETHODCALLTYPE SetDropMode(int32_t mode) override;
    HRESULT STDMETHODCALLTYPE GetFrameCounts(int64_t* dropped, int64_t* total) override;
    HRESULT STDMETHODCALLTYPE SetFrameCopyFunction(FrameCopyFunction copy) override;

    // For hosts that build the filter into themselves: parallel slice
    // decoding for the next start of streaming (otherwise from the registry).
    void ConfigureParallelDecoding(bool enabled, int threads, int steps)
    {
        parallelEnabled_ = enabled;
        parallelThreads_ = threads;
        parallelSteps_ = steps;
    }

    // For tests: the drop credit AlterQuality left and the drop settings.
    int32_t DropCredit() const { return dropCredit_; }
    void ReadDropSettings();

private:
    struct Frame {
        int32_t width = 0, height = 0, pitch = 0;
        uint8_t* planes[3] = {};
    };
    struct OwnPlanes {
        uint8_t* planes[3] = {};
        void Free();
        bool Allocate(int32_t width, int32_t height);
    };

    void ResetMpeg2Decoder();
    bool DropDecision(int codingType);
    HRESULT Decode(const uint8_t* data, size_t size);
    HRESULT ShowPicture(const DecoderInfo& info);
    void CopyField(const uint8_t* const source[3], int32_t sourcePitch, int field);
    HRESULT PrepareOutputPicture(bool planar, const uint8_t* const source[3], int32_t sourcePitch,
                                 const PictureInfo& picture, bool progressive);
    HRESULT Deliver();
    HRESULT ReconnectOutput(int32_t width, int32_t height);
    void GrowOutputBuffers();
    void ReadRegistryRoi();
    void HandRoiToEngine();

    CCritSec decoderLock_;
    Mpeg2DecoderCore* engine_ = nullptr;
    SubpictureInputPin* subpicturePin_ = nullptr;
    ClosedCaptionOutputPin* captionPin_ = nullptr;
    AcceleratorNotify acceleratorNotify_;

    // Input geometry: the size and aspect output types are built from.
    int32_t inputWidth_ = 0, inputHeight_ = 0, aspectX_ = 0, aspectY_ = 0;
    // The frame size of the output connection, which delivery follows.
    int32_t outputWidth_ = 0, outputHeight_ = 0;
    int32_t parallelEnabled_ = 1, parallelThreads_ = 2, parallelSteps_ = 8;

    // Stream state.
    bool waitingForIntra_ = true;
    bool film_ = false;
    uint32_t lastPictureFlags_ = 0;
    REFERENCE_TIME frameDuration_ = 400000;
    REFERENCE_TIME pictureTime_ = 0, pictureStop_ = 0, nextTime_ = 0;
    REFERENCE_TIME outputRunningTime_ = 0;
    REFERENCE_TIME sampleStart_ = NoStartTime;
    bool chroma422_ = false;

    // Frames: the work frame (own planes or the display store's) and the
    // overlay copy for sub-pictures.
    Frame work_;
    OwnPlanes workPlanes_, overlayPlanes_;
    bool zeroCopy_ = false;
    int32_t pictureWidth_ = 0, pictureHeight_ = 0;

    // Counters.
    int64_t totalCount_ = 0, droppedCount_ = 0, parsedCount_ = 0, pendingDrops_ = 0;

    // Dropping.
    volatile LONG dropCredit_ = 0;
    int32_t dropAlert_ = 8, dropTense_ = 2, dropNormal_ = 1;
    bool dropAuto_ = true, dropI_ = false, dropP_ = false, dropB_ = true, nonIntraSeen_ = false;
    int32_t dropMode_ = 0, forceDropInterval_ = 0;

    PictureSettings settings_;

    // Region of interest.
    int32_t roiEnabled_ = 0, roiRectangleSet_ = 0, roiFromRegistry_ = 0;
    int32_t roiLeft_ = 0, roiTop_ = 0, roiRight_ = 0, roiBottom_ = 0, roiBorder_ = 0;
    int32_t* roiLefts_ = nullptr;
    int32_t* roiRights_ = nullptr;
    int32_t roiRows_ = 0;

    FrameCopyFunction frameCopy_;
    GUID* changedSubtype_ = nullptr;
};
