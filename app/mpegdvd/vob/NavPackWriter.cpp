#include "NavPackWriter.h"

#include "FileWriter.h"
#include "IFileStream.h"
#include "IfoModel.h"
#include "PesViews.h"
#include "PrsViews.h"
#include "VobScanner.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qorv {

namespace {

// The rewritten part of a navigation pack: everything behind byte 38.
constexpr int kNavHead = 38;
constexpr int kNavBody = kPackSize - kNavHead;  // 2010
constexpr int kPciHeader = 0;                   // PES header, sub-stream id 0x00, PCI at 7
constexpr int kDsiHeader = 986;                 // PES header, sub-stream id 0x01, DSI at 993
constexpr unsigned kPciPacketLength = 980;
constexpr unsigned kDsiPacketLength = 1018;
constexpr u32 kSriNone = 0x3FFFFFFFu;
// The highlight information of the PCI: HL_GI, colours and buttons.
constexpr int kHliOffset = 0x60;
constexpr int kHliSize = 694;

unsigned bcd(int v)
{
    return unsigned((v / 10) % 10 * 16 + v % 10);
}

void writePrivateStream2Header(u8* p, unsigned length, u8 substream)
{
    pes::Header h(p);
    h.setStartCode();
    h.setStreamId(0xBF);
    h.setPacketLength(length);
    p[pes::Header::kSize] = substream;
}

// The search entries: entry index, distance in VOBUs (positive forward),
// bit 30.
struct SriTarget {
    int entry;
    int step;
    bool bit30;
};
constexpr SriTarget kSriTargets[] = {
    {0, 1, false},   {1, 122, true},  {2, 62, true},   {3, 31, true},   {4, 10, true},   {5, 7, false},
    {6, 7, false},   {7, 6, false},   {8, 6, false},   {9, 5, false},   {10, 5, false},  {11, 4, false},
    {12, 4, false},  {13, 3, false},  {14, 3, false},  {15, 2, false},  {16, 2, false},  {17, 1, false},
    {18, 1, false},  {19, 1, false},  {20, 1, false},  {21, -1, false}, {22, -1, false}, {23, -2, false},
    {24, -2, false}, {25, -3, false}, {26, -3, false}, {27, -4, false}, {28, -4, false}, {29, -5, false},
    {30, -5, false}, {31, -6, false}, {32, -6, false}, {33, -7, false}, {34, -7, false}, {35, -8, false},
    {36, -8, false}, {41, -1, false}};

}  // namespace

CellTime::CellTime(int pictures, double frameRate)
{
    int h = 0, m = 0, s = 0, f = 0;
    ifo::framesToTime(pictures, frameRate, h, m, s, f);
    hours = h;
    minutes = m;
    seconds = s;
    frames = f;
}

void CellTime::write(u8* p, int frameRateCode) const
{
    p[0] = u8(bcd(hours));
    p[1] = u8(bcd(minutes));
    p[2] = u8(bcd(seconds));
    p[3] = u8(((unsigned(frameRateCode) & 3u) << 6) | (bcd(frames) & 0x3Fu));
}

bool isRewritableNavPack(const u8* pack)
{
    const prs::PackHeader ph(pack);
    if (!ph.isSync() || ph.stuffingLength() != 0)
        return false;
    const prs::SystemHeader sh(pack + prs::PackHeader::kSize);
    if (!sh.isSync() || sh.headerLength() + 6 != kNavHead - prs::PackHeader::kSize)
        return false;
    return VobScanner::isNavPack(pack, kPackSize);
}

void writeHighlight(const MenuHighlight* highlight, ifo::Pci& pci)
{
    if (!highlight || !highlight->enabled)
        return;
    const MenuHighlight& hl = *highlight;
    const int count = std::max(0, std::min(hl.buttonCount, int(MenuHighlight::kMaxButtons)));
    u8* gi = pci.hlGiData();
    writeBits(gi + 1, 1, 0, 1);       // HLI_SS
    writeBE32(gi + 2, 0);             // HLI_S_PTM, set per pack
    writeBE32(gi + 6, 0xFFFFFFFFu);   // HLI_E_PTM
    writeBE32(gi + 10, 0xFFFFFFFFu);  // BTN_SL_E_PTM
    writeBits(gi + 14, 5, 4, unsigned(hl.buttonGroups));
    writeBits(gi + 17, 5, 0, unsigned(count));  // BTN_NS
    writeBits(gi + 18, 5, 0, unsigned(count));  // NSL_BTN_NS
    writeBits(gi + 20, 5, 0, 1);                // FOSL_BTNN

    for (int j = 0; j < 3; ++j) {
        for (int e = 0; e < 2; ++e) {
            const s32* c = hl.colors[j] + 8 * e;  // (colour, contrast) x 4
            u8* p = pci.buttonColorData(unsigned(j)) + 4 * e;
            p[0] = u8(((c[0] & 15) << 4) | (c[2] & 15));
            p[1] = u8(((c[4] & 15) << 4) | (c[6] & 15));
            p[2] = u8(((c[1] & 15) << 4) | (c[3] & 15));
            p[3] = u8(((c[5] & 15) << 4) | (c[7] & 15));
        }
    }

    for (int b = 0; b < count; ++b) {
        const s32* f = hl.buttons[b];
        u8* p = pci.buttonData(unsigned(b));
        const unsigned x0 = unsigned(f[BTN_X0]) & 0x3FF, x1 = unsigned(f[BTN_X1]) & 0x3FF;
        const unsigned y0 = unsigned(f[BTN_Y0]) & 0x3FF, y1 = unsigned(f[BTN_Y1]) & 0x3FF;
        p[0] = u8(((unsigned(f[BTN_COLOR_SET]) & 3) << 6) | (x0 >> 4));
        p[1] = u8(((x0 & 15) << 4) | (x1 >> 8));
        p[2] = u8(x1);
        p[3] = u8(((unsigned(f[BTN_AUTO_ACTION]) & 3) << 6) | (y0 >> 4));
        p[4] = u8(((y0 & 15) << 4) | (y1 >> 8));
        p[5] = u8(y1);
        p[6] = u8(f[BTN_UP] & 0x3F);
        p[7] = u8(f[BTN_DOWN] & 0x3F);
        p[8] = u8(f[BTN_LEFT] & 0x3F);
        p[9] = u8(f[BTN_RIGHT] & 0x3F);
        u8* cmd = p + 10;
        if (f[BTN_TITLE] >= 1) {
            const u8 jump[4] = {0x30, 0x05, 0x00, 0x01};
            std::memcpy(cmd, jump, 4);
            writeBE16(cmd + 4, unsigned(f[BTN_TITLE]));
            cmd[6] = cmd[7] = 0;
        } else if (f[BTN_PROGRAM] >= 1) {
            const u8 link[6] = {0x20, 0x06, 0x00, 0x00, 0x00, 0x00};
            std::memcpy(cmd, link, 6);
            writeBE16(cmd + 6, unsigned(f[BTN_PROGRAM]));
        }
    }
}

namespace {

// Checks every target before anything is written: it must lie inside the
// file and hold a navigation pack of the layout rewritten here. Returns the
// index of the first pack that fails (end when none does), or -1 when the
// file cannot be opened. With keep, the highlight of every pack checked is
// appended to oldHli.
int checkTargets(const std::vector<NavPack>& list, int first, int end, s32 origin, const std::string& vobPath,
                 bool keep, std::vector<u8>& oldHli, LogCallback& out, bool talk)
{
    IFileStream in(vobPath.c_str());
    if (!in.isOpen()) {
        if (talk)
            out << "could not open " << vobPath << "." << logerror;
        return -1;
    }
    const s64 size = in.size();
    u8 pack[kPackSize];
    for (int i = first; i < end; ++i) {
        const s64 at = s64(list[size_t(i)].lbn - origin) * kPackSize;
        bool ok = at >= 0 && at + kPackSize <= size && in.seek(at) == 0;
        int have = 0;
        while (ok && have < kPackSize) {
            const int n = in.read(pack + have, kPackSize - have);
            if (n <= 0)
                break;
            have += n;
        }
        ok = ok && have == kPackSize;
        if (!ok || !isRewritableNavPack(pack)) {
            if (talk)
                out << vobPath << ": " << (ok ? "no navigation pack" : "end of file") << " at pack "
                    << list[size_t(i)].lbn << ", navigation pack " << i << " not written." << logerror;
            return i;
        }
        if (keep) {
            ifo::Pci oldPci;
            ifo::Dsi oldDsi;
            bindNavPack(pack, oldPci, oldDsi);
            oldHli.insert(oldHli.end(), oldPci.data() + kHliOffset, oldPci.data() + kHliOffset + kHliSize);
        }
    }
    return end;
}

// The PCI and DSI packets written into every pack, with the views over
// them and the highlight every pack starts from.
struct NavBody {
    u8 buffer[kNavBody] = {};
    ifo::Pci pci{buffer + kPciHeader + pes::Header::kSize + 1};
    ifo::Dsi dsi{buffer + kDsiHeader + pes::Header::kSize + 1};
    u8 baseHli[kHliSize] = {};

    NavBody(const NavBody&) = delete;
    NavBody& operator=(const NavBody&) = delete;
    explicit NavBody(const MenuHighlight* highlight)
    {
        writePrivateStream2Header(buffer + kPciHeader, kPciPacketLength, 0x00);
        writePrivateStream2Header(buffer + kDsiHeader, kDsiPacketLength, 0x01);
        writeHighlight(highlight, pci);
        std::memcpy(baseHli, pci.hlGiData(), kHliSize);
    }
};

// The title whose range of navigation packs holds pack i (the last one
// beyond them).
const TitleScan& titleOf(const std::vector<TitleScan>& titles, int i)
{
    size_t t = 0;
    while (t + 1 < titles.size() && i >= titles[t].navPackCount)
        ++t;
    return titles[t];
}

// The navigation packs of a pack's cell, [first, end), and the pictures of
// the file before the cell; all 0 for a pack outside the cells.
struct CellRange {
    int first = 0, end = 0, pictures = 0;
};

CellRange cellOf(const VobScan& scan, const NavPack& n, int lastPack)
{
    CellRange r;
    if (n.vobid < 1 || size_t(n.vobid - 1) >= scan.cells.size())
        return r;
    const std::vector<CellScan>& cells = scan.cells[size_t(n.vobid - 1)];
    if (n.cellid < 1 || size_t(n.cellid - 1) >= cells.size())
        return r;
    const size_t c = size_t(n.cellid - 1);
    r.first = cells[c].firstNavPack;
    if (r.first >= 0 && size_t(r.first) < scan.navPacks.size())
        r.pictures = scan.navPacks[size_t(r.first)].piccnt;
    // A following cell that never started (its chapter lay beyond the
    // file's pictures) does not end this one.
    r.end = lastPack;
    if (c + 1 < cells.size() && cells[c + 1].started)
        r.end = cells[c + 1].firstNavPack;
    return r;
}

// The pack's addresses, numbers and times: VOB and VOBU presentation
// times, the cell elapsed time and the reference picture ends.
void setTimesAndAddresses(ifo::Pci pci, ifo::Dsi dsi, const NavPack& n, const TitleScan& title, int cellPictures)
{
    dsi.setNvPckScr(n.scrbase);
    dsi.setNvPckLbn(u32(n.lbn));
    dsi.setVobIdn(unsigned(n.vobid));
    dsi.setCellIdn(unsigned(n.cellid));
    s32 vobStart = title.videostartptm;
    if (title.audioStartPtm != 0 && title.audioStartPtm < vobStart)
        vobStart = title.audioStartPtm;
    dsi.setVobVideoStartPtm(u32(vobStart));
    dsi.setVobVideoEndPtm(u32(std::max(title.videoendptm, title.audioEndPtm)));

    const CellTime elapsed(n.piccnt - cellPictures, n.fps);
    elapsed.write(dsi.cellElapsed(), n.elmtype);
    elapsed.write(pci.cellElapsed(), n.elmtype);

    pci.setNvPckLbn(u32(n.lbn));
    pci.setVobuUopCtl(0);
    pci.setVobuStartPtm(u32(n.startptm));
    pci.setVobuSeEndPtm(u32(n.endsequenceptm));
    // The VOBU ends where the next one starts (the title's last where the
    // title does), whatever its length: a player that is handed an end
    // past the next start presents the same time twice.
    pci.setVobuEndPtm(u32(n.endptm != 0 ? n.endptm : n.endsequenceptm));
    dsi.setFirstRefEa(u32(n.firstref));
    dsi.setSecondRefEa(u32(n.secondref));
    dsi.setThirdRefEa(u32(n.thirdref));
    dsi.setVobuEa(u32(n.vobuEnd));
}

// The VOBU search pointers of pack i to the packs of its cell around it.
void setSearchPointers(ifo::Dsi dsi, const std::vector<NavPack>& list, int i, const CellRange& cell)
{
    for (unsigned k = 0; k < ifo::Dsi::kVobuSriEntries; ++k)
        dsi.setVobuSri(k, kSriNone);
    dsi.setVobuSri(0, 0x80000000u | kSriNone);
    dsi.setVobuSri(41, 0x80000000u | kSriNone);
    for (const SriTarget& s : kSriTargets) {
        const int target = i + s.step;
        const bool inside = s.step > 0 ? target < cell.end : target >= cell.first;
        if (!inside || target < 0 || size_t(target) >= list.size())
            continue;
        const s32 a = list[size_t(target)].lbn, b = list[size_t(i)].lbn;
        const u32 distance = u32(s.step > 0 ? a - b : b - a) & kSriNone;
        dsi.setVobuSri(unsigned(s.entry), 0x80000000u | (s.bit30 ? 0x40000000u : 0u) | distance);
    }
}

void setSyncs(ifo::Dsi dsi, const NavPack& n)
{
    for (unsigned a = 0; a < 8; ++a)
        dsi.setAudioSync(a, (n.audioSyncFlag[a] ? 0x8000u : 0u) | (unsigned(n.audioSync[a]) & 0x7FFFu));
    for (unsigned s = 0; s < 32; ++s)
        dsi.setSubpictureSync(s,
                              (n.subpictureSyncFlag[s] ? 0x80000000u : 0u) | (u32(n.subpictureSync[s]) & 0x7FFFFFFFu));
}

}  // namespace

int writeNavPacks(const VobScan* scan, const MenuHighlight* highlight, int first, int count, std::string vobPath,
                  DvdLogFn log, s32 fileFirstPack)
{
    return writeNavPacks(scan, highlight, first, count, std::move(vobPath), log, fileFirstPack, NavBodyMirror());
}

int writeNavPacks(const VobScan* scan, const MenuHighlight* highlight, int first, int count, std::string vobPath,
                  DvdLogFn log, s32 fileFirstPack, const NavBodyMirror& mirror)
{
    if (!scan || scan->navPacks.empty() || scan->titles.empty())
        return 0;
    const std::vector<NavPack>& list = scan->navPacks;
    const int end = std::min(first + std::max(count, 0), int(list.size()));
    if (first < 0 || first >= end)
        return 0;
    LogCallback out(log);
    const bool talk = log != nullptr;
    const auto failure = [](int i) { return i == 0 ? -1 : i; };
    const s32 origin = fileFirstPack >= 0 ? fileFirstPack : list[size_t(first)].lbn;

    const bool keep = highlight && highlight->keepExisting;
    std::vector<u8> oldHli;  // per pack when kept
    const int writable = checkTargets(list, first, end, origin, vobPath, keep, oldHli, out, talk);
    if (writable < 0)
        return failure(first);

    NavBody body(highlight);
    FileWriter file(vobPath.c_str(), false);
    if (!file.isOpen())
        return failure(first);
    for (int i = first; i < writable; ++i) {
        const NavPack& n = list[size_t(i)];
        const s64 bodyAt = s64(n.lbn - origin) * kPackSize + kNavHead;
        file.seek(bodyAt);
        const CellRange cell = cellOf(*scan, n, end);
        setTimesAndAddresses(body.pci, body.dsi, n, titleOf(scan->titles, i), cell.pictures);

        bool hasHighlight = highlight && highlight->enabled;
        if (keep) {
            const u8* old = oldHli.data() + size_t(i - first) * kHliSize;
            const bool oldOn = (old[1] & 3u) != 0;
            std::memcpy(body.pci.hlGiData(), oldOn ? old : body.baseHli, kHliSize);
            hasHighlight = oldOn || highlight->enabled;
        }
        if (hasHighlight)
            writeBE32(body.pci.hlGiData() + 2, u32(n.startptm));

        setSearchPointers(body.dsi, list, i, cell);
        setSyncs(body.dsi, n);

        if (file.write(body.buffer, kNavBody) != kNavBody || (mirror && !mirror(bodyAt, body.buffer, kNavBody))) {
            if (talk)
                out << "could not write " << vobPath << "." << logerror;
            file.close();
            return failure(i);
        }
    }
    file.close();
    return writable == end ? 0 : failure(writable);
}

}  // namespace qorv
