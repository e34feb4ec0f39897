// One input stream of the multiplexer engine: a reader thread pulls the
// stream's buffers through its IDataSource, cuts them into access units
// (pictures, audio frames) and hands each one to the engine, which takes
// its bytes packet by packet through GetAccessUnitData.
#pragma once

#include "MuxInterfaces.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Flags of an access unit.
enum UnitFlags : int32_t {
    kUnitStart = 0x1,
    kUnitPtsValid = 0x2,
    kUnitDtsValid = 0x4,
    kUnitEnd = 0x8,
    kUnitUnconstrained = 0x10,
    kUnitDelayed = 0x20,  // not a B-picture: its DTS differs from its PTS
    kUnitSequenceHeader = 0x100,
    kUnitGopHeader = 0x200,
    kUnitSequenceEnd = 0x400,
    kUnitNextStartsGop = 0x800,
    kUnitStartTaken = 0x10000000,
};

// Stream kinds a handler reports.
enum UnitKind {
    kKindMpeg1Audio = 2,
    kKindMpeg2Audio = 3,
    kKindAc3 = 4,
    kKindLpcm = 5,
    kKindMpeg1Video = 6,
    kKindMpeg2Video = 7
};

// What a handler publishes with each access unit (twelve 32-bit words).
struct UnitInfo {
    int32_t flags;
    int32_t reserved0;
    int64_t pts;
    int64_t dts;
    int32_t bitRate;      // bit/s
    int32_t bufferSize;   // decoder buffer, bytes
    int32_t duration;     // 90 kHz ticks
    int32_t kind;         // UnitKind
    int32_t averageSize;  // bytes
    int32_t reserved1;
};
static_assert(sizeof(UnitInfo) == 48, "twelve words");

class CInputHandler {
public:
    // The largest piece of an access unit handed over at once; a larger
    // unit (an I picture at a high rate) goes over in several pieces.
    static constexpr size_t kUnitBufferSize = 81920;

    CInputHandler(IDataSource* source, int index, IMPEGMux* engine);
    virtual ~CInputHandler();

    // Starts the reader thread; false when it cannot be created.
    virtual bool Start();
    // Copies up to size bytes of the ready unit. 0 (length 0 when no unit
    // is ready), 1 when the handler has stopped with nothing left, 2 after
    // a volume end.
    virtual int GetAccessUnitData(BYTE* destination, int size, UnitInfo* info, int* length);
    // Adds ticks to the handler's time bases; 0 clears them.
    virtual void SetTimeOffset(int64_t ticks);
    // Ends the reader thread and waits for it.
    void Stop();
    bool Stopped() const { return stopped_; }
    // Asks the handler to end its volume: video at its next sequence
    // header, audio at the first frame that reaches `pts`.
    virtual void StopVolumeAt(int64_t pts);
    bool VolumeEnded() const { return volumeEnded_; }

protected:
    // Cuts the next access unit into unit_ and info_; throws RESULT_CODE.
    virtual void ProcessAccessUnit() = 0;
    // Completes the unit information of the unit in hand (also when the
    // data ends inside it).
    virtual void FinishUnit() {}
    // Takes the next buffer from the source (throws RC_END_OF_DATA at its end).
    void fetch_next_buffer();

    // Byte reading across buffers.
    int ReadByte();               // appends to the unit
    int PeekByte();               // -1 at the end of data
    void DropUnitTail(size_t n);  // removes the last n bytes of the unit
    // Hands the gathered bytes over as a piece of the current unit
    // (without its last `keep` bytes) when the unit buffer is full.
    void MaybeHandOverPart(size_t keep);
    void HandOver(bool last);
    // Ends the volume: the unit in hand is not sent.
    void EndVolume();

    IDataSource* source_;
    int index_;
    IMPEGMux* engine_;
    int64_t timeOffset_ = 0;
    std::vector<BYTE> unit_;
    UnitInfo info_ = {};
    // Set by the video handler's thread for the audio one: the time is
    // written before the flag, and read only once the flag is seen.
    std::atomic<bool> stopVolume_{false};
    int64_t stopVolumePts_ = 0;

private:
    void ThreadMain();

    std::thread thread_;
    const BYTE* buffer_ = nullptr;
    long bufferLength_ = 0;
    long bufferPos_ = 0;
    bool endOfData_ = false;

    std::mutex lock_;
    std::condition_variable cv_;
    bool ready_ = false;  // a unit (piece) waits for the engine
    std::vector<BYTE> ready_data_;
    size_t readyPos_ = 0;
    UnitInfo readyInfo_ = {};
    bool stopped_ = false;
    bool stopRequested_ = false;
    bool volumeEnded_ = false;
    bool partSent_ = false;  // a piece of the current unit went over already
};

// Reads MPEG-1/MPEG-2 video and cuts it into pictures (with the sequence
// and GOP headers in front of them), timing them from the GOP time codes
// and temporal references.
class CMPEGVideoHandler : public CInputHandler {
public:
    using CInputHandler::CInputHandler;
    void SetTimeOffset(int64_t ticks) override;
    void StopVolumeAt(int64_t pts) override;
    // The audio handler that ends its volume with this one.
    void LinkAudio(CInputHandler* audio) { audio_ = audio; }
    void RequestVolumeEnd() { stopVolume_ = true; }

protected:
    void ProcessAccessUnit() override;
    void FinishUnit() override;

private:
    int NextStartCode();  // scans to the next start code, returns its value
    void ReadSequenceHeader();
    void ReadExtension();
    void ReadGop();
    void ReadPicture();
    int64_t FrameTicks(int64_t pictures) const;

    CInputHandler* audio_ = nullptr;
    bool started_ = false;  // a first start code was read
    int pendingCode_ = -1;  // start code that begins the next unit
    bool mpeg2_ = false;
    bool progressive_ = false;
    int frameRate_ = 25000;  // thousandths
    int fieldTicks_ = 1800;
    int64_t bitRate_ = 0;
    int vbvBytes_ = 0;
    bool constrained_ = false;
    bool timeStarted_ = false;
    int64_t timeBase_ = 0;
    int64_t picturesSinceGop_ = 0;
    int64_t lastReferencePts_ = 0;
    int pictureType_ = 0;
    int temporalReference_ = 0;
    int pictureStructure_ = 3;
    bool topFieldFirst_ = false;
    bool repeatFirstField_ = false;
    bool awaitingCodingExtension_ = false;
    bool secondField_ = false;
};

// Audio time stamps: each frame's PTS is the previous PTS plus the
// previous frame's duration (DTS = PTS).
class CAudioTimestamp : public CInputHandler {
public:
    using CInputHandler::CInputHandler;
    void SetTimeOffset(int64_t ticks) override;
    void StopVolumeAt(int64_t pts) override;

protected:
    // Times the frame just cut and checks the volume end; false when the
    // volume ends before it.
    bool StampFrame(int duration);
    int64_t nextPts_ = 0;
    int64_t samples_ = 0;
};

class CMPEG1AudioHandler : public CAudioTimestamp {
public:
    using CAudioTimestamp::CAudioTimestamp;

protected:
    void ProcessAccessUnit() override;
};

class CAC3AudioHandler : public CAudioTimestamp {
public:
    using CAudioTimestamp::CAudioTimestamp;

protected:
    void ProcessAccessUnit() override;
};
