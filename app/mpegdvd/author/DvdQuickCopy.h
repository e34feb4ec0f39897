// Copies one title PGC of a DVD-Video folder into playable VIDEO_TS part
// folders without re-encoding: the PGC's cells are split into runs that fit
// a part size, each run becomes a one-title VIDEO_TS folder with its own
// VTS_01_0.IFO and VOBs whose navigation packs are renumbered, and the
// title VOB data before and after the copied parts and the original
// navigation packs go to a backup folder.
#pragma once

#include "DvdTitleReader.h"

#include <sstream>
#include <utility>
#include <vector>

namespace qorv {

// The fixed one-title VIDEO_TS.IFO image of every part (16 sectors).
constexpr int kQuickCopyVmgSize = 32768;
const u8* quickCopyVmgImage();

// Writes lbn into both NV_PCK_LBN fields and vobId into VOBU_VOB_IDN of a
// navigation pack: 0, or 1 when the sector is null or no navigation pack.
int patchNavPack(u8* sector, int lbn, int vobId);

class DvdQuickCopy : public DvdTitleReader {
public:
    // (first cell, last cell), 1-based and inclusive.
    using PartList = std::vector<std::pair<int, int>>;

    static constexpr int kCopyBufferSize = 204800;

    DvdQuickCopy(dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress);
    ~DvdQuickCopy();

    // 1 when every part was written, 0 otherwise.
    int quickcopySplit(const std::string& dstDir, int vts, int pgc, s64 maxPartSize);
    // 0 when all parts were written, -1 when progress asked to stop, -2 on
    // a failure to write (reported as an error line).
    int quickcopyParts(const std::string& dstDir, int vts, int pgc, const PartList& parts);
    // The title set information of a part holding cells first to last of
    // PGC pgc (1-based); sets partStart and partEnd.
    ifo::VtsInfo makePartVtsInfo(ifo::VtsInfo source, int pgc, int first, int last);

    // The split of a PGC's cells by part size, in sectors.
    static PartList splitCells(const ifo::PgcInfo& pgc, s64 limitSectors);

    int partStart() const { return partStart_; }
    int partEnd() const { return partEnd_; }

private:
    void error(const std::string& text);
    bool copyRange(const std::string& file, s64 from, s64 to);

    std::vector<u8> copyBuffer_;
    int partStart_ = 0;
    int partEnd_ = 0;
    dvdcl::LogCBCallback* log_;
    dvdcl::ProgressCBCallback* progress_;
};

}  // namespace qorv

// The entry: copies title PGC pgc (1-based) of title set vts (1-based) of
// srcDir into dstDir/partK/VIDEO_TS folders of at most maxPartSize bytes
// each. 1 on success, 0 on a wrong title set or PGC, a stop asked by
// progress or a failure to write. step is never called.
int quickcopydvd(const char* srcDir, const char* dstDir, int vts, int pgc, qorv::s64 maxPartSize, DvdLogFn log,
                 DvdProgressFn progress, DvdStepFn step);
int quickcopydvdImpl(const char* srcDir, const char* dstDir, int vts, int pgc, qorv::s64 maxPartSize,
                     dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress);
