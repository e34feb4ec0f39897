#include "ShrinkDvd.h"

#include "FileUtil.h"
#include "ShrinkDvdParams.h"

#include <sstream>

using namespace qorv;

int shrinkdvd(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize, int jobTag, DvdRequantFn requant,
              DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort)
{
    return shrinkdvdOnThreads(inDir, outDir, tmpDir, destSize, jobTag, requant, log, progress, step, abort, 1);
}

int shrinkdvdOnThreads(const char* inDir, const char* outDir, const char* tmpDir, s64 destSize, int jobTag,
                       DvdRequantFn requant, DvdLogFn log, DvdProgressFn progress, DvdStepFn step, DvdAbortFn abort,
                       int requantThreads)
{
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
    for (const auto& f : folders)
        if (!f.dir || !*f.dir || !fileOrFolderExists(f.dir))
            return error(f.message);
    if (destSize <= 0) {
        std::stringstream ss;
        dvdcl::LogLine line(dvdcl::error, log, &ss);
        if (line.isEnabled())
            ss << "destination size = " << destSize << "\n";
        return 1;
    }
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
    if ((r = params.scanResult()) != 0)
        return r;
    announce(5, "write result.");
    return params.writeResult(outDir);
}
