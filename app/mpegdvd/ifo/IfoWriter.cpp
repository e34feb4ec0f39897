#include "IfoWriter.h"

#include <algorithm>
#include <cstring>

namespace qorv {
namespace ifo {

namespace {

// The output image: every write is checked against the capacity; one that
// does not fit is dropped and marks the image as overflowed.
class ImageOut {
public:
    ImageOut(u8* base, u32 capacity) : base_(base), capacity_(capacity) {}

    bool overflowed() const { return overflow_; }
    // The end of the furthest byte written (or that would have been).
    u64 extent() const { return extent_; }

    void u8at(u64 off, unsigned v)
    {
        if (u8* p = room(off, 1))
            p[0] = u8(v);
    }
    void be16(u64 off, unsigned v)
    {
        if (u8* p = room(off, 2))
            writeBE16(p, v);
    }
    void be32(u64 off, u32 v)
    {
        if (u8* p = room(off, 4))
            writeBE32(p, v);
    }
    void bytes(u64 off, const void* data, u32 n)
    {
        if (u8* p = room(off, n))
            std::memcpy(p, data, n);
    }

private:
    u8* room(u64 off, u32 n)
    {
        extent_ = std::max(extent_, off + n);
        if (off > capacity_ || n > capacity_ - off) {
            overflow_ = true;
            return nullptr;
        }
        return base_ + off;
    }

    u8* base_;
    u32 capacity_;
    bool overflow_ = false;
    u64 extent_ = 0;
};

u64 nextSector(u64 off) { return (off + kSectorSize - 1) / kSectorSize * kSectorSize; }
u32 sectorOf(u64 off) { return u32(off / kSectorSize); }

unsigned bcd(int v)
{
    const unsigned u = unsigned(std::max(0, std::min(v, 99)));
    return ((u / 10) << 4) | (u % 10);
}

// Playback time from a frame count: BCD hours, minutes, seconds, then the
// frame-rate code (0x40 up to 25 frames per second, else 0xC0) with the
// BCD frames.
void writeTime(ImageOut& out, u64 off, int frames, int rate)
{
    int h, m, s, f;
    framesToTime(frames, rate, h, m, s, f);
    out.u8at(off, bcd(h));
    out.u8at(off + 1, bcd(m));
    out.u8at(off + 2, bcd(s));
    out.u8at(off + 3, (rate <= 25 ? 0x40u : 0xC0u) | (bcd(f) & 0x3F));
}

void writeAttrSet(ImageOut& out, u64 off, const AttrSetInfo& a)
{
    out.u8at(off, ((a.videocompressionmode & 3) << 6) | ((a.tvsystem & 3) << 4) | ((a.aspectRation & 3) << 2) |
                      (a.displaymode & 3));
    out.u8at(off + 1, ((a.resolution & 3) << 2) | (a.videoflags & ~0x0C & 0xFF));
    const std::size_t na = std::min<std::size_t>(a.audio.size(), AttrSet::kMaxAudio);
    out.be16(off + 2, unsigned(na));
    for (std::size_t i = 0; i < na; ++i) {
        const AudioAttrInfo& r = a.audio[i];
        const u64 e = off + 4 + 8 * i;
        out.u8at(e, ((r.codingmode & 7) << 5) | ((r.type & 3) << 2));
        out.u8at(e + 1, ((r.quant & 3) << 6) | ((r.freq & 3) << 4) | ((std::max(r.channels, 1) - 1) & 7));
        out.bytes(e + 2, r.language, 2);
        out.u8at(e + 5, unsigned(r.code));
    }
    const std::size_t ns = std::min<std::size_t>(a.subpictures.size(), AttrSet::kMaxSubpictures);
    out.be16(off + 0x54, unsigned(ns));
    for (std::size_t i = 0; i < ns; ++i) {
        const SubpictureAttrInfo& r = a.subpictures[i];
        const u64 e = off + 0x56 + 6 * i;
        out.u8at(e, ((r.mode & 7) << 5) | (r.type & 3));
        out.bytes(e + 2, r.language, 2);
        out.u8at(e + 5, unsigned(r.code));
    }
}

void writeCommand(ImageOut& out, u64 off, const CommandInfo& c)
{
    out.u8at(off, ((c.cmdtype & 7) << 5) | (c.direct ? 0x10 : 0) | (c.set & 0x0F));
    out.u8at(off + 1, (c.dirCmp ? 0x80 : 0) | ((c.cmp & 7) << 4) | (c.cmd & 0x0F));
    out.be16(off + 2, unsigned(c.op1));
    out.be16(off + 4, unsigned(c.op2));
    out.be16(off + 6, unsigned(c.op3));
}

unsigned streamNumber(int v) { return unsigned(std::max(v, 0)) & 0x1F; }

// One program chain at off; returns its length in bytes.
u32 writePgc(ImageOut& out, u64 off, const PgcInfo& pgc)
{
    out.u8at(off + 2, unsigned(pgc.numprograms) & 0x7F);
    out.u8at(off + 3, unsigned(pgc.numcells));
    writeTime(out, off + 4, pgc.numframes, pgc.framerate);
    out.be32(off + 8, pgc.useroperationcontrol);
    for (int i = 0; i < 8; ++i)
        if (pgc.audiocontrol[i] >= 0)
            out.u8at(off + 0x0C + 2 * i, 0x80u | (unsigned(pgc.audiocontrol[i]) & 7));
    for (int i = 0; i < 32; ++i) {
        const SubpictureControlInfo& s = pgc.subpicturecontrol[i];
        if (s.fourbythree < 0)
            continue;
        const u64 e = off + 0x1C + 4 * i;
        out.u8at(e, 0x80u | streamNumber(s.fourbythree));
        out.u8at(e + 1, streamNumber(s.wide));
        out.u8at(e + 2, streamNumber(s.letterbox));
        out.u8at(e + 3, streamNumber(s.panscan));
    }
    out.be16(off + 0x9C, unsigned(pgc.nextpgcn));
    out.be16(off + 0x9E, unsigned(pgc.prevpgcn));
    out.be16(off + 0xA0, unsigned(pgc.gouppgcn));
    out.u8at(off + 0xA2, unsigned(pgc.stilltime));
    out.u8at(off + 0xA3, unsigned(pgc.playbackmode));
    for (int i = 0; i < 16; ++i) {
        const u64 e = off + 0xA4 + 4 * i;
        out.u8at(e + 1, unsigned(pgc.palette[i].Y));
        out.u8at(e + 2, unsigned(pgc.palette[i].Cr));
        out.u8at(e + 3, unsigned(pgc.palette[i].Cb));
    }
    u32 at = Pgc::kSize;
    if (pgc.hascmdt) {
        out.be16(off + 0xE4, at);
        const std::size_t n = pgc.precommands.size() + pgc.postcommands.size() + pgc.cellcommands.size();
        out.be16(off + at, unsigned(pgc.precommands.size()));
        out.be16(off + at + 2, unsigned(pgc.postcommands.size()));
        out.be16(off + at + 4, unsigned(pgc.cellcommands.size()));
        out.be16(off + at + 6, unsigned(PgcCmdt::kSize + 8 * n - 1));
        at += PgcCmdt::kSize;
        for (const std::vector<CommandInfo>* list : {&pgc.precommands, &pgc.postcommands, &pgc.cellcommands})
            for (const CommandInfo& c : *list) {
                writeCommand(out, off + at, c);
                at += Command::kSize;
            }
    }
    if (pgc.haspgmap) {
        out.be16(off + 0xE6, at);
        const int n = std::max(pgc.numprograms, 0);
        const bool own = pgc.programmap.size() == std::size_t(n);
        for (int k = 0; k < n; ++k)
            out.u8at(off + at + k, own ? pgc.programmap[k] : unsigned(k + 1));
        at += u32(n + (n & 1));
    }
    if (pgc.hascpbit) {
        out.be16(off + 0xE8, at);
        for (const CellPlaybackInfo& c : pgc.cells) {
            out.u8at(off + at, (c.seamlessplayback ? 0x08u : 0) | (c.stcdiscontinuity ? 0x02u : 0) |
                                   (c.seamlessanglechange ? 0x01u : 0));
            out.u8at(off + at + 2, unsigned(c.stilltime));
            out.u8at(off + at + 3, unsigned(c.commandnumber));
            writeTime(out, off + at + 4, c.numframes, c.framerate);
            out.be32(off + at + 8, c.startcfvobu);
            out.be32(off + at + 12, c.endcfilvu);
            out.be32(off + at + 16, c.startclvobu);
            out.be32(off + at + 20, c.endclvobu);
            at += CellPlayback::kSize;
        }
    }
    if (pgc.hascposit) {
        out.be16(off + 0xEA, at);
        for (const CellPositionInfo& c : pgc.cellpositions) {
            out.be16(off + at, unsigned(c.vobid));
            out.u8at(off + at + 3, unsigned(c.cellid));
            at += CellPosition::kSize;
        }
    }
    return at;
}

// Number of language units the records hold.
std::size_t languageUnits(const std::vector<PgciUtInfo>& records)
{
    std::size_t n = 0;
    for (const PgciUtInfo& r : records)
        n += r.headers.size();
    return n;
}

// A language unit table (VMGM_PGCI_UT, VTSM_PGCI_UT): the header, every
// language unit search pointer, then each unit's PGC table. A unit whose
// PGC search records and PGCs differ in number, or a header without a
// unit, gets an empty PGC table. Returns the table length.
u32 writePgciUt(ImageOut& out, u64 t, const std::vector<PgciUtInfo>& records)
{
    struct Lu {
        const PgciLuHdrInfo* header;
        const PgciLuInfo* unit;
    };
    std::vector<Lu> lus;
    for (const PgciUtInfo& r : records)
        for (std::size_t k = 0; k < r.headers.size(); ++k)
            lus.push_back({&r.headers[k], k < r.units.size() ? &r.units[k] : nullptr});
    out.be16(t, unsigned(lus.size()));
    if (lus.empty())
        return PgciUt::kSize;
    u32 at = u32(PgciUt::kSize + 8 * lus.size());
    for (std::size_t j = 0; j < lus.size(); ++j) {
        const PgciLuHdrInfo& h = *lus[j].header;
        const u64 s = t + PgciUt::kSize + 8 * j;
        out.bytes(s, h.language, 2);
        out.u8at(s + 3, (h.titleorrootmenu ? 0x80u : 0) | (h.subpicturemenu ? 0x40u : 0) | (h.audiomenu ? 0x20u : 0) |
                            (h.anglemenu ? 0x10u : 0) | (h.pttmenu ? 0x08u : 0));
        out.be32(s + 4, at);
        const u64 u = t + at;
        const PgciLuInfo* unit = lus[j].unit;
        const std::size_t n = unit && unit->srps.size() == unit->pgcs.size() ? unit->pgcs.size() : 0;
        out.be16(u, unsigned(n));
        u32 len = u32(LuPgcit::kSize + 8 * n);
        for (std::size_t k = 0; k < n; ++k) {
            const LuPgciSrpInfo& sp = unit->srps[k];
            const u64 e = u + LuPgcit::kSize + 8 * k;
            out.u8at(e, (sp.entry ? 0x80u : 0) | (unsigned(sp.menuid) & 0x0F));
            out.u8at(e + 1, (sp.blockmode ? 0x40u : 0) | (sp.blocktype ? 0x10u : 0));
            out.u8at(e + 2, unsigned(sp.parental));
            out.be32(e + 4, len);
            len += writePgc(out, u + len, unit->pgcs[k]);
        }
        out.be32(u + 4, len - 1);
        at += len;
    }
    out.be32(t + 4, at - 1);
    return at;
}

// A cell address table; its count is the number of VOB ids, counted as
// the entries change their VOB id.
u32 writeCadt(ImageOut& out, u64 t, const std::vector<CellAddressInfo>& cells)
{
    unsigned vobs = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i == 0 || cells[i].vobid != cells[i - 1].vobid)
            ++vobs;
        const u64 e = t + Cadt::kSize + 12 * i;
        out.be16(e, unsigned(cells[i].vobid));
        out.u8at(e + 2, unsigned(cells[i].cellid));
        out.be32(e + 4, cells[i].start);
        out.be32(e + 8, cells[i].end);
    }
    const u32 len = u32(Cadt::kSize + 12 * cells.size());
    out.be16(t, vobs);
    out.be32(t + 4, len - 1);
    return len;
}

u32 writeVobuAdmap(ImageOut& out, u64 t, const std::vector<u32>& sectors)
{
    for (std::size_t i = 0; i < sectors.size(); ++i)
        out.be32(t + 4 + 4 * i, sectors[i]);
    const u32 len = u32(VobuAdmap::kSize + 4 * sectors.size());
    out.be32(t, len - 1);
    return len;
}

// The image size in sectors; an image whose whole last sector does not fit
// in the buffer counts as overflowed, as the caller writes whole sectors.
u32 imageSectors(ImageOut& out, u64 end, u32 capacity)
{
    const u64 size = nextSector(end);
    if (size > capacity)
        out.u8at(size - 1, 0);
    return sectorOf(size);
}

} // namespace

Vtsi writeVtsi(ByteCursor& cursor, const VtsInfo& info, u32 capacity)
{
    u8* base = cursor.pos();
    ImageOut out(base, capacity);
    writeAttrSet(out, 0x100, info.menuattr);
    writeAttrSet(out, 0x200, info.titleattr);
    u64 end = 0x200 + AttrSet::kExtent;

    // Part-of-title table.
    const u64 ptt = nextSector(end);
    {
        std::size_t entries = 0;
        for (const std::vector<PttInfo>& t : info.ptts)
            entries += t.size();
        const u32 len = u32(PttSrpt::kSize + 4 * info.ptts.size() + 4 * entries);
        out.be16(ptt, unsigned(info.ptts.size()));
        out.be32(ptt + 4, len - 1);
        u32 at = u32(PttSrpt::kSize + 4 * info.ptts.size());
        for (std::size_t i = 0; i < info.ptts.size(); ++i) {
            out.be32(ptt + PttSrpt::kSize + 4 * i, at);
            for (const PttInfo& e : info.ptts[i]) {
                out.be16(ptt + at, unsigned(e.pgcn));
                out.u8at(ptt + at + 3, unsigned(e.pgn));
                at += Ptt::kSize;
            }
        }
        end = ptt + len;
    }

    // Title PGCs: one per search record that has a PGC.
    const u64 pgcit = nextSector(end);
    {
        const std::size_t n = std::min(info.pgcisrps.size(), info.pgcs.size());
        out.be16(pgcit, unsigned(n));
        u32 at = u32(Pgcit::kSize + 8 * n);
        for (std::size_t k = 0; k < n; ++k) {
            const PgciSrpInfo& s = info.pgcisrps[k];
            const u64 e = pgcit + Pgcit::kSize + 8 * k;
            out.u8at(e, (s.entry ? 0x80u : 0) | (unsigned(s.titlenumber) & 0x7F));
            out.u8at(e + 1, ((unsigned(s.blockmode) & 3) << 6) | ((unsigned(s.blocktype) & 3) << 4));
            out.be16(e + 2, unsigned(s.parentalmask));
            out.be32(e + 4, at);
            at += writePgc(out, pgcit + at, info.pgcs[k]);
        }
        out.be32(pgcit + 4, at - 1);
        end = pgcit + at;
    }

    // A domain without menus has no PGCI unit table (a table of no language
    // unit is not a valid one): its pointer stays 0.
    const u64 pgciUt = languageUnits(info.menupgciut) ? nextSector(end) : 0;
    if (pgciUt)
        end = pgciUt + writePgciUt(out, pgciUt, info.menupgciut);

    // Time maps.
    const u64 tmapti = nextSector(end);
    {
        const std::size_t m = info.tmaps.size();
        out.be16(tmapti, unsigned(m));
        u32 at = u32(TmapTi::kSize + 4 * m);
        for (std::size_t i = 0; i < m; ++i) {
            const TmapInfo& map = info.tmaps[i];
            out.be32(tmapti + TmapTi::kSize + 4 * i, at);
            out.u8at(tmapti + at, unsigned(map.timeunit));
            out.be16(tmapti + at + 2, unsigned(map.entries.size()));
            at += Tmap::kSize;
            for (const TmapEntryInfo& e : map.entries) {
                out.be32(tmapti + at, (e.discontinuity ? 0x80000000u : 0) | (e.sector & 0x3FFFFFFFu));
                at += TmapEntry::kSize;
            }
        }
        out.be32(tmapti + 4, at - 1);
        end = tmapti + at;
    }

    const u64 menuCadt = nextSector(end);
    end = menuCadt + writeCadt(out, menuCadt, info.menucelladdresses);
    const u64 menuVobu = nextSector(end);
    end = menuVobu + writeVobuAdmap(out, menuVobu, info.menuvobus);
    const u64 cadt = nextSector(end);
    end = cadt + writeCadt(out, cadt, info.celladdresses);
    const u64 vobu = nextSector(end);
    end = vobu + writeVobuAdmap(out, vobu, info.vobus);

    const u32 s = imageSectors(out, end, capacity);
    out.bytes(0, "DVDVIDEO-VTS", 12);
    out.be32(0x0C, u32(info.titlevobsize) + 2 * s + u32(info.menuvobsize) - 1);
    out.be32(0x1C, s - 1);
    out.u8at(0x21, unsigned(info.version));
    out.u8at(0x25, unsigned(info.applicationtype) & 0x0F);
    out.be32(0x80, 2047);
    out.be32(0xC0, s);
    out.be32(0xC4, s + u32(info.menuvobsize));
    out.be32(0xC8, sectorOf(ptt));
    out.be32(0xCC, sectorOf(pgcit));
    out.be32(0xD0, sectorOf(pgciUt));
    out.be32(0xD4, sectorOf(tmapti));
    out.be32(0xD8, sectorOf(menuCadt));
    out.be32(0xDC, sectorOf(menuVobu));
    out.be32(0xE0, sectorOf(cadt));
    out.be32(0xE4, sectorOf(vobu));

    cursor.advance(int(u64(s) * kSectorSize));
    Vtsi parsed;
    if (!out.overflowed())
        parsed.parse(base, s * kSectorSize);
    return parsed;
}

Vmgi writeVmgi(ByteCursor& cursor, const VmgInfo& info, u32 capacity)
{
    u8* base = cursor.pos();
    ImageOut out(base, capacity);
    writeAttrSet(out, 0x100, info.menuattr);
    const u32 firstPlayLength = writePgc(out, 0x400, info.firstplaypgc);
    u64 end = 0x400 + firstPlayLength;

    const u64 tt = nextSector(end);
    out.be16(tt, unsigned(info.titles.size()));
    out.be32(tt + 4, u32(TtSrpt::kSize + 12 * info.titles.size() - 1));
    end = tt + TtSrpt::kSize + 12 * info.titles.size();

    // A domain without menus has no PGCI unit table (a table of no language
    // unit is not a valid one): its pointer stays 0.
    const u64 pgciUt = languageUnits(info.menupgciut) ? nextSector(end) : 0;
    if (pgciUt)
        end = pgciUt + writePgciUt(out, pgciUt, info.menupgciut);

    // Title set attributes: one record per title set (a zero record, not
    // counted, when there is none).
    const u64 atrt = nextSector(end);
    {
        const std::size_t n = std::min<std::size_t>(info.vtsattrs.size(), 63);
        const std::size_t records = std::max<std::size_t>(n, 1);
        const u32 first = u32(VtsAtrt::kSize + 4 * records);
        out.u8at(atrt + 1, unsigned(n));
        out.be32(atrt + 4, u32(first + VtsAtrData::kSize * records - 1));
        for (std::size_t k = 0; k < records; ++k) {
            const u64 r = first + VtsAtrData::kSize * k;
            out.be32(atrt + VtsAtrt::kSize + 4 * k, u32(r));
            out.be32(atrt + r, VtsAtrData::kSize - 1);
            if (k < n) {
                writeAttrSet(out, atrt + r + 8, info.vtsattrs[k].menu);
                writeAttrSet(out, atrt + r + 0x108, info.vtsattrs[k].title);
            }
        }
        end = atrt + first + VtsAtrData::kSize * records;
    }

    const u64 cadt = nextSector(end);
    end = cadt + writeCadt(out, cadt, info.menucelladdresses);
    const u64 vobu = nextSector(end);
    end = vobu + writeVobuAdmap(out, vobu, info.menuvobus);

    const u32 s = imageSectors(out, end, capacity);
    // The title set follows VIDEO_TS.IFO, VIDEO_TS.VOB and VIDEO_TS.BUP.
    const u32 titleSetStart = u32(info.vobsize) + 2 * s;
    for (std::size_t i = 0; i < info.titles.size(); ++i) {
        const TitleInfo& t = info.titles[i];
        const u64 e = tt + TtSrpt::kSize + 12 * i;
        out.u8at(e, unsigned(t.playbacktype));
        out.u8at(e + 1, unsigned(t.numangles));
        out.be16(e + 2, unsigned(t.numparts));
        out.be16(e + 4, unsigned(t.parentalid));
        out.u8at(e + 6, unsigned(t.vtsnumber));
        out.u8at(e + 7, unsigned(t.vtstitlenumber));
        out.be32(e + 8, titleSetStart);
    }
    out.bytes(0, "DVDVIDEO-VMG", 12);
    out.be32(0x0C, titleSetStart - 1);
    out.be32(0x1C, s - 1);
    out.u8at(0x21, unsigned(info.version));
    out.u8at(0x23, unsigned(info.region));
    out.be16(0x26, unsigned(info.numvolumes));
    out.be16(0x28, unsigned(info.volume));
    out.u8at(0x2A, unsigned(info.diskside) & 3);
    out.u8at(0x3F, unsigned(info.numtitles) & 0x3F);
    out.bytes(0x40, info.providerid.data(), u32(std::min<std::size_t>(info.providerid.size(), 32)));
    out.be32(0x80, 0x400 + firstPlayLength - 1);
    out.be32(0x84, 0x400);
    out.be32(0xC0, s);
    out.be32(0xC4, sectorOf(tt));
    out.be32(0xC8, sectorOf(pgciUt));
    out.be32(0xD0, sectorOf(atrt));
    out.be32(0xD8, sectorOf(cadt));
    out.be32(0xDC, sectorOf(vobu));

    cursor.advance(int(u64(s) * kSectorSize));
    Vmgi parsed;
    if (!out.overflowed())
        parsed.parse(base, s * kSectorSize);
    return parsed;
}

} // namespace ifo
} // namespace qorv
