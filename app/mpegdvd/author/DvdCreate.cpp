#include "DvdCreate.h"

#include "DvdLib.h"
#include "FileUtil.h"
#include "IFileStream.h"
#include "IfoGeneration.h"
#include "LogCallback.h"
#include "NavPackWriter.h"
#include "SplitWriter.h"
#include "VobScanner.h"

#include <memory>
#include <string>
#include <vector>

using namespace qorv;

namespace {

// The buffer the IFO images are first built in; a larger image gets a
// buffer of its own size.
constexpr int kIfoBuffer = 300000;
constexpr int kVmgCopyBlock = 20480;
constexpr int kTitleCopyBlock = 204800;
constexpr int kTitleParts = 9;

// Colour sets of the menu highlights: per set the selection entry, then
// the action entry, each as (colour, contrast) for emphasis 2, emphasis 1,
// pattern and background.
constexpr s32 kColorSets[3][16] = {
    {3, 7, 2, 7, 1, 7, 0, 0, 7, 7, 6, 7, 5, 7, 4, 0},
    {7, 7, 0, 7, 11, 15, 11, 0, 7, 7, 0, 7, 11, 15, 15, 15},
    {7, 7, 0, 7, 11, 15, 11, 0, 7, 7, 0, 7, 11, 15, 15, 15}};

// The navigation packs of one file in its scanner's list, and the number
// of the file's first pack (it need not be a navigation pack).
struct NavRange {
    int first = 0;
    int count = 0;
    s32 firstPack = 0;
};

class Authoring {
public:
    Authoring(DvdAuthorParams* params, const DvdVobList* vobs)
        : params_(params), vobs_(vobs), out_(params->log), talk_(params->log != nullptr)
    {
    }
    int run();

private:
    bool stopRequested(int done, int total)
    {
        if (params_->progress && params_->progress(done, total) == -1) {
            stopped_ = true;
            out_ << "stopped." << loginfo;
        }
        return stopped_;
    }
    int fail() { return stopped_ ? DVDCREATE_STOPPED : DVDCREATE_FAILED; }
    bool chooseFolder();
    bool scanFile(VobScanner& scanner, const std::string& name, bool lastFile, int& result);
    bool rewrite(const VobScanner& scanner, const MenuHighlight& highlight, NavRange range, const std::string& name);
    bool writeIfo(const std::string& name, const std::vector<u8>& image);
    std::vector<u8> buildVideoTsIfo();
    std::vector<u8> buildVtsIfo();
    void fillMenuHighlight(MenuHighlight& hl, const DvdTrack& track) const;
    bool copyTitles();

    DvdAuthorParams* params_;
    const DvdVobList* vobs_;
    LogCallback out_;
    bool talk_;
    bool stopped_ = false;
    std::string vtsdir_;
    std::unique_ptr<VobScanner> vmgScan_, mscan_, tscan_;
    std::vector<NavRange> menuRanges_, titleRanges_;
};

bool Authoring::chooseFolder()
{
    std::string folder = params_->dvdFolder;
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    params_->dvdFolder = folder;
    out_ << "dvdcreate " << folder << loginfo;
    debugLog("dvdcreate...");
    vtsdir_ = folder + "/VIDEO_TS";
    if (stopRequested(0, 100))
        return false;

    if (talk_) {
        out_ << "vmgvob = " << vobs_->vmgMenuVob << logdebug;
        int i = 0;
        for (const std::string& m : vobs_->menuVobs)
            out_ << "menu[" << i++ << "] = " << m << logdebug;
        i = 0;
        for (const std::string& t : vobs_->titleVobs)
            out_ << "title[" << i++ << "] = " << t << logdebug;
        out_ << "vtsdir is \"" << vtsdir_ << "\"." << logdebug;
    }

    if (fileOrFolderExists(vtsdir_)) {
        const std::string old = vtsdir_;
        std::string candidate;
        for (int n = 1;; ++n) {
            candidate = folder + std::to_string(n);
            if (!fileOrFolderExists(candidate + "/VIDEO_TS"))
                break;
        }
        vtsdir_ = candidate + "/VIDEO_TS";
        params_->dvdFolder = candidate;
        out_ << "a file named \"" << old << "\" exists, using \"" << vtsdir_ << "\" instead." << loginfo;
    }

    const std::string& dvd = params_->dvdFolder;
    if (makeDir(dvd) != 0) {
        if (!isDirectory(dvd)) {
            out_ << "could not create dvd directory \"" << dvd << "\"." << logerror;
            return false;
        }
        out_ << "could not create dvd directory \"" << dvd << "\"." << loginfo;
    }
    if (makeDir(vtsdir_) != 0) {
        out_ << "could not create video_ts directory \"" << vtsdir_ << "\"." << logerror;
        return false;
    }
    return true;
}

bool Authoring::scanFile(VobScanner& scanner, const std::string& name, bool lastFile, int& result)
{
    IFileStream in(name.c_str());
    if (!in.isOpen() || in.size() < kPackSize) {
        out_ << "could not read \"" << name << "\": " << (in.isOpen() ? "not a VOB." : "missing.") << logerror;
        return false;
    }
    if (in.size() % kPackSize != 0)
        out_ << "\"" << name << "\" does not end on a pack boundary; its last " << in.size() % kPackSize
             << " bytes are left out." << logwarning;
    const size_t navsBefore = scanner.npacklist.size();
    result = scanner.scan(in, lastFile);
    in.close();
    if (scanner.stopped) {
        stopped_ = true;
        out_ << "stopped." << loginfo;
        return false;
    }
    if (scanner.damagedBlocks > 0)
        out_ << "\"" << name << "\" holds blocks that are not MPEG-2 packs." << logwarning;
    // Without a navigation pack the file has no VOBU a player could start.
    if (scanner.npacklist.size() == navsBefore) {
        out_ << "could not read \"" << name << "\": it holds no navigation pack." << logerror;
        return false;
    }
    return true;
}

bool Authoring::rewrite(const VobScanner& scanner, const MenuHighlight& highlight, NavRange range,
                        const std::string& name)
{
    if (writeNavPacks(&scanner, &highlight, range.first, range.count, name, params_->log, range.firstPack) == 0)
        return true;
    out_ << "could not rewrite the navigation packs of \"" << name << "\"." << logerror;
    return false;
}

bool Authoring::writeIfo(const std::string& name, const std::vector<u8>& image)
{
    if (writeFile(name, image.data(), int(image.size())) == int(image.size()))
        return true;
    out_ << "could not write \"" << name << "\"." << logerror;
    return false;
}

std::vector<u8> Authoring::buildVideoTsIfo()
{
    std::vector<u8> buffer(kIfoBuffer, 0);
    if (talk_)
        out_ << "vmgsize = " << vmgScan_->packCount << logdebug;
    int sectors = ifo::makeVideoTsIfo(buffer.data(), int(buffer.size()), vmgScan_.get(), mscan_.get(),
                                      tscan_.get(), params_->playTitleFirst);
    if (sectors * kPackSize > int(buffer.size())) {
        // Larger than the usual buffer: build it again in one that fits.
        buffer.assign(size_t(sectors) * kPackSize, 0);
        sectors = ifo::makeVideoTsIfo(buffer.data(), int(buffer.size()), vmgScan_.get(), mscan_.get(),
                                      tscan_.get(), params_->playTitleFirst);
    }
    if (talk_)
        out_ << "vmgisize = " << sectors << logdebug;
    buffer.resize(size_t(sectors) * kPackSize);
    return buffer;
}

std::vector<u8> Authoring::buildVtsIfo()
{
    std::vector<u8> buffer(kIfoBuffer, 0);
    if (talk_)
        out_ << "vtsmsize = " << mscan_->packCount << logdebug << "mscan.pcnt = " << mscan_->packCount
             << ", * 2048 = " << s64(mscan_->packCount) * kPackSize << logdebug << "vtssize = " << 0 << logdebug
             << "tscan.pcnt = " << tscan_->packCount << ", * 2048 = " << s64(tscan_->packCount) * kPackSize
             << logdebug;
    VobScanPair scans;
    scans.menu = mscan_.get();
    scans.title = tscan_.get();
    scans.log = &out_;
    int sectors = ifo::makeVtsIfo(buffer.data(), int(buffer.size()), &scans, params_->playTitleFirst);
    if (sectors * kPackSize > int(buffer.size())) {
        buffer.assign(size_t(sectors) * kPackSize, 0);
        sectors = ifo::makeVtsIfo(buffer.data(), int(buffer.size()), &scans, params_->playTitleFirst);
    }
    if (talk_)
        out_ << "vtsisize = " << sectors << logdebug;
    buffer.resize(size_t(sectors) * kPackSize);
    return buffer;
}

void Authoring::fillMenuHighlight(MenuHighlight& hl, const DvdTrack& track) const
{
    hl.buttonCount = std::min(int(track.buttons.size()), int(MenuHighlight::kMaxButtons));
    hl.buttonGroups = 1;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k)
            hl.colors[j][k] = kColorSets[j][k];
    int b = 0;
    for (const DvdMenuButton& button : track.buttons) {
        if (b >= hl.buttonCount)
            break;
        s32* f = hl.buttons[b++];
        f[BTN_COLOR_SET] = 1;
        f[BTN_AUTO_ACTION] = 0;
        f[BTN_X0] = button.x0;
        f[BTN_Y0] = button.y0;
        f[BTN_X1] = button.x1;
        f[BTN_Y1] = button.y1;
        f[BTN_UP] = button.up;
        f[BTN_DOWN] = button.down;
        f[BTN_LEFT] = button.left;
        f[BTN_RIGHT] = button.right;
        f[BTN_PROGRAM] = button.program;
        f[BTN_TITLE] = button.title;
    }
    hl.enabled = 1;
    if (!mscan_->titles.empty()) {
        hl.menuStartPtm = mscan_->titles[0].videostartptm;
        hl.menuEndPtm = mscan_->titles[0].videoendptm;
    }
}

bool Authoring::copyTitles()
{
    std::vector<std::string> parts;
    for (int k = 1; k <= kTitleParts; ++k)
        parts.push_back(vtsdir_ + "/VTS_01_" + std::to_string(k) + ".VOB");
    const s64 limit = SplitWriter::kTitleVobLimit;
    if (s64(tscan_->packCount) * kPackSize > limit * kTitleParts) {
        out_ << "the titles do not fit into " << kTitleParts << " title VOBs." << logerror;
        return false;
    }
    MenuHighlight titleHighlight;
    if (!tscan_->titles.empty()) {
        titleHighlight.menuStartPtm = tscan_->titles[0].videostartptm;
        titleHighlight.menuEndPtm = tscan_->titles[0].videoendptm;
    }
    out_ << vtsdir_ << "/VTS_01_0.VOB copied." << loginfo;

    SplitWriter writer(parts, limit, true);
    std::vector<u8> block(kTitleCopyBlock);
    size_t i = 0;
    for (const std::string& name : vobs_->titleVobs) {
        const NavRange range = titleRanges_[i];
        if (talk_)
            out_ << "scan file \"" << name << "\", title " << i << " from " << range.first << ", size = "
                 << range.count << logdebug;
        if (!rewrite(*tscan_, titleHighlight, range, name))
            return false;
        IFileStream in(name.c_str());
        // Whole packs only: the scan numbered no others.
        const s64 size = in.size() / kPackSize * kPackSize;
        s64 copied = 0;
        while (copied < size) {
            const int want = int(std::min<s64>(kTitleCopyBlock, size - copied));
            int got = 0;
            while (got < want) {
                const int n = in.read(block.data() + got, want - got);
                if (n <= 0)
                    break;
                got += n;
            }
            if (got != want || writer.write(block.data(), got) != got || !writer.good()) {
                out_ << "could not copy \"" << name << "\" into the title VOBs." << logerror;
                return false;
            }
            copied += got;
            if (stopRequested(int(copied * 100 / size), 100))
                return false;
        }
        in.close();
        ++i;
    }
    writer.close();
    if (!writer.good()) {
        out_ << "could not write the title VOBs." << logerror;
        return false;
    }
    out_ << vtsdir_ << "/VTS_01_1.VOB copied." << loginfo;
    return true;
}

int Authoring::run()
{
    if (!chooseFolder())
        return fail();
    DvdLogFn log = params_->log;
    DvdProgressFn progress = params_->progress;
    DvdStepFn third = params_->step;

    // The video manager's menu.
    vmgScan_.reset(new VobScanner(log, progress, third));
    vmgScan_->addChapters({0});
    int vmgsize = 0;
    if (!scanFile(*vmgScan_, vobs_->vmgMenuVob, true, vmgsize))
        return fail();
    MenuHighlight vmgHighlight;
    if (!vmgScan_->titles.empty()) {
        vmgHighlight.menuStartPtm = vmgScan_->titles[0].videostartptm;
        vmgHighlight.menuEndPtm = vmgScan_->titles[0].videoendptm;
    }
    if (!rewrite(*vmgScan_, vmgHighlight, {0, int(vmgScan_->npacklist.size()), 0}, vobs_->vmgMenuVob))
        return fail();

    // The menus, one page per file. Each gets the single chapter 0, so that
    // its navigation packs name cell 1 as the menu's cell addresses do.
    mscan_.reset(new VobScanner(log, progress, third));
    if (!vobs_->menuVobs.empty())
        out_ << "creating menu" << loginfo;
    {
        int i = 0, start = 0;
        s64 vtsmsize = 0;
        for (const std::string& name : vobs_->menuVobs) {
            out_ << "scanning menu " << i << " " << name << loginfo;
            mscan_->addChapters({0});
            mscan_->numsends = 0;
            int packs = 0;
            const s32 firstPack = mscan_->packCount;
            if (!scanFile(*mscan_, name, i + 1 == int(vobs_->menuVobs.size()), packs))
                return fail();
            vtsmsize += packs;
            const int n = int(mscan_->npacklist.size());
            if (talk_)
                out_ << "titlenum = " << mscan_->titles.size() << logdebug << "pcnt = " << mscan_->packCount
                     << logdebug << "numsends = " << mscan_->numsends << logdebug << "mscan.npacklist.size() = " << n
                     << logdebug << "nvmstart = " << start << logdebug << "nvmn = " << n - start << logdebug;
            menuRanges_.push_back({start, n - start, firstPack});
            start = n;
            ++i;
        }
        (void)vtsmsize;
    }

    // The titles, one per file, with their chapters.
    tscan_.reset(new VobScanner(log, progress, third));
    {
        auto track = params_->titleTracks.begin();
        for (size_t i = 0; i < vobs_->titleVobs.size(); ++i) {
            if (track != params_->titleTracks.end() && !track->chapters.empty())
                tscan_->addChapters(track->chapters);
            else
                tscan_->addChapters({0});
            if (track != params_->titleTracks.end())
                ++track;
        }
    }
    if (!vobs_->titleVobs.empty())
        out_ << "creating movie" << loginfo;
    {
        int i = 0, start = 0;
        int firstAspect = -1;
        for (const std::string& name : vobs_->titleVobs) {
            const size_t titlesBefore = tscan_->titles.size();
            tscan_->numsends = 0;
            int packs = 0;
            const s32 firstPack = tscan_->packCount;
            if (!scanFile(*tscan_, name, i + 1 == int(vobs_->titleVobs.size()), packs))
                return fail();
            if (!tscan_->sequences.empty()) {
                const int code = tscan_->fileAspects.back();
                if (talk_)
                    out_ << "title " << i + 1 << " \"" << name << "\" has aspectratio " << code << ".\n" << logdebug;
                if (firstAspect < 0)
                    firstAspect = code;
                else if (code != firstAspect)
                    out_ << "the titles have different aspect ratio." << logwarning;
            }
            const int n = int(tscan_->npacklist.size());
            if (talk_) {
                out_ << "tscan.cell.size() = " << tscan_->cell.size() << logdebug;
                for (size_t t = 0; t < tscan_->cell.size(); ++t)
                    for (size_t j = 0; j < tscan_->cell[t].size(); ++j) {
                        const CellScan& c = tscan_->cell[t][j];
                        out_ << "vobid = " << t + 1 << ", cellid = " << j + 1 << ", startfirst = " << c.startfirst
                             << ", startlast = " << c.startlast << ", endlast = " << c.endlast
                             << ", numframes = " << c.numframes << logdebug;
                    }
                logNavPacks(log, tscan_->npacklist);
                out_ << "nvtstart = " << start << logdebug << "nvtn = " << n - start << logdebug << "titlenum = "
                     << tscan_->titles.size() << logdebug << "pcnt = " << tscan_->packCount << logdebug
                     << "numsends = " << tscan_->numsends << logdebug << "tscan.npacklist.size() = " << n << logdebug;
            }
            titleRanges_.push_back({start, n - start, firstPack});
            start = n;
            if (tscan_->titles.size() == titlesBefore) {
                TitleScan substitute;
                substitute.navPackCount = n - 1;
                tscan_->titles.push_back(substitute);
                out_ << "could not find sequence end code in title, setting number of titles to "
                     << tscan_->titles.size() << "." << logwarning;
            }
            ++i;
        }
    }
    if (talk_) {
        out_ << "tscan.titlenum = " << tscan_->titles.size() << logdebug;
        for (size_t i = 0; i < tscan_->titles.size(); ++i)
            out_ << "titleend[" << i << "] = " << tscan_->titles[i].navPackCount << logdebug;
        out_ << "tscan.npacklist.size() = " << tscan_->npacklist.size() << logdebug;
    }
    for (DvdTrack& t : params_->titleTracks)
        if (t.chapters.empty())
            t.chapters.push_back(0);

    // VIDEO_TS.IFO, VIDEO_TS.VOB, VIDEO_TS.BUP.
    const std::vector<u8> vmgi = buildVideoTsIfo();
    if (!writeIfo(vtsdir_ + "/VIDEO_TS.IFO", vmgi))
        return fail();
    out_ << "wrote " << vtsdir_ << "/VIDEO_TS.IFO." << loginfo;
    {
        std::vector<u8> block(kVmgCopyBlock);
        const s64 want = IFileStream(vobs_->vmgMenuVob.c_str()).size();
        if (copyFile(vobs_->vmgMenuVob, vtsdir_ + "/VIDEO_TS.VOB", block.data(), int(block.size())) != want) {
            out_ << "could not write \"" << vtsdir_ << "/VIDEO_TS.VOB\"." << logerror;
            return fail();
        }
    }
    out_ << vtsdir_ << "/VIDEO_TS.VOB copied." << loginfo;
    if (!writeIfo(vtsdir_ + "/VIDEO_TS.BUP", vmgi))
        return fail();
    out_ << "wrote " << vtsdir_ << "/VIDEO_TS.BUP." << loginfo;

    // VTS_01_0.IFO.
    const std::vector<u8> vtsi = buildVtsIfo();
    if (!writeIfo(vtsdir_ + "/VTS_01_0.IFO", vtsi))
        return fail();
    out_ << vtsdir_ << "/VTS_01_0.IFO copied." << loginfo;

    // The menus with their highlights into VTS_01_0.VOB.
    {
        auto track = params_->menuTracks.begin();
        size_t i = 0;
        for (const std::string& name : vobs_->menuVobs) {
            MenuHighlight hl;
            if (track != params_->menuTracks.end()) {
                fillMenuHighlight(hl, *track);
                ++track;
            }
            if (!rewrite(*mscan_, hl, menuRanges_[i], name))
                return fail();
            if (appendFile(name, vtsdir_ + "/VTS_01_0.VOB") != 0) {
                out_ << "could not write \"" << vtsdir_ << "/VTS_01_0.VOB\"." << logerror;
                return fail();
            }
            ++i;
        }
    }

    if (!copyTitles())
        return fail();
    if (!writeIfo(vtsdir_ + "/VTS_01_0.BUP", vtsi))
        return fail();
    out_ << vtsdir_ << "/VTS_01_0.BUP copied." << loginfo;
    out_ << "finished." << loginfo;
    if (stopRequested(100, 100))
        return fail();
    return DVDCREATE_OK;
}

} // namespace

int dvdcreate(DvdAuthorParams* params, const DvdVobList* vobs)
{
    if (!params || !vobs)
        return DVDCREATE_FAILED;
    Authoring run(params, vobs);
    return run.run();
}
