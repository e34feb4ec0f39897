/*
 * Runs a stream's reader thread and passes its units to the engine one piece at a time. ThreadMain
 * lets ProcessAccessUnit gather unit_ and info_; HandOver copies them into ready_data_ and
 * readyInfo_ under lock_, signals the engine and sleeps on cv_ until GetAccessUnitData has drained
 * the piece or Stop is called. End of data, source errors and stop requests travel as thrown
 * RESULT_CODE values up to ThreadMain, which sets stopped_ and sends the closing event.
 */
#include "InputHandler.h"

#include <DebugTrace.h>

#include <algorithm>
#include <cstring>

CInputHandler::CInputHandler(IDataSource* source, int index, IMPEGMux* engine)
    : source_(source), index_(index), engine_(engine)
{
    unit_.reserve(kUnitBufferSize + 1024);
}

CInputHandler::~CInputHandler()
{
    Stop();
}

bool CInputHandler::Start()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        // Cleared before the thread exists, because ThreadMain tests stopRequested_ as soon as it
        // runs.
        stopRequested_ = false;
        stopped_ = false;
    }
    try {
        thread_ = std::thread(&CInputHandler::ThreadMain, this);
    } catch (...) {
        std::lock_guard<std::mutex> g(lock_);
        // There is no thread to set stopped_ later, and without it GetAccessUnitData would keep
        // returning 0 for a unit that never comes.
        stopped_ = true;
        return false;
    }
    return true;
}

void CInputHandler::Stop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stopRequested_ = true;
        ready_ = false;
    }
    // The reader may be asleep in HandOver and must be woken before the join. If it is inside
    // GetData instead, the join lasts until that call returns.
    cv_.notify_all();
    if (thread_.joinable()) {
        DbgLog((LOG_TRACE, 3, "start WaitForSingleObject hThread"));
        thread_.join();
        DbgLog((LOG_TRACE, 3, "end WaitForSingleObject hThread dw = %d", 0));
    }
    std::lock_guard<std::mutex> g(lock_);
    stopped_ = true;
}

void CInputHandler::SetTimeOffset(int64_t ticks)
{
    timeOffset_ = ticks == 0 ? 0 : timeOffset_ + ticks;
}

void CInputHandler::StopVolumeAt(int64_t pts)
{
    stopVolumePts_ = pts;
    stopVolume_ = true;
}

void CInputHandler::ThreadMain()
{
    try {
        fetch_next_buffer();
        for (;;) {
            {
                std::lock_guard<std::mutex> g(lock_);
                if (stopRequested_)
                    break;
            }
            unit_.clear();
            info_ = {};
            partSent_ = false;
            try {
                ProcessAccessUnit();
            } catch (RESULT_CODE code) {
                // The unit being gathered when the data ends is the last one:
                // a stream without an end code keeps its last picture.
                if (code == RC_END_OF_DATA && !unit_.empty() && !volumeEnded_) {
                    FinishUnit();
                    info_.flags |= kUnitEnd;
                    // A stop also arrives as RC_END_OF_DATA, but HandOver tests stopRequested_
                    // first and throws again, so the unit is not sent after Stop.
                    HandOver(true);
                }
                throw;
            }
            if (volumeEnded_)
                break;
            info_.flags |= kUnitEnd;
            HandOver(true);
        }
    } catch (RESULT_CODE code) {
        if (code == RC_END_OF_DATA) {
            DbgLog((LOG_TRACE, 2, "NotifyEvent( EVENT_END_OF_DATA)"));
            std::lock_guard<std::mutex> g(lock_);
            stopped_ = true;
        } else {
            DbgLog((LOG_TRACE, 1, "INPUT THREAD EXIT on %d", index_));
            engine_->OnEvent(-1, RC_STREAM_ERROR, index_);
            std::lock_guard<std::mutex> g(lock_);
            stopped_ = true;
        }
        engine_->OnEvent(3, 0, index_);
        return;
    } catch (...) {
        // An exception that left the thread function would end the process through std::terminate.
        DbgLog((LOG_TRACE, 1, "INPUT THREAD EXIT on %d", index_));
        engine_->OnEvent(-1, RC_STREAM_ERROR, index_);
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        stopped_ = true;
    }
    engine_->OnEvent(3, 0, index_);
}

void CInputHandler::fetch_next_buffer()
{
    DbgLog((LOG_TRACE, 5, "fetch_next_buffer for id = %d", index_));
    // Empty buffers are skipped, and the stop test is repeated on each round so that a run of them
    // cannot hold up Stop.
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (stopRequested_)
                throw RC_END_OF_DATA;
        }
        const BYTE* data = nullptr;
        long length = 0;
        int64_t time = -1;
        const int r = source_->GetData(&data, &length, &time);
        if (r == 1) {
            endOfData_ = true;
            throw RC_END_OF_DATA;
        }
        if (r != 0) {
            DbgLog((LOG_TRACE, 1, "NotifyEvent(EVENT_ERROR for = %d", index_));
            endOfData_ = true;
            throw RC_STREAM_ERROR;
        }
        if (length > 0 && data) {
            // Only the pointer is kept, so the source must leave these bytes in place until the
            // next GetData.
            buffer_ = data;
            bufferLength_ = length;
            bufferPos_ = 0;
            return;
        }
    }
}

int CInputHandler::ReadByte()
{
    if (bufferPos_ >= bufferLength_)
        fetch_next_buffer();
    const BYTE b = buffer_[bufferPos_++];
    unit_.push_back(b);
    return b;
}

int CInputHandler::PeekByte()
{
    if (bufferPos_ >= bufferLength_) {
        if (endOfData_)
            return -1;
        try {
            fetch_next_buffer();
        } catch (RESULT_CODE) {
            return -1;
        }
    }
    return buffer_[bufferPos_];
}

void CInputHandler::DropUnitTail(size_t n)
{
    unit_.resize(unit_.size() > n ? unit_.size() - n : 0);
}

void CInputHandler::MaybeHandOverPart(size_t keep)
{
    // With keep = 4 a piece goes over at 81924 bytes: 81920 are sent and the last 4 begin the next
    // piece.
    if (unit_.size() < kUnitBufferSize + keep)
        return;
    std::vector<BYTE> tail(unit_.end() - long(keep), unit_.end());
    unit_.resize(unit_.size() - keep);
    FinishUnit();
    HandOver(false);
    unit_ = std::move(tail);
}

void CInputHandler::HandOver(bool last)
{
    {
        std::unique_lock<std::mutex> g(lock_);
        if (stopRequested_)
            throw RC_END_OF_DATA;
        ready_data_.assign(unit_.begin(), unit_.end());
        readyPos_ = 0;
        readyInfo_ = info_;
        // Of a unit sent in three pieces, the first alone keeps the start and time stamp flags,
        // the last alone kUnitEnd, and the middle one neither.
        if (partSent_)
            readyInfo_.flags &= ~(kUnitStart | kUnitPtsValid | kUnitDtsValid | kUnitSequenceHeader | kUnitGopHeader);
        if (!last)
            readyInfo_.flags &= ~(kUnitEnd | kUnitNextStartsGop | kUnitSequenceEnd);
        ready_ = true;
    }
    partSent_ = true;
    unit_.clear();
    // Called without lock_, so that the engine can fetch the piece from inside the event:
    // GetAccessUnitData locks the same non-recursive mutex.
    engine_->OnEvent(1, 0, index_);
    std::unique_lock<std::mutex> g(lock_);
    cv_.wait(g, [this] { return !ready_ || stopRequested_; });
    if (stopRequested_)
        throw RC_END_OF_DATA;
}

void CInputHandler::EndVolume()
{
    std::lock_guard<std::mutex> g(lock_);
    volumeEnded_ = true;
}

int CInputHandler::GetAccessUnitData(BYTE* destination, int size, UnitInfo* info, int* length)
{
    DbgLog((LOG_TRACE, 6, "CInputHandler::GetAccessUnitData for %d", index_));
    std::unique_lock<std::mutex> g(lock_);
    *length = 0;
    if (!ready_) {
        // After a volume end ThreadMain sets stopped_ as well, so this test has to come first or
        // the caller would get 1.
        if (volumeEnded_)
            return 2;
        return stopped_ ? 1 : 0;
    }
    const size_t remaining = ready_data_.size() - readyPos_;
    const size_t n = std::min(remaining, size_t(size > 0 ? size : 0));
    *info = readyInfo_;
    if (n)
        std::memcpy(destination, ready_data_.data() + readyPos_, n);
    readyPos_ += n;
    *length = int(n);
    // A 5000-byte piece read with size 2000 comes out as 2000, 2000 and 1000 bytes; its start and
    // time stamp flags go with the first call, its kUnitEnd with the last.
    if (readyPos_ < ready_data_.size()) {
        // The rest stays for the next call, which is no new unit start.
        info->flags &= ~kUnitEnd;
        readyInfo_.flags &= ~(kUnitStart | kUnitPtsValid | kUnitDtsValid);
        g.unlock();
        engine_->OnEvent(1, 0, index_);
        return 0;
    }
    ready_ = false;
    readyInfo_ = {};
    g.unlock();
    cv_.notify_all();
    return 0;
}
