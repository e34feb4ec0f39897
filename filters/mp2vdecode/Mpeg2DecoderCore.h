// The MPEG-1/2 video decoding engine: takes the bytes of an elementary
// stream window by window and tells its caller, state by state, which
// headers it read and which picture is to be shown next. It converts and
// delivers nothing; the caller reads the display frame store.
//
// Order of calls: construct; per run (and again after a discontinuity)
// clear the picture slots' times, handled bytes and coding types, Release,
// AllocateBuffers, SetBuffer (with a sequence header the media type carries,
// if any), setup_par_params; ApplyRoi or ApplyRoiRows when a region is set;
// CreateWorkers once. For each input sample: Parse in a loop, SetBuffer with
// the sample at the first StateBuffer, leave at the second. At the end
// Cleanup, then destroy. The MMX kernels leave the MMX state in use: call
// ClearMmxState() after Parse before floating-point work.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "DecoderInfo.h"
#include "SliceDecoder.h"

class Mpeg2DecoderCore;

// A worker thread of parallel slice decoding.
struct WorkerContext {
    // Manual-reset events. A worker sleeps on the engine's wake condition
    // only after it has looked for a new phase (or quitting) for a while;
    // quit is still set when it is to end, and the caller counts finished
    // workers instead of waiting on done: start, done and quit stay for the
    // record.
    HANDLE start, done, quit, quitAcknowledge;
    volatile LONG sleeping;  // 1 while the worker waits on the wake condition
    LONG phaseSeen;          // the last phase it took part in (set at creation)
    volatile LONG quitting;  // set before the wake condition is woken
    Mpeg2DecoderCore* engine;
    SliceDecoder* decoder;
    int steps;
    int band;  // the band of the queue it decodes first (set at each phase's start)
    HANDLE thread;
    DWORD threadId;
};

class Mpeg2DecoderCore {
public:
    // The key "PlaviqueDct" is read under (current user, then machine).
    static const char* const DefaultSettingsKey;

    // Chunk buffer: the largest header or slice the engine collects.
    static const size_t ChunkCapacity = 1222656;
    static const int QueueCapacity = 4096;

    explicit Mpeg2DecoderCore(const char* settingsKey = DefaultSettingsKey);
    ~Mpeg2DecoderCore();
    Mpeg2DecoderCore(const Mpeg2DecoderCore&) = delete;
    Mpeg2DecoderCore& operator=(const Mpeg2DecoderCore&) = delete;

    // Ends the sequence (frame stores freed) and frees the buffers.
    void Release();
    // Allocates the buffers and starts over at the next sequence header;
    // false when memory is short (Parse then discards its input).
    bool AllocateBuffers();
    // The bytes stay the caller's and must stay valid until Parse has
    // returned StateBuffer for them.
    void SetBuffer(const uint8_t* start, const uint8_t* end);
    DecoderState Parse();
    // true: pass over the slices of the following pictures (they get
    // PictureSkipped); false: decode again. Takes effect at the first slice
    // of the next picture.
    void SkipPictures(bool skip);

    // Parallel slice decoding (Mpeg2DecoderCoreWorkers.cpp).
    int setup_par_params(bool enabled, int threads, int steps);
    // How worker threads are started (CreateThread with default security and
    // stack); tests replace it to see a start fail. Null restores the default.
    typedef HANDLE (*ThreadStarter)(LPTHREAD_START_ROUTINE routine, void* context, DWORD* id);
    static void SetThreadStarter(ThreadStarter starter);
    int CreateWorkers();  // the number of worker threads running
    int Cleanup();

    // Region of interest (Mpeg2DecoderCoreRoi.cpp).
    int ApplyRoi(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int ApplyRoiRows(int32_t top, int32_t bottom, int32_t border, const int32_t* lefts, const int32_t* rights,
                     int32_t count);

    const DecoderInfo& Info() const { return info_; }
    const GopInfo& Gop() const { return gop_; }
    // The slot of the picture whose header was read last, and all four slots
    // (the caller writes their times and handled bytes).
    PictureInfo* CurrentPicture() { return currentSlot_; }
    PictureInfo* PictureSlot(int i) { return &slots_[i & 3]; }
    // The first slice decoder's state (picture parameters, region).
    const SliceDecoder& MainDecoder() const { return *decoders_[0]; }
    bool ParallelEnabled() const { return parallel_; }
    int ThreadCount() const { return threads_; }
    int StepCount() const { return steps_; }

private:
    enum Step {
        StepNone,  // the slice loop
        StepSeekHeaderReset,
        StepSeekHeader,
        StepHeaderPhase,
        StepPictureStart,
        StepSliceStart,
        StepEnd,
        StepSkipToStartCode,
    };
    enum ChunkResult { ChunkFound, ChunkRanOut, ChunkFull };

    // Scanner.
    bool SkipToStartCode();
    ChunkResult CollectChunk();
    bool AppendToChunk(const uint8_t* from, const uint8_t* to);
    int RunStep();
    int HeaderPhase();
    void PictureStart();
    void SliceStart();
    DecoderState End();
    void EndSequence();
    bool InDecodeRange(int code) const { return (unsigned)(code - firstSlice_) < (unsigned)sliceCount_; }

    // Picture bookkeeping and frame stores.
    void ResetDisplay();
    bool AllocateFrameStores();
    void FreeFrameStores();
    void ShowReference();

    // Header parsers (Mpeg2DecoderCoreHeaders.cpp): 0 accepted, 1 refused.
    int ParseHeader(int code, const uint8_t* data, size_t size);
    int ParseSequenceHeader(const uint8_t* data, size_t size);
    int ParseExtension(const uint8_t* data, size_t size);
    int ParseSequenceExtension(const uint8_t* data, size_t size);
    int ParseSequenceDisplayExtension(const uint8_t* data, size_t size);
    int ParseQuantMatrixExtension(const uint8_t* data, size_t size);
    int ParsePictureDisplayExtension(const uint8_t* data, size_t size);
    int ParsePictureCodingExtension(const uint8_t* data, size_t size);
    int ParseGopHeader(const uint8_t* data, size_t size);
    int ParsePictureHeader(const uint8_t* data, size_t size);
    void FinishSequence();
    void FinishPicture();
    void LoadMatrices();
    void PictureBookkeeping(int codingType);

    // Slices and the parallel phase (Mpeg2DecoderCoreWorkers.cpp).
    void QueueSlice(int code, const uint8_t* data, const uint8_t* end);
    void DecodeQueued();
    void DecodeEntries(SliceDecoder& decoder, int from, int to);
    void DecodeBands(SliceDecoder& decoder, int own);
    void StartWorkers();
    void WaitDoneWorkers();
    static DWORD WINAPI DecodeWorker(void* context);

    // Parallel settings.
    bool parallel_ = true;
    int threads_ = 2;
    int steps_ = 8;
    WorkerContext* workers_[8] = {};
    SliceDecoder* decoders_[4] = {};

    DecoderInfo info_ = {};

    // Scanner state.
    uint32_t shift_ = 0xFFFFFF00;
    Step next_ = StepSeekHeaderReset;
    DecoderState state_ = StateInvalid;
    uint32_t extensionMask_ = 0;
    uint8_t* chunkStorage_ = nullptr;
    uint8_t* chunkStart_ = nullptr;
    uint8_t* chunkWrite_ = nullptr;
    int lastCode_ = 0xB4;   // the start code met last
    int chunkCode_ = 0xB4;  // the start code of the header being collected

    bool firstReference_ = true;
    int allocatedStores_ = 0;
    int firstSlice_ = 1;
    int sliceCount_ = 0xAF;
    // The range SkipPictures asks for; a picture takes it at its first slice,
    // so a picture is decoded whole or not at all.
    int requestedSliceCount_ = 0xAF;

    SequenceInfo newSequence_ = {};
    SequenceInfo sequence_ = {};
    bool sequenceCurrent_ = false;
    int parsedChromaFormat_ = 1;
    int firstFieldStructure_ = 0;
    bool matricesLoaded_[2] = {false, false};
    GopInfo gop_ = {};
    PictureInfo slots_[4] = {};
    PictureInfo* currentSlot_ = &slots_[0];
    int previousCodingType_ = 0;
    int pendingCodingType_ = 0;  // of the picture whose headers are being read
    bool lowDelay_ = false;

    FrameStore stores_[3] = {};
    void* storeBlocks_[3] = {};
    FrameStore* current_ = &stores_[0];
    FrameStore* forward_ = &stores_[1];   // the newest reference
    FrameStore* backward_ = &stores_[2];  // the one before

    const uint8_t* in_ = nullptr;
    const uint8_t* inEnd_ = nullptr;

    // The slice queue: data start, data end and start code of each slice of
    // the current input window.
    const uint8_t** queueData_ = nullptr;
    const uint8_t** queueEnd_ = nullptr;
    uint8_t* queueCode_ = nullptr;
    int queued_ = 0;
    // The queue of a phase is cut into one band of neighbouring slices per
    // thread. Each thread takes batches from its own band first, then single
    // slices from the others': the rows a thread decodes are then mostly the
    // rows it decoded in the picture before, whose samples its motion
    // compensation reads, still in its own processor's cache instead of
    // another's. Each band's counter has a cache line of its own.
    struct SliceBand {
        char before[64];
        volatile LONG next;  // the next entry to claim
        LONG end;
    };
    SliceBand bands_[4];
    char afterBands_[64];
    int bandCount_ = 1;
    // A phase is announced by a new number; workers look for it a little
    // while before they sleep on the wake condition, and the caller counts
    // the workers that are done instead of waiting on their events: each
    // event costs a trip to the system that a phase cannot afford. The wake
    // condition (a condition variable) is woken within the process, where
    // an event's signal goes through Wine's server: on a busy machine a
    // worker woke from an event a third of a millisecond late.
    void WakeSleepers();
    SRWLOCK wakeLock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
    volatile LONG phase_ = 0;
    volatile LONG finished_ = 0;
    int started_ = 0;  // workers in the current phase

    int32_t displayOffset_[2] = {0, 0};
    uint8_t intraMatrix_[64];
    uint8_t nonIntraMatrix_[64];

    int32_t* roiRowLeft_ = nullptr;
    int32_t* roiRowRight_ = nullptr;

    bool warnedNoBuffers_ = false;
};
