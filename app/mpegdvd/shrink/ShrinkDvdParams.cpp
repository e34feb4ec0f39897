/*
 * Works out by what factor the video must shrink and drives the caller's requantiser over the
 * demultiplexed streams, one after another or on a pool of worker threads. requantizeWith takes
 * the byte and sector totals already held in the params object, derives one factor for all title
 * sets and hands the file lists to requantizeFileList or requantizeFilesTogether. Both report 0
 * for success and -1 for a stop; any other value is logged and becomes 1. The sector lookup and
 * the small file helpers serve the other steps.
 */
#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "IFileStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace qorv {

shrinkdvdparams::shrinkdvdparams(dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log,
                                 dvdcl::ProgressCBCallback* progress, dvdcl::StepCBCallback* step,
                                 dvdcl::AbortCBCallback abort)
    : readBuffer(new u8[kBufferSize]), writeBuffer(new u8[kBufferSize]), requant(requant), log(log), progress(progress),
      step(step), abort(abort)
{}

// Only the two buffers are freed; the callback pointers belong to the caller.
shrinkdvdparams::~shrinkdvdparams()
{
    delete[] readBuffer;
    delete[] writeBuffer;
}

void shrinkdvdparams::logError(const std::string& text)
{
    if (log)
        (*log)(dvdcl::error, text.c_str());
}

u32 shrinkdvdparams::mapSector(const std::map<u32, u32>& sectorMap, u32 sector, int& mappedInside)
{
    // upper_bound gives the first start beyond sector, so the entry before it is the VOBU that
    // holds it. With starts 0, 100 and 250 mapped to 0, 80 and 200, sector 100 gives 80, and 130
    // also gives 80 but is counted in mappedInside.
    auto it = sectorMap.upper_bound(sector);
    if (it == sectorMap.begin()) {
        // Before the first VOBU: nothing holds it, so it goes to the first.
        ++mappedInside;
        // An empty map gives 0.
        return it == sectorMap.end() ? 0 : it->second;
    }
    --it;
    if (it->first != sector)
        ++mappedInside;
    return it->second;
}

int shrinkdvdparams::requantize(s64 size)
{
    return requantizeWith(size, "can not reduce VIDEO_TS folder to desired size.");
}

int shrinkdvdparamsTst::requantize(s64 size)
{
    return requantizeWith(size, "requant failed.");
}

int shrinkdvdparams::requantizeWith(s64 size, const char* failureMessage)
{
    // Kept for scanResult, which checks the finished layout against it.
    destSize = size;
    s64 video = 0;
    for (const ShrinkTitleSet& ts : titleSets)
        video += ts.videoBytes;
    // What is not video keeps its size, so the video gets destSize less those bytes. With 1000
    // sectors (2048000 bytes), 1648000 of them video, and a destSize of 1224000, the other 400000
    // bytes leave 824000 and the factor is 2.0. The cast keeps the product from overflowing 32
    // bits at 1048576 sectors and above.
    const s64 budget = video - 2048 * s64(totalSectors) + destSize;
    // Also keeps the division below from a zero divisor.
    if (budget <= 0) {
        logError("can not reduce VIDEO_TS folder to desired size.");
        return 1;
    }
    // A destination above the source gives a factor below 1; the
    // requantiser decides what that means (it passes the stream).
    const double factor = double(video) / double(budget);
    if (requantThreads > 1) {
        std::vector<std::string> inputs, outputs;
        for (const ShrinkTitleSet& ts : titleSets) {
            // Both lists are cut to the shorter length, so that inputs and outputs still pair up
            // by index once the sets are joined.
            const size_t n = std::min(ts.dmxm2vlist.size(), ts.reqm2vlist.size());
            inputs.insert(inputs.end(), ts.dmxm2vlist.begin(), ts.dmxm2vlist.begin() + std::ptrdiff_t(n));
            outputs.insert(outputs.end(), ts.reqm2vlist.begin(), ts.reqm2vlist.begin() + std::ptrdiff_t(n));
        }
        const int r =
            requantizeFilesTogether(inputs, outputs, factor, deleteTemporaries, requantThreads, requant, progress);
        if (r == 0 || r == -1)
            return r;
        logError(failureMessage);
        return 1;
    }
    // Here progress counts start again at 0 for each title set; the threaded path above counts
    // over all sets together.
    for (ShrinkTitleSet& ts : titleSets) {
        const int r =
            requantizeFileList(ts.dmxm2vlist, ts.reqm2vlist, factor, deleteTemporaries, requant, log, progress, &abort);
        if (r == 0)
            continue;
        if (r == -1)
            return -1;
        logError(failureMessage);
        return 1;
    }
    return 0;
}

std::string titleSetDigits(int number)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", number);
    return b;
}

s64 sourceFileSize(const std::string& name)
{
    IFileStream file(name.c_str());
    const s64 size = file.size();
    return size > 0 ? size : 0;
}

int requantizeFileList(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs, double factor,
                       int deleteInputs, dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback*,
                       dvdcl::ProgressCBCallback* progress, dvdcl::AbortCBCallback*)
{
    if (!requant || !requant->isValid())
        return 1;
    if (inputs.size() > outputs.size())
        return 0;
    const int n = int(inputs.size());
    for (int i = 0; i < n; ++i) {
        // Called before each input, even a missing one, and once more at the end: three inputs
        // give (0,3), (1,3), (2,3) and (3,3). A stop asked for in that last call still returns -1.
        if (progress && (*progress)(i, n) != 0)
            return -1;
        if (!fileOrFolderExists(inputs[i]))
            continue;
        const int r = (*requant)(inputs[i].c_str(), outputs[i].c_str(), factor);
        if (r != 0)
            return r;
        if (deleteInputs && std::remove(inputs[i].c_str()) != 0)
            return 2;
    }
    if (progress && (*progress)(n, n) != 0)
        return -1;
    return 0;
}

int requantizeFilesTogether(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                            double factor, int deleteInputs, int threads, dvdcl::RequantCBCallback* requant,
                            dvdcl::ProgressCBCallback* progress)
{
    const size_t n = std::min(inputs.size(), outputs.size());
    // With one thread or at most one pair there is nothing to share out, so the work stays on the
    // caller's thread.
    if (threads <= 1 || n <= 1)
        return requantizeFileList(inputs, outputs, factor, deleteInputs, requant, nullptr, progress, nullptr);
    if (!requant || !requant->isValid())
        return 1;
    if (progress && (*progress)(0, int(n)) != 0)
        return -1;
    // Guards next, done, stopping, running and results, which the workers and the calling thread
    // share.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> results(n, 0);
    size_t next = 0, done = 0;
    bool stopping = false;
    const size_t workers = std::min(n, size_t(threads));
    // Set before any thread starts, so that the wait below cannot see 0 too early.
    size_t running = workers;
    auto work = [&]() {
        std::unique_lock<std::mutex> held(lock);
        while (!stopping && next < n) {
            const size_t i = next++;
            // The lock is released while a file is processed, otherwise the workers would run one
            // at a time. Index i was taken under the lock, so no other worker has it.
            held.unlock();
            int r = 0;
            if (fileOrFolderExists(inputs[i])) {
                r = (*requant)(inputs[i].c_str(), outputs[i].c_str(), factor);
                if (r == 0 && deleteInputs && std::remove(inputs[i].c_str()) != 0)
                    r = 2;
            }
            held.lock();
            results[i] = r;
            ++done;
            // Only keeps further inputs from being started; those already taken by other workers
            // run to their end.
            stopping = stopping || r != 0;
            changed.notify_all();
        }
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    for (size_t k = 0; k < workers; ++k)
        pool.emplace_back(work);
    bool stopped = false;
    size_t reported = 0;
    std::unique_lock<std::mutex> held(lock);
    // Progress is reported here, never on a worker: the caller's
    // callbacks need not be safe on other threads.
    for (;;) {
        // Wakes for unreported inputs or when the workers have ended. Inputs finishing close
        // together may share one report, so the count can go from 1 to 3. The loop is left only
        // when nothing remains to be reported, so the last count is not lost.
        changed.wait(held, [&] { return running == 0 || (done != reported && progress && !stopped); });
        if (done == reported || !progress || stopped) {
            if (running == 0)
                break;
            continue;
        }
        reported = done;
        // Released so that the workers can go on while the caller's function runs.
        held.unlock();
        const bool stop = (*progress)(int(reported), int(n)) != 0;
        held.lock();
        if (stop)
            stopped = stopping = true;
    }
    held.unlock();
    // The workers use this function's locals by reference, so they must have ended before it
    // returns.
    for (std::thread& t : pool)
        t.join();
    // Scanned in list order, so it does not matter which worker failed first: if input 4 fails
    // with 5 and then input 2 with 3, the result is 3. A recorded failure goes before a stop.
    for (size_t i = 0; i < n; ++i)
        if (results[i] != 0)
            return results[i];
    return stopped ? -1 : 0;
}

}  // namespace qorv
