/*
 * Turns finished menu and title VOBs into a DVD-Video folder with one title set. Authoring::run
 * scans every source first, since the IFO files need the pack numbers, times and chapters of all
 * of them. The titles are copied into their VOB parts during the scan, to save a second pass;
 * menus are copied later. The navigation packs are rewritten in the source files themselves, and
 * for titles mirrored into the copy. The scanners and the pack ranges are the state the steps
 * share, so their order is fixed.
 */
#include "DvdCreate.h"

#include "DvdLib.h"
#include "FileUtil.h"
#include "FileWriter.h"
#include "IFileStream.h"
#include "IfoGeneration.h"
#include "LogCallback.h"
#include "NavPackWriter.h"
#include "SplitWriter.h"
#include "VobScanner.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qorv;

namespace {

// The buffer the IFO images are first built in; a larger image gets a
// buffer of its own size.
constexpr int kIfoBuffer = 300000;
constexpr int kVmgCopyBlock = 20480;
constexpr int kMenuCopyBlock = 4096;
// DVD-Video names title VOBs with one digit from 1 to 9, so a title set has no tenth part.
constexpr int kTitleParts = 9;

// Colour sets of the menu highlights: per set the selection entry, then
// the action entry, each as (colour, contrast) for emphasis 2, emphasis 1,
// pattern and background.
constexpr s32 kColorSets[3][16] = {{3, 7, 2, 7, 1, 7, 0, 0, 7, 7, 6, 7, 5, 7, 4, 0},
                                   {7, 7, 0, 7, 11, 15, 11, 0, 7, 7, 0, 7, 11, 15, 15, 15},
                                   {7, 7, 0, 7, 11, 15, 11, 0, 7, 7, 0, 7, 11, 15, 15, 15}};

// The navigation packs of one file in its scanner's list, and the number
// of the file's first pack (it need not be a navigation pack).
struct NavRange {
    int first = 0;
    int count = 0;
    s32 firstPack = 0;
};

// Copies the whole packs of a source VOB (the scan numbered no others, so a
// tail after them would put every later sector off the grid the IFO files
// address) to out in blocks; after each block, stop(copied, size) may end
// the copy. False when a read or write comes up short or stop said so.
bool copyWholePacks(const std::string& name, int blockSize, const std::function<bool(const u8*, int)>& out,
                    const std::function<bool(s64, s64)>& stop)
{
    IFileStream in(name.c_str());
    // Rounds down to whole packs: with 2048-byte packs, a file of 5000 bytes is copied as 4096.
    const s64 size = in.size() / kPackSize * kPackSize;
    std::vector<u8> block(static_cast<size_t>(blockSize));
    s64 copied = 0;
    while (copied < size) {
        const int want = int(std::min<s64>(blockSize, size - copied));
        int got = 0;
        // A read may deliver less than was asked for, so the block is filled before it is passed
        // on. Only the end of the data or an error leaves it short.
        while (got < want) {
            const int n = in.read(block.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (got != want || !out(block.data(), got))
            return false;
        copied += got;
        if (stop && stop(copied, size))
            return false;
    }
    return true;
}

// The highlight's title record: the first title of the scan.
void setMenuTimes(MenuHighlight& hl, const VobScan& scan)
{
    // Without a title in the scan the highlight keeps its default times.
    if (!scan.titles.empty()) {
        hl.menuStartPtm = scan.titles[0].videostartptm;
        hl.menuEndPtm = scan.titles[0].videoendptm;
    }
}

// One authoring run. It borrows params and vobs, which must outlive it, and writes the chosen
// folder and default chapters back into params. Menu and title tracks are matched to the VOB names
// by position.
class Authoring {
public:
    Authoring(DvdAuthorParams* params, const DvdVobList* vobs)
        : params_(params), vobs_(vobs), out_(params->log), talk_(params->log != nullptr)
    {}
    int run();

private:
    // A progress answer of -1 asks for a stop. The flag is never taken back, so once a stop was
    // requested every later call says so too.
    bool stopRequested(int done, int total)
    {
        if (params_->progress && params_->progress(done, total) == -1) {
            stopped_ = true;
            out_ << "stopped." << loginfo;
        }
        return stopped_;
    }
    // A step only answers false; the flag decides whether the caller is told of a stop or of a
    // failure.
    int fail() { return stopped_ ? DVDCREATE_STOPPED : DVDCREATE_FAILED; }
    bool chooseFolder();
    bool scanFile(VobScanner& scanner, const std::string& name, bool lastFile, int& result,
                  const VobScanner::PackSink& copy = VobScanner::PackSink());
    bool rewrite(const VobScanner& scanner, const MenuHighlight& highlight, NavRange range, const std::string& name,
                 const NavBodyMirror& mirror = NavBodyMirror());
    bool openTitleParts();
    bool writeIfo(const std::string& name, const std::vector<u8>& image);
    std::vector<u8> buildVideoTsIfo();
    std::vector<u8> buildVtsIfo();
    void fillMenuHighlight(MenuHighlight& hl, const DvdTrack& track) const;
    bool copyTitles();
    // The steps of run.
    bool scanVideoManagerMenu();
    bool scanMenus();
    bool scanTitles();
    bool writeVideoManager();
    bool writeTitleSetMenus();

    DvdAuthorParams* params_;
    const DvdVobList* vobs_;
    LogCallback out_;
    bool talk_;
    bool stopped_ = false;
    std::string vtsdir_;
    // Kept after the scan, because the IFO builders and the rewriting of navigation packs read
    // their results.
    std::unique_ptr<VobScanner> vmgScan_, mscan_, tscan_;
    // Entry i belongs to source file i.
    std::vector<NavRange> menuRanges_, titleRanges_;
    // The title VOB part set, filled while the titles are scanned.
    std::unique_ptr<SplitWriter> titleParts_;
    // Set by the copy sink, which can only answer false, so that scanFile can report the real
    // reason.
    bool titlesTooLarge_ = false;
};

// Settles where the disc is written. An existing VIDEO_TS is never written into: a numbered
// neighbour folder is used instead and put into params, where the caller finds it.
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

    const std::string candidate = dvdcreate_folderFor(folder);
    if (candidate != folder) {
        const std::string old = vtsdir_;
        vtsdir_ = candidate + "/VIDEO_TS";
        params_->dvdFolder = candidate;
        out_ << "a file named \"" << old << "\" exists, using \"" << vtsdir_ << "\" instead." << loginfo;
    }

    const std::string& dvd = params_->dvdFolder;
    if (makeDir(dvd) != 0) {
        // A disc folder that is already there is fine. VIDEO_TS below gets no such allowance, as
        // the folder was picked for not having one.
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

// Scans one source into a scanner that collects over several files, and turns each way the scan
// can end badly into a log line and false. lastFile must be true for the last file of the
// scanner's list. copy receives the packs as they are read.
bool Authoring::scanFile(VobScanner& scanner, const std::string& name, bool lastFile, int& result,
                         const VobScanner::PackSink& copy)
{
    IFileStream in(name.c_str());
    if (!in.isOpen() || in.size() < kPackSize) {
        out_ << "could not read \"" << name << "\": " << (in.isOpen() ? "not a VOB." : "missing.") << logerror;
        return false;
    }
    if (in.size() % kPackSize != 0)
        out_ << "\"" << name << "\" does not end on a pack boundary; its last " << in.size() % kPackSize
             << " bytes are left out." << logwarning;
    // The list holds the packs of earlier files too, so only growth shows that this file had one.
    const size_t navsBefore = scanner.result().navPacks.size();
    result = scanner.scan(in, lastFile, copy);
    in.close();
    if (scanner.result().copyFailed) {
        if (titlesTooLarge_)
            out_ << "the titles do not fit into " << kTitleParts << " title VOBs." << logerror;
        else
            out_ << "could not copy \"" << name << "\" into the title VOBs." << logerror;
        return false;
    }
    if (scanner.result().stopped) {
        stopped_ = true;
        out_ << "stopped." << loginfo;
        return false;
    }
    if (scanner.result().damagedBlocks > 0)
        out_ << "\"" << name << "\" holds blocks that are not MPEG-2 packs." << logwarning;
    // Without a navigation pack the file has no VOBU a player could start.
    if (scanner.result().navPacks.size() == navsBefore) {
        out_ << "could not read \"" << name << "\": it holds no navigation pack." << logerror;
        return false;
    }
    return true;
}

// Puts the final navigation data into one source file, in place. highlight holds the menu buttons
// and times, range selects the file's packs in the scanner's list, and mirror receives the same
// bodies when a copy must follow.
bool Authoring::rewrite(const VobScanner& scanner, const MenuHighlight& highlight, NavRange range,
                        const std::string& name, const NavBodyMirror& mirror)
{
    if (writeNavPacks(&scanner.result(), &highlight, range.first, range.count, name, params_->log, range.firstPack,
                      mirror) == 0)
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
    const VobScan* vmg = &vmgScan_->result();
    const VobScan* menus = &mscan_->result();
    const VobScan* titles = &tscan_->result();
    int sectors = ifo::makeVideoTsIfo(buffer.data(), int(buffer.size()), vmg, menus, titles, params_->playTitleFirst);
    // The builder answers the number of sectors it needs even when they do not fit, which this
    // check relies on. With 2048-byte packs 146 sectors fit into 300000 bytes; 147 need 301056, so
    // the image is built again in a buffer of that size.
    if (sectors * kPackSize > int(buffer.size())) {
        // Larger than the usual buffer: build it again in one that fits.
        buffer.assign(size_t(sectors) * kPackSize, 0);
        sectors = ifo::makeVideoTsIfo(buffer.data(), int(buffer.size()), vmg, menus, titles, params_->playTitleFirst);
    }
    // Cuts the unused rest, because writeIfo writes the whole vector.
    buffer.resize(size_t(sectors) * kPackSize);
    return buffer;
}

// Builds the title set's IFO from the menu and title scans. It must run after both, and its result
// serves for the IFO and its backup.
std::vector<u8> Authoring::buildVtsIfo()
{
    std::vector<u8> buffer(kIfoBuffer, 0);
    VobScanPair scans;
    scans.menu = &mscan_->result();
    scans.title = &tscan_->result();
    scans.log = &out_;
    for (size_t page = 0; page < params_->menuTracks.size(); ++page)
        for (const DvdMenuButton& button : params_->menuTracks[page].buttons)
            if (button.title > 0) {
                // For each title, the number of the first menu page with a button for it, counted
                // from 1; 0 means no page has one. If page 1 has a button for title 2, and page 2
                // has buttons for titles 1 and 2, the result is {2, 1}.
                if (scans.titlePages.size() < size_t(button.title))
                    scans.titlePages.resize(size_t(button.title), 0);
                if (scans.titlePages[size_t(button.title) - 1] == 0)
                    scans.titlePages[size_t(button.title) - 1] = int(page) + 1;
            }
    int sectors = ifo::makeVtsIfo(buffer.data(), int(buffer.size()), &scans, params_->playTitleFirst);
    if (sectors * kPackSize > int(buffer.size())) {
        buffer.assign(size_t(sectors) * kPackSize, 0);
        sectors = ifo::makeVtsIfo(buffer.data(), int(buffer.size()), &scans, params_->playTitleFirst);
    }
    buffer.resize(size_t(sectors) * kPackSize);
    return buffer;
}

void Authoring::fillMenuHighlight(MenuHighlight& hl, const DvdTrack& track) const
{
    // Buttons beyond the maximum are dropped. The count is set first because the loop below stops
    // at it.
    hl.buttonCount = std::min(int(track.buttons.size()), int(MenuHighlight::kMaxButtons));
    hl.buttonGroups = 1;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k)
            hl.colors[j][k] = kColorSets[j][k];
    int b = 0;
    for (const DvdMenuButton& button : track.buttons) {
        if (b >= hl.buttonCount)
            break;
        // Buttons keep the order of the track.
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
    setMenuTimes(hl, mscan_->result());
}

// The title VOB part set, opened before the titles are scanned: the scan
// copies each title into it as it reads it.
bool Authoring::openTitleParts()
{
    std::vector<std::string> parts;
    for (int k = 1; k <= kTitleParts; ++k)
        parts.push_back(vtsdir_ + "/VTS_01_" + std::to_string(k) + ".VOB");
    titleParts_.reset(new SplitWriter(parts, SplitWriter::kTitleVobLimit, true));
    // Asked before any scanning, so an unwritable folder is found before the long part of the
    // work.
    if (titleParts_->good())
        return true;
    out_ << "could not write the title VOBs." << logerror;
    return false;
}

// The titles were copied into the part set while they were scanned; each
// source gets its navigation packs rewritten, and the copy gets the same
// packs at the same places.
bool Authoring::copyTitles()
{
    MenuHighlight titleHighlight;
    setMenuTimes(titleHighlight, tscan_->result());
    out_ << vtsdir_ << "/VTS_01_0.VOB copied." << loginfo;

    SplitWriter& writer = *titleParts_;
    size_t i = 0;
    for (const std::string& name : vobs_->titleVobs) {
        const NavRange range = titleRanges_[i];
        if (talk_)
            out_ << "scan file \"" << name << "\", title " << i << " from " << range.first << ", size = " << range.count
                 << logdebug;
        // The scan copied the titles one after the other, pack for pack, so a file's first pack
        // number is also its place in the part set. Pack 1000 with 2048-byte packs lies at byte
        // 2048000. The multiplication is done in 64 bits, as pack 1048576 would already exceed an
        // int.
        const s64 fileStart = s64(range.firstPack) * kPackSize;
        // Tells a failed write into the copy from a failure in the source file, so the log can
        // name the right one.
        bool failed = false;
        // offset counts from the start of the source file; fileStart moves it to the same pack in
        // the copy.
        const NavBodyMirror intoCopy = [&](s64 offset, const u8* body, int length) {
            failed = !writer.writeAt(fileStart + offset, body, length);
            return !failed;
        };
        if (!rewrite(*tscan_, titleHighlight, range, name, intoCopy)) {
            if (failed)
                out_ << "could not copy \"" << name << "\" into the title VOBs." << logerror;
            return false;
        }
        if (stopRequested(100, 100))
            return false;
        ++i;
    }
    writer.close();
    // Asked after close, so that a failure while closing counts as well.
    if (!writer.good()) {
        out_ << "could not write the title VOBs." << logerror;
        return false;
    }
    out_ << vtsdir_ << "/VTS_01_1.VOB copied." << loginfo;
    return true;
}

// The video manager's menu: scanned and its navigation packs rewritten.
bool Authoring::scanVideoManagerMenu()
{
    // This scanner reads a single file, so the rewrite below covers its whole list from pack 0.
    // The source is changed here, before writeVideoManager copies it.
    vmgScan_.reset(new VobScanner(params_->log, params_->progress, params_->step));
    vmgScan_->addChapters({0});
    int packs = 0;
    if (!scanFile(*vmgScan_, vobs_->vmgMenuVob, true, packs))
        return false;
    MenuHighlight highlight;
    setMenuTimes(highlight, vmgScan_->result());
    return rewrite(*vmgScan_, highlight, {0, int(vmgScan_->result().navPacks.size()), 0}, vobs_->vmgMenuVob);
}

// The menus, one page per file. Each gets the single chapter 0, so that
// its navigation packs name cell 1 as the menu's cell addresses do.
bool Authoring::scanMenus()
{
    mscan_.reset(new VobScanner(params_->log, params_->progress, params_->step));
    if (!vobs_->menuVobs.empty())
        out_ << "creating menu" << loginfo;
    int i = 0, start = 0;
    for (const std::string& name : vobs_->menuVobs) {
        out_ << "scanning menu " << i << " " << name << loginfo;
        mscan_->addChapters({0});
        int packs = 0;
        // Taken before the scan, which raises the count by this file's packs.
        const s32 firstPack = mscan_->result().packCount;
        if (!scanFile(*mscan_, name, i + 1 == int(vobs_->menuVobs.size()), packs))
            return false;
        const int n = int(mscan_->result().navPacks.size());
        // The list grows from file to file. Two menus with 500 and 300 packs, of which 3 and 2 are
        // navigation packs, give {0, 3, 0} and {3, 2, 500}.
        menuRanges_.push_back({start, n - start, firstPack});
        start = n;
        ++i;
    }
    return true;
}

// The titles, one per file, with their chapters (chapter 0 for a track
// without any, which the track then gets too).
bool Authoring::scanTitles()
{
    tscan_.reset(new VobScanner(params_->log, params_->progress, params_->step));
    auto track = params_->titleTracks.begin();
    // The chapters of all titles are handed over before the first file is scanned. A file without
    // a track of its own counts as one without chapters.
    for (size_t i = 0; i < vobs_->titleVobs.size(); ++i) {
        if (track != params_->titleTracks.end() && !track->chapters.empty())
            tscan_->addChapters(track->chapters);
        else
            tscan_->addChapters({0});
        if (track != params_->titleTracks.end())
            ++track;
    }
    if (!vobs_->titleVobs.empty())
        out_ << "creating movie" << loginfo;
    if (!openTitleParts())
        return false;
    const s64 limit = SplitWriter::kTitleVobLimit * kTitleParts;
    // Receives the packs as the scan reads them. The size is checked before writing, so a block
    // that would exceed the nine parts is refused whole; false makes the scan end with copyFailed.
    const VobScanner::PackSink copy = [this, limit](const u8* packs, int length) {
        SplitWriter& writer = *titleParts_;
        if (s64(writer.total()) + length > limit) {
            titlesTooLarge_ = true;
            return false;
        }
        return writer.write(packs, length) == length && writer.good();
    };
    int i = 0, start = 0;
    int firstAspect = -1;
    for (const std::string& name : vobs_->titleVobs) {
        // Compared after the scan to see whether this file closed a title.
        const size_t titlesBefore = tscan_->result().titles.size();
        int packs = 0;
        const s32 firstPack = tscan_->result().packCount;
        if (!scanFile(*tscan_, name, i + 1 == int(vobs_->titleVobs.size()), packs, copy))
            return false;
        const VobScan& scan = tscan_->result();
        if (!scan.sequences.empty()) {
            const int code = scan.fileAspects.back();
            if (talk_)
                out_ << "title " << i + 1 << " \"" << name << "\" has aspectratio " << code << ".\n" << logdebug;
            // The first known aspect is the reference; a different one only brings a warning.
            if (firstAspect < 0)
                firstAspect = code;
            else if (code != firstAspect)
                out_ << "the titles have different aspect ratio." << logwarning;
        }
        const int n = int(scan.navPacks.size());
        titleRanges_.push_back({start, n - start, firstPack});
        start = n;
        if (scan.titles.size() == titlesBefore) {
            // Each file must count as a title, or the titles after it would get wrong numbers. n
            // is at least 1 here, since scanFile refuses a file without navigation packs, so n - 1
            // is the last pack of this file.
            tscan_->addEmptyTitle(n - 1);
            out_ << "could not find sequence end code in title, setting number of titles to "
                 << tscan_->result().titles.size() << "." << logwarning;
        }
        ++i;
    }
    logNavPacks(params_->log, tscan_->result().navPacks);
    for (DvdTrack& t : params_->titleTracks)
        if (t.chapters.empty())
            t.chapters.push_back(0);
    return true;
}

// VIDEO_TS.IFO, VIDEO_TS.VOB, VIDEO_TS.BUP.
bool Authoring::writeVideoManager()
{
    // The image draws on all three scans and is kept in memory, so that the backup is byte for
    // byte the same as the IFO.
    const std::vector<u8> vmgi = buildVideoTsIfo();
    if (!writeIfo(vtsdir_ + "/VIDEO_TS.IFO", vmgi))
        return false;
    out_ << "wrote " << vtsdir_ << "/VIDEO_TS.IFO." << loginfo;
    FileWriter vob((vtsdir_ + "/VIDEO_TS.VOB").c_str(), true);
    const bool copied = copyWholePacks(
        vobs_->vmgMenuVob, kVmgCopyBlock, [&](const u8* data, int n) { return vob.write(data, n) == n; }, nullptr);
    vob.close();
    if (!copied) {
        out_ << "could not write \"" << vtsdir_ << "/VIDEO_TS.VOB\"." << logerror;
        return false;
    }
    out_ << vtsdir_ << "/VIDEO_TS.VOB copied." << loginfo;
    if (!writeIfo(vtsdir_ + "/VIDEO_TS.BUP", vmgi))
        return false;
    out_ << "wrote " << vtsdir_ << "/VIDEO_TS.BUP." << loginfo;
    return true;
}

// The menus with their highlights into VTS_01_0.VOB.
bool Authoring::writeTitleSetMenus()
{
    // Without menus no menu VOB is created, and that is no error.
    if (vobs_->menuVobs.empty())
        return true;
    // All menus go into this one file in scan order, which makes the pack numbers of the scan
    // valid as sectors in it.
    FileWriter vob((vtsdir_ + "/VTS_01_0.VOB").c_str(), true);
    auto track = params_->menuTracks.begin();
    size_t i = 0;
    for (const std::string& name : vobs_->menuVobs) {
        // A menu without a track keeps the default highlight, with no buttons filled in.
        MenuHighlight hl;
        if (track != params_->menuTracks.end()) {
            fillMenuHighlight(hl, *track);
            ++track;
        }
        // Must come before the copy, which takes the source as it is at that moment.
        if (!rewrite(*mscan_, hl, menuRanges_[i], name))
            return false;
        if (!copyWholePacks(
                name, kMenuCopyBlock, [&](const u8* data, int n) { return vob.write(data, n) == n; }, nullptr)) {
            out_ << "could not write \"" << vtsdir_ << "/VTS_01_0.VOB\"." << logerror;
            return false;
        }
        ++i;
    }
    return true;
}

int Authoring::run()
{
    // The chain ends at the first step that fails, and each step relies on the ones before it: the
    // folder for every path, the three scans for the video manager.
    if (!chooseFolder() || !scanVideoManagerMenu() || !scanMenus() || !scanTitles() || !writeVideoManager())
        return fail();
    // VTS_01_0.IFO before the menus and titles, its backup after them.
    const std::vector<u8> vtsi = buildVtsIfo();
    if (!writeIfo(vtsdir_ + "/VTS_01_0.IFO", vtsi))
        return fail();
    out_ << vtsdir_ << "/VTS_01_0.IFO copied." << loginfo;
    if (!writeTitleSetMenus() || !copyTitles())
        return fail();
    if (!writeIfo(vtsdir_ + "/VTS_01_0.BUP", vtsi))
        return fail();
    out_ << vtsdir_ << "/VTS_01_0.BUP copied." << loginfo;
    out_ << "finished." << loginfo;
    // A stop requested at the very end is still reported as one, although the files are written by
    // then.
    if (stopRequested(100, 100))
        return fail();
    return DVDCREATE_OK;
}

}  // namespace

// Gives the folder itself, without one trailing slash, unless it already holds a VIDEO_TS. Then
// numbers are appended until one is free: if "disc" and "disc1" are taken, the answer is "disc2".
// Nothing is created, and an existing folder without VIDEO_TS is accepted.
std::string dvdcreate_folderFor(std::string folder)
{
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (!fileOrFolderExists(folder + "/VIDEO_TS"))
        return folder;
    for (int n = 1;; ++n) {
        const std::string candidate = folder + std::to_string(n);
        if (!fileOrFolderExists(candidate + "/VIDEO_TS"))
            return candidate;
    }
}

// A null argument counts as a failure. The source files named in vobs must be writable, because
// their navigation packs are rewritten in place.
int dvdcreate(DvdAuthorParams* params, const DvdVobList* vobs)
{
    if (!params || !vobs)
        return DVDCREATE_FAILED;
    Authoring run(params, vobs);
    return run.run();
}
