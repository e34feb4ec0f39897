// Copies one title PGC of a DVD-Video folder into playable VIDEO_TS part
// folders without re-encoding: the PGC's cells are split into runs that fit
// a part size, each run becomes a one-title VIDEO_TS folder with its own
// VIDEO_TS.IFO and VTS_01_0.IFO and VOBs whose navigation packs are
// renumbered, and the title VOB data before and after the copied parts and
// the original navigation packs go to a backup folder.
#pragma once

#include "DvdTitleReader.h"

#include <sstream>
#include <utility>
#include <vector>

namespace qorv {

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
    // a failure to write or title VOBs shorter than the IFO describes
    // (reported as an error line naming the file); no part folder is left
    // but after 0.
    int quickcopyParts(const std::string& dstDir, int vts, int pgc, const PartList& parts);
    // The video manager of a part: one title set holding the part's one
    // title, its chapters, attributes and the source disc's region mask.
    ifo::VmgInfo makePartVmgInfo(const ifo::VtsInfo& part) const;
    // The title set information of a part holding cells first to last of
    // PGC pgc (1-based); sets partStart and partEnd.
    ifo::VtsInfo makePartVtsInfo(ifo::VtsInfo source, int pgc, int first, int last);

    // The split of a PGC's cells by part size, in sectors.
    static PartList splitCells(const ifo::PgcInfo& pgc, s64 limitSectors);

    int partStart() const { return partStart_; }
    int partEnd() const { return partEnd_; }

private:
    int copyParts(const std::string& dstDir, int vts, int pgc, const PartList& parts);
    // The title VOB in which the stream ended early.
    std::string shortVob() const;
    // The part folders of a copy that did not end well.
    void removeParts(const std::string& dstDir, int count);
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
