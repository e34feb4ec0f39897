/*
 * Copies one program chain of a title set into separate DVD folders, part1, part2 and so on, and
 * keeps a backup of the title VOB data around it. quickcopydvd wraps the callbacks, then
 * quickcopySplit checks the numbers, has splitCells divide the chain between cells and hands the
 * plan to quickcopyParts, which runs copyParts and removes the output if that fails or is stopped.
 * For each part makePartVtsInfo must run before the VOB copy, because it sets partStart_ and
 * partEnd_, the source sectors that the copy reads. The parts share one stream, vobs_, whose
 * position after the last part marks where the closing backup begins.
 */
#include "DvdQuickCopy.h"

#include "ByteCursor.h"
#include "FileUtil.h"
#include "FileWriter.h"
#include "IfoGeneration.h"
#include "IfoPrint.h"
#include "IfoViews.h"
#include "IfoWriter.h"
#include "NavViews.h"
#include "SplitWriter.h"
#include "VobScanner.h"

#include <cstdio>
#include <cstring>

namespace qorv {

namespace {

constexpr int kSector = 2048;
// Upper bound in bytes for one generated IFO image; copyParts gives up with an error when an image
// needs more.
constexpr int kImageBufferSize = 1000000;

std::string TwoDigits(int n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace

// Renumbers a navigation pack in place through views bound to the sector: its own sector number,
// which stands in both PCI and DSI, and the VOB ID in the DSI. Returns 0 when patched, and 1 with
// the sector unchanged when it is null or not a navigation pack.
int patchNavPack(u8* sector, int lbn, int vobId)
{
    if (!sector || !VobScanner::isNavPack(sector, kSector))
        return 1;
    ifo::Pci pci;
    ifo::Dsi dsi;
    if (!bindNavPack(sector, pci, dsi) || !dsi.isBound())
        return 1;
    pci.setNvPckLbn(u32(lbn));
    dsi.setNvPckLbn(u32(lbn));
    dsi.setVobIdn(unsigned(vobId));
    return 0;
}

// Both callbacks are kept as pointers and must outlive the object. The copy buffer is allocated
// once and shared by copyRange and copyParts.
DvdQuickCopy::DvdQuickCopy(dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress)
    : DvdTitleReader(nullptr), copyBuffer_(size_t(kCopyBufferSize)), log_(log), progress_(progress)
{}

DvdQuickCopy::~DvdQuickCopy() = default;

void DvdQuickCopy::error(const std::string& text)
{
    std::stringstream ss;
    // The line holds the address of ss and the text is added only afterwards, so ss has to be
    // declared first: it is then destroyed after the line.
    dvdcl::LogLine line(dvdcl::error, log_, &ss);
    ss << text;
}

// Groups neighbouring cells greedily into parts of at most limit sectors, as pairs of first and
// last cell counted from 1. Cells of 400, 500 and 300 sectors with a limit of 1000 give (1,2) and
// (3,3), as 900 + 300 would exceed it. Cells are not cut, so one larger than the limit becomes a
// part of its own. The chain must have cells, or the result is the empty range (1,0).
DvdQuickCopy::PartList DvdQuickCopy::splitCells(const ifo::PgcInfo& pgc, s64 limit)
{
    PartList parts;
    s64 sum = 0;
    int first = 1;
    const int n = int(pgc.cells.size());
    for (int i = 0; i < n; ++i) {
        const ifo::CellPlaybackInfo& c = pgc.cells[size_t(i)];
        const s64 size = s64(c.endclvobu) - s64(c.startcfvobu) + 1;
        if (sum + size > limit) {
            // i counts from 0, so here it is also the number of the previous cell. The test avoids
            // an empty part when the very first cell is already over the limit.
            if (first <= i)
                parts.emplace_back(first, i);
            first = i + 1;
            sum = size;
        } else {
            sum += size;
        }
    }
    parts.emplace_back(first, n);
    return parts;
}

// Returns 1 when all parts were copied and 0 otherwise, whether the numbers were out of range, the
// chain was empty, or the copy failed or was stopped. Title sets and chains count from 1.
int DvdQuickCopy::quickcopySplit(const std::string& dstDir, int vts, int pgc, s64 maxPartSize)
{
    makeDir(dstDir);
    // Bytes become whole sectors, rounded down: 1000000000 bytes allow 488281 sectors.
    const s64 limit = maxPartSize / kSector;
    if (vts <= 0 || vts > int(vts_.size()) || !vts_[size_t(vts - 1)])
        return 0;
    const ifo::VtsInfo& info = *vts_[size_t(vts - 1)];
    if (pgc <= 0 || pgc > int(info.pgcs.size()))
        return 0;
    const ifo::PgcInfo chain = info.pgcs[size_t(pgc - 1)];
    if (chain.cells.empty()) {
        // Nothing of the title VOBs belongs to such a chain.
        std::stringstream ss;
        dvdcl::LogLine line(dvdcl::warning, log_, &ss);
        ss << "pgc " << pgc << " of title set " << vts << " has no cells: nothing to copy.";
        return 0;
    }
    return quickcopyParts(dstDir, vts, pgc, splitCells(chain, limit)) == 0 ? 1 : 0;
}

ifo::VmgInfo DvdQuickCopy::makePartVmgInfo(const ifo::VtsInfo& part) const
{
    // One title set without a menu, played from the start; the disc's own
    // region mask.
    ifo::VmgInfo vmg(0x10, vmg_ ? vmg_->region : 0, 1, 1, 1, 1, 0);
    if (vmg_)
        vmg.providerid = vmg_->providerid;
    vmg.menuattr = part.menuattr;
    vmg.vtsattrs.push_back(ifo::VtsAttrInfo{part.menuattr, part.titleattr});
    vmg.firstplaypgc.hascmdt = 1;
    vmg.firstplaypgc.precommands = {ifo::navcmd::setRegister(6, 0), ifo::navcmd::jumpTitle(1)};
    // makePartVtsInfo makes one chapter per cell, so a part of three cells announces three
    // chapters.
    const int chapters = part.ptts.empty() ? 0 : int(part.ptts[0].size());
    vmg.titles.push_back(ifo::TitleInfo(0x14, 1, chapters, 0, 1, 1, 0));
    return vmg;
}

// Reduces a title set to the cells first to last of one chain, as title 1 with chain 1, and moves
// its sector numbers so that the part starts at 0. As a side effect it stores the part's first and
// last source sector in partStart_ and partEnd_.
ifo::VtsInfo DvdQuickCopy::makePartVtsInfo(ifo::VtsInfo source, int pgc, int first, int last)
{
    ifo::VtsInfo r = std::move(source);
    r.menuattr.audio.clear();
    r.menuattr.subpictures.clear();
    if (pgc <= int(r.pgcs.size()) && pgc >= 1) {
        ifo::PgcInfo p = r.pgcs[size_t(pgc - 1)];
        // The part keeps one chain and no menu, so commands that lead to other chains or menus
        // would have no target.
        p.precommands.clear();
        p.postcommands.clear();
        p.cellcommands.clear();
        p.hascmdt = 0;
        partStart_ = partEnd_ = 0;
        if (!p.cells.empty() && first >= 1 && first <= last && last <= int(p.cells.size())) {
            partStart_ = int(p.cells[size_t(first - 1)].startcfvobu);
            partEnd_ = int(p.cells[size_t(last - 1)].endclvobu);
            std::vector<ifo::CellPlaybackInfo> kept(p.cells.begin() + (first - 1), p.cells.begin() + last);
            const u32 base = u32(partStart_);
            int frames = 0;
            for (ifo::CellPlaybackInfo& c : kept) {
                // With a base of 5000, a cell from 5000 to 7999 becomes 0 to 2999. Values below
                // the base, such as a 0, stay as they are, since the unsigned subtraction would
                // wrap around.
                for (u32* s : {&c.startcfvobu, &c.endcfilvu, &c.startclvobu, &c.endclvobu})
                    if (*s >= base)
                        *s -= base;
                frames += c.numframes;
            }
            p.cells = std::move(kept);
            const int n = last - first + 1;
            p.numprograms = n;
            p.numcells = n;
            p.numframes = frames;
            p.programmap.clear();
            p.cellpositions.clear();
            // Each cell becomes a program of its own, which lets the chapters below address it by
            // program number. The 1 in the positions is the VOB ID that copyParts writes into the
            // navigation packs.
            for (int k = 1; k <= n; ++k) {
                p.programmap.push_back(unsigned(k));
                p.cellpositions.emplace_back(1, k);
            }
        }
        r.ptts.assign(1, {});
        for (int k = 1; k <= int(p.cells.size()); ++k)
            r.ptts[0].emplace_back(1, k);
        // Keeps the VOBU starts inside the part, both ends included, relative to its start. For a
        // part from 5000 to 7999, 5400 becomes 400 and 8000 is dropped. copyParts finds the
        // navigation packs by this list.
        std::vector<u32> vobus;
        for (u32 e : r.vobus)
            if (s64(e) >= partStart_ && s64(e) <= partEnd_)
                vobus.push_back(e - u32(partStart_));
        r.vobus = std::move(vobus);
        r.celladdresses.clear();
        for (int k = 1; k <= int(p.cells.size()); ++k)
            r.celladdresses.emplace_back(1, k, p.cells[size_t(k - 1)].startcfvobu, p.cells[size_t(k - 1)].endclvobu);
        r.pgcs.assign(1, p);
    }
    r.menuvobus.clear();
    return r;
}

// Copies the bytes from from up to but not including to; a negative to means up to the end of the
// stream. It moves the shared position of vobs_, so a caller must seek again before it goes on
// reading. Reaching the end early is not an error.
bool DvdQuickCopy::copyRange(const std::string& file, s64 from, s64 to)
{
    FileWriter out(file.c_str(), true);
    if (!out.isOpen()) {
        error("could not create \"" + file + "\".");
        return false;
    }
    vobs_->seek(from);
    while (!vobs_->eof() && (to < 0 || vobs_->tell() < to)) {
        s64 want = kCopyBufferSize;
        if (to >= 0 && to - vobs_->tell() < want)
            want = to - vobs_->tell();
        const int got = vobs_->read(copyBuffer_.data(), int(want));
        if (got <= 0)
            break;
        if (out.write(copyBuffer_.data(), got) != got || !out.good()) {
            error("could not write \"" + file + "\".");
            return false;
        }
    }
    out.close();
    return true;
}

std::string DvdQuickCopy::shortVob() const
{
    // The last file holding data before the position: the one that ended.
    std::string name;
    // With files starting at 0, 1000 and 2000 and the position at 2000, the second is named, as
    // the comparison is strict. At position 0 the empty name lets the first file through.
    for (const MultiFileStream::Member& m : vobs_->members())
        if (m.start < vobs_->tell() || name.empty())
            name = m.name;
    return name;
}

// Undoes what copyParts creates for parts 1 to count, including parts it never reached. The names
// must match those copyParts writes; files go before the folders that hold them.
void DvdQuickCopy::removeParts(const std::string& dstDir, int count)
{
    const char* const files[] = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"};
    for (int k = 1; k <= count; ++k) {
        const std::string partDir = dstDir + "/part" + std::to_string(k), videoTs = partDir + "/VIDEO_TS";
        for (const char* f : files)
            removeFile(videoTs + "/" + f);
        for (int v = 1; v <= 9; ++v)
            removeFile(videoTs + "/VTS_01_" + char('0' + v) + ".VOB");
        removeDir(videoTs);
        removeDir(partDir);
    }
}

// Passes on the result of copyParts after the cleanup: 0 for success, -1 when stopped, -2 on an
// error.
int DvdQuickCopy::quickcopyParts(const std::string& dstDir, int vts, int pgc, const PartList& parts)
{
    const int result = copyParts(dstDir, vts, pgc, parts);
    // A failed or stopped copy leaves no part that looks whole, and none of
    // the backup of this title set it began.
    if (result != 0) {
        removeParts(dstDir, int(parts.size()));
        const std::string backupDir = dstDir + "/backup", nn = TwoDigits(vts);
        for (const std::string& name : {"vts" + nn + "bgn.vob", "nav" + nn + ".vob", "vts" + nn + "end.vob"})
            removeFile(backupDir + "/" + name);
        removeDir(backupDir);
    }
    return result;
}

// Writes the parts in order. Expects a valid vts and leaves the cleanup after -1 or -2 to
// quickcopyParts.
int DvdQuickCopy::copyParts(const std::string& dstDir, int vts, int pgc, const PartList& parts)
{
    std::vector<u8> image(static_cast<size_t>(kImageBufferSize));
    const std::string backupDir = dstDir + "/backup";
    const std::string nn = TwoDigits(vts);
    // Opened with the first part and kept open, so the navigation packs of all parts follow one
    // another in one file.
    std::unique_ptr<FileWriter> nav;
    const ifo::VtsInfo& source = *vts_[size_t(vts - 1)];
    for (size_t i = 0; i < parts.size(); ++i) {
        const int k = int(i + 1);
        {
            std::stringstream ss;
            dvdcl::LogLine line(dvdcl::debug, log_, &ss);
            if (line.isEnabled()) {
                const std::string stars(45, '*');
                ss << stars << "\n";
                ifo::printVmgInfo(ss, vmg_.get());
                ss << "\n\n" << stars << "\n";
                ifo::printVtsInfo(ss, &source);
                ss << "\n\n" << stars << "\n";
            }
        }
        const ifo::VtsInfo part = makePartVtsInfo(source, pgc, parts[i].first, parts[i].second);
        // The buffer is reused, so remains of the previous part's image have to go.
        std::fill(image.begin(), image.end(), 0);
        ByteCursor cursor(image.data());
        ifo::writeVtsi(cursor, part, u32(image.size()));
        const s64 used = cursor.pos() - image.data();
        if (used <= 0 || used > s64(image.size())) {
            error("the information of part " + std::to_string(k) + " does not fit its buffer.");
            return -2;
        }
        // Rounds up to whole sectors: 4097 bytes take 3.
        const int sectors = int((used + kSector - 1) / kSector);
        // The view writes straight into image. Without a menu VOB the titles follow the IFO
        // directly: with 3 IFO sectors, the IFO ends at sector 2 and the titles start at 3. A 0
        // marks a table or VOB set as absent.
        ifo::VtsiMat mat(image.data());
        mat.setMenuVobStart(0);
        mat.setTitleVobStart(u32(sectors));
        mat.setVtsiLastSector(u32(sectors - 1));
        mat.setPgciUtSector(0);
        mat.setTmaptiSector(0);
        // The video manager of this part's title set: its one title with the
        // part's chapters, format and streams.
        std::vector<u8> vmgImage(static_cast<size_t>(kImageBufferSize), 0);
        {
            ByteCursor vmgCursor(vmgImage.data());
            ifo::writeVmgi(vmgCursor, makePartVmgInfo(part), u32(vmgImage.size()));
            const s64 vmgUsed = vmgCursor.pos() - vmgImage.data();
            if (vmgUsed <= 0 || vmgUsed > s64(vmgImage.size())) {
                error("the video manager of part " + std::to_string(k) + " does not fit its buffer.");
                return -2;
            }
            vmgImage.resize(size_t(vmgUsed));
        }
        const std::string partDir = dstDir + "/part" + std::to_string(k);
        const std::string videoTs = partDir + "/VIDEO_TS";
        makeDir(dstDir);
        makeDir(partDir);
        makeDir(videoTs);
        const int ifoBytes = sectors * kSector;
        auto writeWhole = [&](const std::string& name, const void* data, int size) {
            if (writeFile(videoTs + "/" + name, data, size) != size) {
                error("could not write \"" + videoTs + "/" + name + "\".");
                return false;
            }
            return true;
        };
        // The last sector of the title set is not known yet; VTS_01_0.IFO and its BUP are written
        // again once the VOBs are complete.
        if (!writeWhole("VIDEO_TS.IFO", vmgImage.data(), int(vmgImage.size())) ||
            !writeWhole("VIDEO_TS.BUP", vmgImage.data(), int(vmgImage.size())) ||
            !writeWhole("VTS_01_0.IFO", image.data(), ifoBytes) || !writeWhole("VTS_01_0.BUP", image.data(), ifoBytes))
            return -2;
        std::vector<std::string> names;
        for (int v = 1; v <= 9; ++v)
            names.push_back(videoTs + "/VTS_01_" + char('0' + v) + ".VOB");
        SplitWriter vobs(names, SplitWriter::kTitleVobLimit, true);
        makeDir(backupDir);
        // Only the first part has title data before it that belongs to no part. With partStart_ at
        // 5000 this saves the first 10240000 bytes.
        if (i == 0 && partStart_ > 0 && !copyRange(backupDir + "/vts" + nn + "bgn.vob", 0, s64(partStart_) * kSector))
            return -2;
        if (!nav) {
            const std::string navName = backupDir + "/nav" + nn + ".vob";
            nav = std::make_unique<FileWriter>(navName.c_str(), true);
            if (!nav->isOpen()) {
                error("could not create \"" + navName + "\".");
                return -2;
            }
        }
        // Needed because the backup above may have moved the stream.
        vobs_->seek(s64(partStart_) * kSector);
        s64 remaining = (s64(partEnd_) - partStart_ + 1) * kSector;
        size_t j = 0;
        // Sectors of this part handled before the current buffer, on the same scale as map. As it
        // grows by whole sectors, kCopyBufferSize has to be a multiple of kSector.
        s64 written = 0;
        const std::vector<u32>& map = part.vobus;
        while (remaining > 0 && !vobs_->eof()) {
            const int want = int(remaining < kCopyBufferSize ? remaining : kCopyBufferSize);
            const int got = vobs_->read(copyBuffer_.data(), want);
            if (got <= 0)
                break;
            const s64 count = got / kSector;
            // Handles each VOBU that starts in this buffer; j carries on into the next one. With
            // 512 sectors already written, a VOBU at 600 lies at sector 88 of the buffer, byte
            // 180224.
            while (count > 0 && j < map.size() && s64(map[j]) - written >= 0 && s64(map[j]) - written < count) {
                if (progress_ && (*progress_)(int(j), int(map.size())) != 0)
                    return -1;
                const s64 at = s64(map[j]) - written;
                {
                    std::stringstream ss;
                    dvdcl::LogLine line(dvdcl::debug, log_, &ss);
                    if (line.isEnabled())
                        ss << "nv " << (at + written) << " found.\n";
                }
                u8* sector = copyBuffer_.data() + at * kSector;
                // The pack is saved before patchNavPack changes it in the same buffer; the other
                // way round the backup would lose the source numbers.
                if (nav->write(sector, kSector) != kSector || !nav->good()) {
                    error("could not write the navigation backup.");
                    return -2;
                }
                patchNavPack(sector, int(at + written), 1);
                ++j;
            }
            if (vobs.write(copyBuffer_.data(), got) != got || !vobs.good()) {
                error("could not write the VOB data of part " + std::to_string(k) + ".");
                return -2;
            }
            remaining -= got;
            written += got / kSector;
        }
        // good() is asked again after closing so that an error while finishing the last file also
        // counts.
        vobs.close();
        if (!vobs.good()) {
            error("could not write the VOB data of part " + std::to_string(k) + ".");
            return -2;
        }
        if (remaining > 0) {
            // The title VOBs hold fewer sectors than the IFO describes: a
            // part without all of its cells would not play.
            error("the title VOB \"" + shortVob() + "\" ends at sector " + std::to_string(vobs_->tell() / kSector) +
                  ", before sector " + std::to_string(partEnd_ + 1) + " that part " + std::to_string(k) +
                  " needs: nothing is copied.");
            return -2;
        }
        // The title set spans IFO, VOBs and BUP, and the BUP is as long as the IFO. With 3 IFO
        // sectors and 1000 VOB sectors that is 1006 in all, so the last one is 1005.
        mat.setLastSector(u32(2 * sectors + written - 1));
        if (!writeWhole("VTS_01_0.IFO", image.data(), ifoBytes) || !writeWhole("VTS_01_0.BUP", image.data(), ifoBytes))
            return -2;
    }
    if (nav)
        nav->close();
    // The stream stands just behind the last part, so the rest of the title VOBs is saved from
    // there; at the end of the stream no file is made.
    if (!vobs_->eof() && !copyRange(backupDir + "/vts" + nn + "end.vob", vobs_->tell(), -1))
        return -2;
    return 0;
}

}  // namespace qorv

// load and openVobs come first because quickcopySplit works on the title sets and the VOB stream
// they set up. A null folder returns 0, like a failed copy.
int quickcopydvdImpl(const char* srcDir, const char* dstDir, int vts, int pgc, qorv::s64 maxPartSize,
                     dvdcl::LogCBCallback* log, dvdcl::ProgressCBCallback* progress)
{
    if (!srcDir || !dstDir)
        return 0;
    qorv::DvdQuickCopy copy(log, progress);
    copy.load(srcDir);
    copy.openVobs(vts, 1);
    return copy.quickcopySplit(dstDir, vts, pgc, maxPartSize);
}

// The wrappers live on this stack frame, which is enough because the copy finishes before the
// return. The step function is accepted but not called.
int quickcopydvd(const char* srcDir, const char* dstDir, int vts, int pgc, qorv::s64 maxPartSize, DvdLogFn log,
                 DvdProgressFn progress, DvdStepFn)
{
    dvdcl::LogCBCallback logWrapper(log);
    dvdcl::ProgressCBCallback progressWrapper(progress);
    return quickcopydvdImpl(srcDir, dstDir, vts, pgc, maxPartSize, &logWrapper, &progressWrapper);
}
