/*
 * Runs a shrink from the caller's raw functions to one exit code. The public entries wrap the
 * functions in callback objects and meet in shrinkdvdImpl, which notes what the output and
 * temporary folders hold, lets shrinkSteps check the arguments and run the five steps on one
 * params object, and clears what was written if the result is not 0. Each step builds on the state
 * the one before left in that object, so their order is fixed and the first nonzero result ends
 * the run.
 */
#include "ShrinkDvd.h"

#include "FileUtil.h"
#include "ShrinkDvdParams.h"

#include <map>
#include <sstream>
#include <string>

using namespace qorv;

namespace {

// The files of a folder as they were, so that a shrink that fails can take
// away what it wrote (new files and files it wrote over) and leave what was
// there before it.
class FolderFiles {
public:
    // A null folder becomes an empty name here, because the snapshots are taken before shrinkSteps
    // has checked the folders.
    explicit FolderFiles(const char* folder) : folder_(folder ? folder : ""), files_(filesWithWriteTimes(folder_)) {}
    void removeWritten() const
    {
        // Lists the folder again and compares: a name that is new, or whose write time differs
        // from the snapshot, is removed. A file that was written over is therefore deleted, not
        // brought back.
        for (const auto& file : filesWithWriteTimes(folder_)) {
            const auto before = files_.find(file.first);
            if (before == files_.end() || before->second != file.second)
                removeFile(folder_ + "\\" + file.first);
        }
    }

private:
    // Must stay declared before files_, whose initialiser reads it.
    std::string folder_;
    std::map<std::string, u64> files_;
};

int shrinkSteps(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize,
                dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress,
                dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback* abort, int requantThreads);

}  // namespace

int shrinkdvd(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize, int jobTag, DvdRequantFn requant,
              DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort)
{
    return shrinkdvdOnThreads(inDir, outDir, tmpDir, destSize, jobTag, requant, log, progress, step, abort, 1);
}

int shrinkdvdOnThreads(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize, int jobTag,
                       DvdRequantFn requant, DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort,
                       int requantThreads)
{
    // These objects live on this stack frame and are passed on by address. That holds because the
    // shrink runs to its end, worker threads joined, before this call returns.
    dvdcl::RequantCBCallback requantCb(requant);
    dvdcl::LogCBCallback logCb(log);
    dvdcl::ProgressCBCallback progressCb(progress);
    dvdcl::StepCBCallback stepCb(step);
    dvdcl::AbortCBCallback abortCb(abort);
    return shrinkdvdImpl(inDir, outDir, tmpDir, destSize, jobTag, &requantCb, &logCb, &progressCb, &stepCb, &abortCb,
                         requantThreads);
}

int shrinkdvdImpl(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize, int,
                  dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress,
                  dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback* abort, int requantThreads)
{
    // A failed or stopped shrink leaves neither a half result nor its
    // temporary streams.
    const FolderFiles outBefore(outDir), tmpBefore(tmpDir);
    const int result =
        shrinkSteps(inDir, outDir, tmpDir, destSize, requant, log, progress, step, abort, requantThreads);
    if (result != 0) {
        outBefore.removeWritten();
        tmpBefore.removeWritten();
    }
    return result;
}

namespace {

int shrinkSteps(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize,
                dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress,
                dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback* abort, int requantThreads)
{
    auto error = [&](const char* text) {
        if (log)
            (*log)(dvdcl::error, text);
        return 1;
    };
    const struct {
        const char* dir;
        const char* message;
    } folders[] = {{inDir, "input directory is not accessable."},
                   {outDir, "output directory is not accessable."},
                   {tmpDir, "tmp directory is not accessable."}};
    // The order of the tests matters: null is ruled out before the first character is read.
    for (const auto& f : folders)
        if (!f.dir || !*f.dir || !fileOrFolderExists(f.dir))
            return error(f.message);
    if (destSize <= 0) {
        // ss is declared before line, which is given its address, and so is destroyed after it.
        std::stringstream ss;
        dvdcl::LogLine line(dvdcl::error, log, &ss);
        if (line.isEnabled())
            ss << "destination size = " << destSize << "\n";
        return 1;
    }
    // params keeps the abort callback by value, so a null pointer is replaced by a callback built
    // from nullptr instead of being dereferenced.
    shrinkdvdparamsTst params(requant, log, progress, step, abort ? *abort : dvdcl::AbortCBCallback(nullptr));
    params.setDeleteTemporaries();
    params.setRequantThreads(requantThreads);
    auto announce = [&](int n, const char* text) {
        if (step)
            (*step)(n);
        if (text && log)
            (*log)(dvdcl::info, text);
    };
    announce(1, nullptr);
    int r = params.readSource(inDir);
    if (r != 0)
        return r;
    announce(2, "demultiplexing");
    if ((r = params.demultiplex(tmpDir)) != 0)
        return r;
    announce(3, "requantizing");
    if ((r = params.requantize(destSize)) != 0)
        return r;
    announce(4, "scanning result of requant");
    // Has to come before writeResult: it works out the new sector numbers and refuses a result
    // larger than destSize while the output folder is still untouched.
    if ((r = params.scanResult()) != 0)
        return r;
    announce(5, "write result.");
    return params.writeResult(outDir);
}

}  // namespace
