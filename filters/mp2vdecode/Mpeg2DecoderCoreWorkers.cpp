// Parallel slice decoding: the slices of one input window are queued and
// decoded by the caller's thread and up to three workers, which claim
// batches of them from the counters of the queue's bands.
#include <new>

#include "DebugTrace.h"
#include "Mpeg2DecoderCore.h"

int Mpeg2DecoderCore::setup_par_params(bool enabled, int threads, int steps)
{
    if (!enabled || threads < 2) {
        parallel_ = false;
        threads_ = 1;
        steps_ = 1;
    } else {
        parallel_ = true;
        threads_ = threads;
        steps_ = steps < 1 ? 1 : steps;
    }
    // Workers read the step count of the engine, so batches always match the
    // queue the caller hands out.
    for (int i = 0; i < 8; ++i)
        if (workers_[i])
            workers_[i]->steps = steps_;
    DbgLog((LOG_TRACE, 0, "setup_par_params: %d / %d / %d", parallel_ ? 1 : 0, threads_, steps_));
    return 0;
}

namespace {

// About a tenth of a millisecond of pauses: longer than the caller spends
// between the phases of one stream, short beside a wait for input.
const int kSpinsBeforeSleep = 4000;
// Then a worker gives its processor away a number of times before it
// sleeps: on a busy machine the caller between two phases may be waiting
// for a processor itself, and a sleeping worker wakes late.
const int kYieldsBeforeSleep = 256;

HANDLE StartWithCreateThread(LPTHREAD_START_ROUTINE routine, void* context, DWORD* id)
{
    return CreateThread(nullptr, 0, routine, context, 0, id);
}

Mpeg2DecoderCore::ThreadStarter g_threadStarter = StartWithCreateThread;

void CloseWorkerEvents(WorkerContext* c)
{
    HANDLE* events[4] = {&c->start, &c->done, &c->quit, &c->quitAcknowledge};
    for (HANDLE* h : events)
        if (*h) {
            CloseHandle(*h);
            *h = nullptr;
        }
}

}  // namespace

void Mpeg2DecoderCore::SetThreadStarter(ThreadStarter starter)
{
    g_threadStarter = starter ? starter : StartWithCreateThread;
}

int Mpeg2DecoderCore::CreateWorkers()
{
    int threads = threads_;
    if (threads < 1)
        threads = 1;
    if (threads > 4)
        threads = 4;
    int started = 0;
    for (int slot = threads - 1; slot >= 1; --slot) {
        if (workers_[slot])
            continue;
        WorkerContext* c = new (std::nothrow) WorkerContext();
        if (!c)
            continue;
        c->start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        c->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        c->quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        c->quitAcknowledge = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        c->engine = this;
        c->decoder = decoders_[slot];
        c->steps = steps_;
        // Phases announced before the thread runs are still its to take.
        c->phaseSeen = phase_;
        if (c->start && c->done && c->quit && c->quitAcknowledge)
            c->thread = g_threadStarter(DecodeWorker, c, &c->threadId);
        if (!c->thread) {
            // A worker that cannot run keeps no slot: the phases go on without it.
            DbgLog((LOG_ERROR, 0, "CreateWorkers: worker %d could not be started", slot));
            CloseWorkerEvents(c);
            delete c;
            continue;
        }
        workers_[slot] = c;
        ++started;
    }
    DbgLog((LOG_TRACE, 6, "CreateWorkers %d", started));
    return started;
}

DWORD WINAPI Mpeg2DecoderCore::DecodeWorker(void* context)
{
    DbgLog((LOG_TRACE, 0, "DecodeWorker Start"));
    WorkerContext* c = static_cast<WorkerContext*>(context);
    if (!c) {
        DbgLog((LOG_ERROR, 0, "DecodeWorker Error Abort - bad params pointer"));
        return 1;
    }
    if (!c->engine || !c->decoder || !c->start || !c->done || !c->quit || !c->quitAcknowledge) {
        DbgLog((LOG_ERROR, 0, "DecodeWorker Error Abort - bad event handle or decoder pointer"));
        return 2;
    }
    Mpeg2DecoderCore* engine = c->engine;
    LONG seen = c->phaseSeen;
    for (;;) {
        // A worker claims only once a phase has been announced to it.
        for (int spins = 0; engine->phase_ == seen && !c->quitting;) {
            if (++spins < kSpinsBeforeSleep) {
                YieldProcessor();
                continue;
            }
            if (spins < kSpinsBeforeSleep + kYieldsBeforeSleep) {
                SwitchToThread();
                continue;
            }
            // Looked at under the lock that the waking side takes before it
            // wakes, so that no wake falls between the look and the sleep.
            InterlockedExchange(&c->sleeping, 1);
            AcquireSRWLockExclusive(&engine->wakeLock_);
            while (engine->phase_ == seen && !c->quitting)
                SleepConditionVariableSRW(&engine->wake_, &engine->wakeLock_, INFINITE, 0);
            ReleaseSRWLockExclusive(&engine->wakeLock_);
            InterlockedExchange(&c->sleeping, 0);
        }
        if (c->quitting)
            break;
        seen = engine->phase_;
        engine->DecodeBands(*c->decoder, c->band);
        InterlockedIncrement(&engine->finished_);
    }
    DbgLog((LOG_TRACE, 0, "DecodeWorker Quit"));
    SetEvent(c->quitAcknowledge);
    return 0;
}

// One atomic add per claim: a lock that several threads contend for costs
// a trip to the system on every claim, which eats what the workers gain.
// Another band's slices are taken one at a time: by then the phase is
// ending, and the smaller the share, the less the threads wait for each
// other at its end.
void Mpeg2DecoderCore::DecodeBands(SliceDecoder& decoder, int own)
{
    for (int k = 0; k < bandCount_; ++k) {
        SliceBand& band = bands_[(own + k) % bandCount_];
        const int batch = k == 0 ? steps_ : 1;
        for (;;) {
            const int from = (int)InterlockedExchangeAdd(&band.next, batch);
            if (from >= band.end)
                break;
            DecodeEntries(decoder, from, from + batch < band.end ? from + batch : band.end);
        }
    }
}

void Mpeg2DecoderCore::DecodeEntries(SliceDecoder& decoder, int from, int to)
{
    if (to > queued_)
        to = queued_;
    for (int i = from; i < to; ++i)
        decoder.DecodeSlice(queueCode_[i], queueData_[i], queueEnd_[i]);
}

void Mpeg2DecoderCore::QueueSlice(int code, const uint8_t* data, const uint8_t* end)
{
    // A window with more slices than the queue holds is decoded in phases.
    if (queued_ == QueueCapacity)
        DecodeQueued();
    queueData_[queued_] = data;
    queueEnd_[queued_] = end;
    queueCode_[queued_] = (uint8_t)code;
    ++queued_;
}

void Mpeg2DecoderCore::StartWorkers()
{
    // Bands 1 and up go to the workers there are, in slot order; band 0 is
    // the caller's.
    int count = 0;
    for (int i = 0; i < 8; ++i)
        if (workers_[i])
            workers_[i]->band = ++count;
    started_ = count;
    finished_ = 0;
    // The queue and the counter are written; the new number publishes them
    // (a locked instruction orders every store before it).
    InterlockedIncrement(&phase_);
    for (int i = 0; i < 8; ++i) {
        WorkerContext* c = workers_[i];
        if (c && InterlockedCompareExchange(&c->sleeping, 0, 0)) {
            WakeSleepers();
            break;
        }
    }
    DbgLog((LOG_TRACE, 6, "StartWorkers %d", count));
}

void Mpeg2DecoderCore::WakeSleepers()
{
    // A worker that looked and saw nothing new holds the lock until it
    // sleeps; taking it here waits for that, so the wake reaches it.
    AcquireSRWLockExclusive(&wakeLock_);
    ReleaseSRWLockExclusive(&wakeLock_);
    WakeAllConditionVariable(&wake_);
}

void Mpeg2DecoderCore::WaitDoneWorkers()
{
    // The caller has claimed its last batch, so the workers are finishing
    // theirs; it lets them run rather than sleeping.
    for (int spins = 0; finished_ < started_; ++spins) {
        if (spins < kSpinsBeforeSleep)
            YieldProcessor();
        else
            SwitchToThread();
    }
    DbgLog((LOG_TRACE, 6, "WaitDoneWorkers %d", started_));
    started_ = 0;
}

void Mpeg2DecoderCore::DecodeQueued()
{
    if (queued_ == 0)
        return;
    // A queue of one batch is the caller's alone.
    int threads = 1;
    if (queued_ > steps_)
        for (int i = 0; i < 8; ++i)
            if (workers_[i])
                ++threads;
    // Bands are cut by slice row, so that a window holding only part of a
    // picture still gives each thread its own rows.
    bandCount_ = threads;
    const int rows = decoders_[0]->MacroblockRows() > 0 ? decoders_[0]->MacroblockRows() : 1;
    int at = 0;
    for (int b = 0; b < threads; ++b) {
        bands_[b].next = at;
        if (b == threads - 1) {
            at = queued_;
        } else {
            const int limit = (b + 1) * rows / threads;
            while (at < queued_ && queueCode_[at] - 1 < limit)
                ++at;
        }
        bands_[b].end = at;
    }
    if (threads > 1)
        StartWorkers();
    DecodeBands(*decoders_[0], 0);
    if (threads > 1)
        WaitDoneWorkers();
    queued_ = 0;
}

int Mpeg2DecoderCore::Cleanup()
{
    DbgLog((LOG_TRACE, 6, "Entering Cleanup"));
    int ended = 0;
    for (int i = 0; i < 8; ++i) {
        WorkerContext* c = workers_[i];
        if (!c)
            continue;
        ResetEvent(c->quitAcknowledge);
        InterlockedExchange(&c->quitting, 1);
        SetEvent(c->quit);
        WakeSleepers();
        DbgLog((LOG_TRACE, 6, "Cleanup %d 1", i));
        WaitForSingleObject(c->quitAcknowledge, INFINITE);
        // The thread has passed its last use of the context; let it end.
        WaitForSingleObject(c->thread, INFINITE);
        DbgLog((LOG_TRACE, 6, "Cleanup %d 2", i));
        DbgLog((LOG_TRACE, 6, "EvCleanup   1"));
        HANDLE* handles[5] = {&c->start, &c->done, &c->quit, &c->quitAcknowledge, &c->thread};
        for (int h = 0; h < 5; ++h) {
            CloseHandle(*handles[h]);
            *handles[h] = nullptr;
            DbgLog((LOG_TRACE, 6, "EvCleanup   %d", h + 2));
        }
        DbgLog((LOG_TRACE, 6, "Cleanup %d 3", i));
        delete c;
        DbgLog((LOG_TRACE, 6, "Cleanup %d 4", i));
        workers_[i] = nullptr;
        DbgLog((LOG_TRACE, 6, "Cleanup %d 5", i));
        DbgLog((LOG_TRACE, 6, "Cleanup %d 6", i));
        ++ended;
    }
    DbgLog((LOG_TRACE, 6, "Leaving Cleanup %d", ended));
    return 0;
}
