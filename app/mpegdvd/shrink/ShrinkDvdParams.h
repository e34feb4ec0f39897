// The state of one DVD shrink: the source folder's IFO images, one record
// per title set with its pack layout, VOBU records and start-code indexes,
// and the five steps that turn the source into a smaller copy. The
// requantiser itself is the caller's callback; everything here is layout.
#pragma once

#include "DvdCallbacks.h"
#include "IfoReader.h"
#include "StartCodeIndex.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qorv {

// One VOBU of a title set's title VOBs. Pack numbers count the packs of
// VTS_nn_1.VOB to VTS_nn_9.VOB taken as one sequence.
struct VobuRecord {
    s32 start = 0;     // its navigation pack (after the scan: the new number)
    s32 numpacks = 0;  // its packs (after the scan: without the dropped ones)
    s64 vesstart = 0;  // its first video byte in the demultiplexed stream
    s32 vessize = 0;   // its video bytes (after the scan: the requantised size)
    s32 seqstartnum = 0;
    s32 numseq = 0;
    s32 gopstartnum = 0;
    s32 numgop = 0;
    s32 picstartnum = 0;
    s32 numpic = 0;
};

struct ShrinkTitleSet {
    std::vector<std::string> origvoblist;    // the nine source title VOBs
    std::vector<std::string> dmxm2vlist;     // the ten demultiplexed streams
    std::vector<std::string> reqm2vlist;     // the ten requantised streams
    std::vector<std::string> targetvoblist;  // the nine result title VOBs
    s32 vobuCount = 0;
    std::vector<VobuRecord> vobus;
    std::unique_ptr<StartCodeIndex> sourceIndex;
    std::unique_ptr<StartCodeIndex> resultIndex;
    std::vector<u32> oldStarts;
    std::vector<u32> newStarts;
    std::map<u32, u32> sectorMap;  // old VOBU start to new VOBU start
    s64 videoBytes = 0;
    s64 setSectors = 0;
    std::unique_ptr<u8[]> ifoImage;
    s32 ifoSize = 0;
    ifo::Vtsi vtsi;
    std::vector<u32> packInfo;  // one pack information word per pack
    s32 packCount = 0;
    s32 droppedPacks = 0;
    s32 oldPackCount = 0;
    s32 newPackCount = 0;
    s32 startSector = 0;
};

class shrinkdvdparams {
public:
    static constexpr int kBufferSize = 20480;

    shrinkdvdparams(dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress,
                    dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback abort);
    virtual ~shrinkdvdparams();
    shrinkdvdparams(const shrinkdvdparams&) = delete;
    shrinkdvdparams& operator=(const shrinkdvdparams&) = delete;

    // The five steps, in the order the entry runs them. Each returns 0 on
    // success, 1 after logging an error, -1 when the progress callback
    // asked to stop.
    int readSource(const char* inDir);
    int demultiplex(const char* tmpDir);
    virtual int requantize(s64 destSize);
    int scanResult();
    int writeResult(const char* outDir);

    void setDeleteTemporaries() { deleteTemporaries = 1; }
    // How many requantisations may run at once: above 1 the requant
    // callback is called on that many worker threads together, one
    // temporary stream each, every title set's streams in one queue; every
    // other callback stays on the caller's thread. The streams are the
    // same either way, so the result is too.
    void setRequantThreads(int n) { requantThreads = n > 1 ? n : 1; }

    // The new start of the VOBU that holds old sector: the map's own entry
    // for a VOBU start, otherwise the VOBU before it (counted in
    // mappedInside, for the warning of a corrupt address). Never inserts.
    static u32 mapSector(const std::map<u32, u32>& sectorMap, u32 sector, int& mappedInside);

    u8* readBuffer;
    u8* writeBuffer;
    std::unique_ptr<u8[]> vmgImage;
    s32 vmgSize = 0;
    std::string inDir;
    std::string outDir;
    std::string tmpDir;
    ifo::Vmgi vmgi;
    s32 totalSectors = 0;
    std::vector<ShrinkTitleSet> titleSets;
    s64 destSize = 0;
    s32 deleteTemporaries = 0;
    int requantThreads = 1;
    dvdcl::RequantCBCallback* requant;
    dvdcl::LogCBCallback* log;
    dvdcl::ProgressCBCallback* progress;
    dvdcl::StepCBCallback* step;
    dvdcl::AbortCBCallback abort;

protected:
    // The requantisation with the message a failing title set logs.
    int requantizeWith(s64 destSize, const char* failureMessage);
    void logError(const std::string& text);

private:
    int rebuildTitleVobs(ShrinkTitleSet& ts, int number);
};

// The shrink the entry runs: it reports a failing requantiser as such.
class shrinkdvdparamsTst : public shrinkdvdparams {
public:
    shrinkdvdparamsTst(dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log,
                       dvdcl::ProgressCBCallback* progress, dvdcl::StepCBCallback* step, dvdcl::AbortCBCallback abort)
        : shrinkdvdparams(requant, log, progress, step, abort), requantTst(requant)
    {}
    int requantize(s64 destSize) override;

    dvdcl::RequantCBCallback* requantTst;
};

// "01" for title set 1: the number in the shrink's file names.
std::string titleSetDigits(int number);
// The size of a file of the source folder; 0 when it is missing.
s64 sourceFileSize(const std::string& name);

// Trims the last refilled video pack of a VOBU, whose payload of length
// bytes at offset now carries only remaining (< length) bytes: an excess
// up to 6 becomes PES header stuffing, a larger one a shorter packet and a
// padding packet behind the payload. The offset the payload now starts
// at, or -1 (no MPEG-2 pack header) / -2 (no packet start code).
int trimVideoPack(u8* pack, unsigned offset, unsigned length, unsigned remaining);

// Requantises inputs[i] into outputs[i] by factor; a missing input is
// skipped, each done input is deleted when deleteInputs is set. 0 success,
// 1 without a valid requantiser, 2 when an input cannot be deleted, -1
// when progress asks to stop, else the requantiser's own result.
int requantizeFileList(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs, double factor,
                       int deleteInputs, dvdcl::RequantCBCallback* requant, dvdcl::LogCBCallback* log,
                       dvdcl::ProgressCBCallback* progress, dvdcl::AbortCBCallback* abort);

// requantizeFileList on up to threads worker threads at once, the inputs
// taken in order. Progress is reported on the caller's thread as inputs
// are done; once it asks to stop or an input fails, no further input is
// started. The result is that of the first input in list order that
// failed (-1 when progress asked to stop first).
int requantizeFilesTogether(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                            double factor, int deleteInputs, int threads, dvdcl::RequantCBCallback* requant,
                            dvdcl::ProgressCBCallback* progress);

// Splits one title set's title VOBs: pack information words, VOBU records
// and the source index are filled, video payloads written to outputs. The
// video bytes written; -1 when progress asked to stop; -2 when the VOBU
// records and the navigation packs disagree or a temporary file could not
// be written whole.
s64 demultiplexTitleSet(class MultiFileStream& input, u32* packInfo, s32 packCount, std::vector<VobuRecord>& vobus,
                        std::vector<std::string> outputs, StartCodeIndex& index, s32 progressBase, s32 progressTotal,
                        dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress, dvdcl::AbortCBCallback* abort);

}  // namespace qorv
