#include "ShrinkDvdParams.h"

#include "FileUtil.h"
#include "IFileStream.h"

#include <cstdio>

namespace qorv {

shrinkdvdparams::shrinkdvdparams(dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log,
                                 dvdcl::ProgressCBCallback* progress, dvdcl::StepCBCallback* step,
                                 dvdcl::AbortCBCallback abort)
    : readBuffer(new u8[kBufferSize]), writeBuffer(new u8[kBufferSize]), requant(requant), log(log), progress(progress),
      step(step), abort(abort)
{}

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
    auto it = sectorMap.upper_bound(sector);
    if (it == sectorMap.begin()) {
        // Before the first VOBU: nothing holds it, so it goes to the first.
        ++mappedInside;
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
    destSize = size;
    s64 video = 0;
    for (const ShrinkTitleSet& ts : titleSets)
        video += ts.videoBytes;
    const s64 budget = video - 2048 * s64(totalSectors) + destSize;
    if (budget <= 0) {
        logError("can not reduce VIDEO_TS folder to desired size.");
        return 1;
    }
    // A destination above the source gives a factor below 1; the
    // requantiser decides what that means (it passes the stream).
    const double factor = double(video) / double(budget);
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

}  // namespace qorv
