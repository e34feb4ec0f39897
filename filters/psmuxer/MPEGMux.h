// The program-stream multiplexer engine: it pulls the access units of one
// video and one audio stream from their input handlers and writes, one pack
// per Multiplex call, a program stream shaped by the rules of its standard
// (DVD, VCD or SVCD, which the other standards borrow), scheduling the
// streams by how soon their decoder buffers need data.
#pragma once

#include "InputHandler.h"
#include "MuxStandards.h"
#include "PsPacketWriter.h"

#include <deque>
#include <memory>
#include <mutex>

class CMPEGMux : public IMPEGMux, public IEventSink {
public:
    CMPEGMux(const MuxStreamDesc* streams, int count, IEventSink* sink, const MuxStandardInfo& standard, int bitrate,
             int64_t delay, int force, int cbr, int* result);
    ~CMPEGMux() override;

    int Start() override;
    int StartThread() override;
    int Multiplex() override;
    int Configure() override;
    void OnEvent(int type, int value, int stream) override;
    int GetLastError() override { return lastError_; }
    int GetMuxRate() override { return muxRate_; }
    int Restart() override;
    void StopCurrentVolume() override;

    // IEventSink: the engine's own sink is OnEvent with the stream index in
    // the length.
    void Notify(int type, const void*, long length) override { OnEvent(type, 0, int(length)); }

    int64_t Scr() const { return scr_; }

private:
    struct UnitStart {
        int offset;  // in the data buffer
        int64_t pts;
        int64_t dts;
        bool delayed;
    };
    struct BufferedUnit {
        int64_t dts;
        int64_t size;  // -1 while not completely sent
        bool bPicture;
    };
    struct Stream {
        IDataSource* source = nullptr;
        int type = 0;
        int streamId = 0;
        bool video = false;
        std::unique_ptr<CInputHandler> handler;
        UnitInfo last = {};
        int pstd = 0;
        int maxPayload = 0;
        std::vector<BYTE> data;
        int count = 0;
        std::vector<UnitStart> starts;
        bool stopped = false;
        bool bufferFull = false;
        bool pending = false;   // a filled packet waits for its time
        int64_t unitBytes = 0;  // bytes of the unit in progress taken so far
        bool unitOpen = false;
        std::deque<BufferedUnit> units;
        int64_t fullness = 0;
        int64_t earliestDts = 0;
        bool hasEarliest = false;
        int64_t nextPts = 0;
        int64_t nextDts = 0;
        int64_t emptiness = 0;
        bool sequenceFound = false;
        bool startSeen = false;
        bool firstUnitSent = false;
        HANDLE dataReady = nullptr;
    };

    int GetData(int i, int maximum, DWORD timeoutMs, int* flags);
    void MarkStopped(int i);
    bool StreamActive(int i) const;  // has not ended or still holds bytes
    bool Finished(int i) const;
    bool DvdRules() const { return standard_.rules == MuxRules::Dvd; }
    bool NavigationPacks() const { return DvdRules() && standard_.packSize == 2048; }
    int64_t PackTicks(int rate) const;
    void WriteLeadingPacks();
    int WriteEndPacks();
    void UpdateBufferModel(bool* underflow, int* underflowStream);
    bool FillPacket(int i, int limit, bool* sendNow);
    bool TimestampDue(const Stream& s) const;
    int PacketTimestamps(const Stream& s, int64_t* pts, int64_t* dts) const;
    void WritePacket(int i);
    int ComputePackRate(const Stream& s) const;
    bool ApplyDelay();
    void MoveTimestamps(int64_t ticks);

    const MuxStandardInfo standard_;
    IEventSink* sink_;
    PsPacketWriter writer_;
    Stream streams_[3];
    int count_ = 0;
    int active_ = 0;
    std::mutex stateLock_;  // stopped flags and the active count (reader threads)
    int bitrate_;
    int force_;
    int cbr_;
    int64_t currentDelay_;
    int muxRate_ = 0;
    int packRate_ = 0;
    int64_t scr_ = 0;
    int64_t timeOffset_ = 0;
    bool firstPack_ = true;
    bool paddingEnabled_ = true;
    bool ac3Present_ = false;
    bool gopPending_ = false;
    bool audioToFrameEnd_ = false;
    bool navigationDue_ = false;
    bool ended_ = false;
    volatile int lastError_ = 0;
    std::thread ownThread_;
};
