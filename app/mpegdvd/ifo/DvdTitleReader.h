// Reads one program chain (or one cell) of a DVD-Video title set as a plain
// byte stream: loads the folder's information files into the editable
// models, opens a title set's VOB files as one stream and limits reading to
// the sectors of the chosen range. One thread at a time per instance.
#pragma once

#include "DvdCallbacks.h"
#include "IfoModel.h"
#include "MultiFileStream.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qorv {

class DvdTitleReader {
public:
    // Reads at most `maximum` bytes of a file into the buffer with one
    // read; the count read, 0 when the file is missing.
    using FileReader = std::function<int(const std::string& path, u8* buffer, int maximum)>;

    static constexpr int kImageBufferSize = 1000000;
    // Callers that need the audio pack filter check for at least this.
    static constexpr int kVersion = 2000;
    static int version() { return kVersion; }

    explicit DvdTitleReader(DvdLogFn log = nullptr);
    ~DvdTitleReader();
    DvdTitleReader(const DvdTitleReader&) = delete;
    DvdTitleReader& operator=(const DvdTitleReader&) = delete;

    // 0, or 1 when the folder holds no usable VIDEO_TS.IFO (in upper or
    // lower case). A title set whose VTS_nn_0.IFO is missing keeps its
    // slot empty, so later sets keep their numbers.
    int load(std::string folder);
    // Opens title set titleSet's VOBs as one stream: VIDEO_TS.VOB for 0,
    // VTS_nn_0.VOB without titles, VTS_nn_1.VOB to VTS_nn_9.VOB with them.
    // Always 0.
    int openVobs(int titleSet, int titles);
    // Select the sectors of a title PGC (0-based: its cells in play order)
    // or of one of its cells: 0, -1 when no title set is loaded, 1
    // otherwise (warned).
    int setPgc(int pgc);
    int setCell(int cell);
    // As setPgc, without messages; the cell is not used. 0 or 1.
    int setPgcCell(int pgc, int cell);

    // Bytes of the selected range (of the whole VOB set without one); -1
    // without an open VOB set.
    s64 size() const;
    // Bytes read, never past the range's end; 0 at the end. With the audio
    // filter on a pack it drops arrives as a padding pack of the same size
    // (a pack the buffer could not take whole is finished by the next read).
    int read(void* buffer, int n);
    // Lets one audio stream through: type 0 keeps AC-3 stream `number` and
    // drops all MPEG audio; type 2 keeps MPEG audio stream `number`,
    // renumbered as stream 0 (0xC0), and drops all AC-3. Other packs pass.
    void setAudioFilter(int type, int number);
    void clearAudioFilter();
    bool audioFilterOn() const { return audioFilter_; }
    bool eof() const;
    // Positions relative to the start of the selected range.
    s64 tell() const;
    void seek(s64 position);

    // For tests: where the information files come from.
    void setFileReader(FileReader reader) { fileReader_ = std::move(reader); }

    const ifo::VmgInfo* vmg() const { return vmg_.get(); }
    // Slot n - 1 holds title set n, or null when its IFO was missing.
    const std::vector<std::unique_ptr<ifo::VtsInfo>>& titleSets() const { return vts_; }
    int startSector() const { return start_; }
    int endSector() const { return end_; }
    bool upperCase() const { return upperCase_; }

protected:
    int readFile(const std::string& path, u8* buffer, int maximum) const;
    void closeVobs();
    void selectRange(int start, int end);
    // Sector runs [first, second) read one after the other.
    void selectRanges(std::vector<std::pair<int, int>> ranges);
    // The runs of a PGC's cells, in the order they play.
    void selectPgcRange(const ifo::PgcInfo& pgc);
    s64 rangeBytesBefore(size_t range) const;
    std::string name(const std::string& upper) const;
    bool hasRange() const { return !ranges_.empty() && start_ >= 0 && end_ >= 1; }
    // The title set of the current number, or null (with its warning).
    const ifo::VtsInfo* currentTitleSet(bool warn, int* result) const;

    std::string folder_;
    // The first run's start and the last run's end.
    int start_ = -1;
    int end_ = -1;
    std::vector<std::pair<int, int>> ranges_;
    size_t range_ = 0;  // the run being read
    bool upperCase_ = true;
    int titleSet_ = 0;
    int pgc_ = 0;
    int cell_ = 0;
    DvdLogFn log_;
    std::unique_ptr<ifo::VmgInfo> vmg_;
    std::vector<std::unique_ptr<ifo::VtsInfo>> vts_;
    std::unique_ptr<MultiFileStream> vobs_;
    FileReader fileReader_;

private:
    int readRange(u8* buffer, int n);
    // False for a pack the audio filter drops; renumbers a kept MPEG audio pack.
    bool passPack(u8* pack) const;
    static void padPack(u8* pack);
    int readFiltered(u8* buffer, int n);

    bool audioFilter_ = false;
    int filterType_ = 0;
    int filterNumber_ = 0;
    std::vector<u8> pack_;
    int packCarry_ = 0;  // bytes at the end of pack_ not yet delivered
};

}  // namespace qorv
