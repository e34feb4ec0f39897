/*
 * Lays out the DVD-Video navigation images for a title set and for the disc as a whole, table by
 * table, in one pass over the caller's buffer. writeVtsi and writeVmgi keep a running end offset,
 * put the next table at nextSector(end) and add the byte length that the table's writer returns.
 * Structures are bound through ImageOut, which remembers a misfit instead of stopping, so the
 * layout arithmetic runs to the end and still yields the full size. The main header fields come
 * last, because they hold sector numbers known only once the tables are placed. When everything
 * fitted, the finished bytes are parsed again to give the returned views.
 */
#include "IfoWriter.h"

#include <algorithm>
#include <cstring>

namespace qorv {
namespace ifo {

namespace {

// The output image: every structure is bound as a view only where it fits
// in the capacity. One that does not fit is bound to a scratch block
// instead, so its writes are dropped, and the image is marked overflowed.
class ImageOut {
public:
    // The buffer is borrowed, not owned: views returned by at() point straight into it and stay
    // usable only as long as it does.
    ImageOut(u8* base, u32 capacity) : base_(base), capacity_(capacity) {}

    // Sticky: once a structure has missed the buffer nothing clears this, so one test after the
    // last write covers the whole image.
    bool overflowed() const { return overflow_; }

    // The view of V at off, covering extent bytes (V::kSize unless the
    // structure reaches further).
    template <class V> V at(u64 off, u32 extent = V::kSize)
    {
        if (u8* p = room(off, extent))
            return V(p);
        // Clearing gives the caller the same all-zero start that it has in the real buffer. The
        // block is shared, so a later misfit reuses the bytes an earlier scratch view still points
        // to; that does no harm, since nothing is copied from here into the image.
        std::memset(scratch_, 0, sizeof scratch_);
        return V(scratch_);
    }
    // Claims [off, off + n) without writing it.
    void claim(u64 off, u32 n) { room(off, n); }

private:
    u8* room(u64 off, u32 n)
    {
        // Written as a subtraction so that off + n is never formed and cannot wrap. The first test
        // has to come first: it guarantees that capacity_ - off does not go below zero. With a
        // capacity of 4096, offset 4090 and 6 bytes pass, while 7 bytes fail.
        if (off > capacity_ || n > capacity_ - off) {
            overflow_ = true;
            return nullptr;
        }
        return base_ + off;
    }

    u8* base_;
    u32 capacity_;
    bool overflow_ = false;
    // Room for the largest structure bound: a title set attribute record.
    u8 scratch_[VtsAtrData::kSize];
    // If a structure larger than VtsAtrData is ever bound through at(), scratch_ has to grow with
    // it, or a dropped write would run past the block.
    static_assert(AttrSet::kExtent <= VtsAtrData::kSize && VtsiMat::kSize <= VtsAtrData::kSize, "scratch too small");
};

u64 nextSector(u64 off)
{
    // Rounds up, and leaves an offset already on a boundary alone: with 2048-byte sectors, 2048
    // stays 2048 and 2049 becomes 4096. Two tables therefore never share a sector.
    return (off + kSectorSize - 1) / kSectorSize * kSectorSize;
}
u32 sectorOf(u64 off)
{
    // Truncates, so it is exact only for offsets that come from nextSector; an offset of 0 gives
    // sector 0, which the callers use for an absent table.
    return u32(off / kSectorSize);
}

unsigned clamp99(int v)
{
    // Keeps a time part within two decimal digits: -3 becomes 0 and 120 becomes 99.
    return unsigned(std::max(0, std::min(v, 99)));
}

// Playback time from a frame count, with the frame-rate code 0x40 up to 25
// frames per second, else 0xC0.
void setTime(PlaybackTime t, int frames, int rate)
{
    int h, m, s, f;
    framesToTime(frames, rate, h, m, s, f);
    t.setHours(clamp99(h));
    t.setMinutes(clamp99(m));
    t.setSeconds(clamp99(s));
    t.setFrames(clamp99(f), rate <= 25 ? 0x40u : 0xC0u);
}

// Fills a view that is already bound. The overload taking an ImageOut does the bounds check and
// then calls this one.
void writeAttrSet(AttrSet set, const AttrSetInfo& a)
{
    VideoAttr video = set.video();
    video.setCodingMode(unsigned(a.videocompressionmode));
    video.setStandard(unsigned(a.tvsystem));
    video.setAspectRatio(unsigned(a.aspectRation));
    video.setDisplayMode(unsigned(a.displaymode));
    video.setResolution(unsigned(a.resolution));
    video.setFlags(unsigned(a.videoflags));
    // Streams beyond the block's fixed number of slots are dropped, and the stored count is the
    // reduced one, so count and records agree. The subpictures below are handled the same way.
    const std::size_t na = std::min<std::size_t>(a.audio.size(), AttrSet::kMaxAudio);
    set.setNumAudioStreams(unsigned(na));
    for (std::size_t i = 0; i < na; ++i) {
        const AudioAttrInfo& r = a.audio[i];
        AudioAttr e = set.audio(unsigned(i));
        e.setCodingMode(unsigned(r.codingmode));
        e.setLanguageType(unsigned(r.type));
        e.setQuantization(unsigned(r.quant));
        e.setSampleRateCode(unsigned(r.freq));
        // Stored as the number of channels less one: 6 is written as 5. A count of 0 or less is
        // treated as one channel and written as 0, which keeps the subtraction from going
        // negative.
        e.setChannels(unsigned(std::max(r.channels, 1) - 1));
        e.setLanguageCode(r.language);
        e.setCodeExtension(unsigned(r.code));
    }
    const std::size_t ns = std::min<std::size_t>(a.subpictures.size(), AttrSet::kMaxSubpictures);
    set.setNumSubpictureStreams(unsigned(ns));
    for (std::size_t i = 0; i < ns; ++i) {
        const SubpictureAttrInfo& r = a.subpictures[i];
        SubpictureAttr e = set.subpicture(unsigned(i));
        e.setCodingMode(unsigned(r.mode));
        e.setLanguageType(unsigned(r.type));
        e.setLanguageCode(r.language);
        e.setCodeExtension(unsigned(r.code));
    }
}

// An attribute block reaches past its 256 bytes.
void writeAttrSet(ImageOut& out, u64 off, const AttrSetInfo& a)
{
    // The larger extent has to be passed here, because the default V::kSize would check only the
    // nominal block and let the last stream records land beyond the buffer.
    writeAttrSet(out.at<AttrSet>(off, AttrSet::kExtent), a);
}

void writeCommand(Command c, const CommandInfo& info)
{
    c.setType(unsigned(info.cmdtype));
    c.setDirect(info.direct);
    c.setSetOperation(unsigned(info.set));
    c.setDirectCompare(info.dirCmp);
    c.setCompareOperation(unsigned(info.cmp));
    c.setCommand(unsigned(info.cmd));
    c.setOperand(0, unsigned(info.op1));
    c.setOperand(1, unsigned(info.op2));
    c.setOperand(2, unsigned(info.op3));
}

unsigned streamNumber(int v)
{
    // A negative number means "not set" in the model; it becomes stream 0 instead of a huge
    // unsigned value.
    return unsigned(std::max(v, 0));
}

// One program chain at off; returns its length in bytes.
u32 writePgc(ImageOut& out, u64 off, const PgcInfo& pgc)
{
    // The counts come from numprograms and numcells, while the cell tables further down follow the
    // sizes of their vectors, so the model must keep the two in step.
    Pgc g = out.at<Pgc>(off);
    g.setNumPrograms(unsigned(pgc.numprograms));
    g.setNumCells(unsigned(pgc.numcells));
    setTime(g.playbackTime(), pgc.numframes, pgc.framerate);
    g.setUserOperations(pgc.useroperationcontrol);
    // A negative control value marks an unused stream; its entry is left as it is, which in a
    // zero-filled buffer means zero.
    for (unsigned i = 0; i < Pgc::kAudioControls; ++i)
        if (pgc.audiocontrol[i] >= 0)
            g.setAudioStream(i, unsigned(pgc.audiocontrol[i]));
    for (unsigned i = 0; i < Pgc::kSubpictureControls; ++i) {
        // The 4:3 number alone decides whether the stream exists; the other three are only
        // defaulted. For example 4:3 = 2, wide = 3, letterbox = -1 and panscan = -1 are written as
        // 2, 3, 0, 0, while a negative 4:3 number skips the stream whatever the others hold.
        const SubpictureControlInfo& s = pgc.subpicturecontrol[i];
        if (s.fourbythree < 0)
            continue;
        g.setSubpictureStreamAvailable(i);
        g.setSubpictureStreamNumber(i, 0, streamNumber(s.fourbythree));
        g.setSubpictureStreamNumber(i, 1, streamNumber(s.wide));
        g.setSubpictureStreamNumber(i, 2, streamNumber(s.letterbox));
        g.setSubpictureStreamNumber(i, 3, streamNumber(s.panscan));
    }
    g.setNextPgc(unsigned(pgc.nextpgcn));
    g.setPrevPgc(unsigned(pgc.prevpgcn));
    g.setGoUpPgc(unsigned(pgc.gouppgcn));
    g.setStillTime(unsigned(pgc.stilltime));
    g.setPlaybackMode(unsigned(pgc.playbackmode));
    for (unsigned i = 0; i < Pgc::kPaletteEntries; ++i)
        g.setPaletteEntry(i, unsigned(pgc.palette[i].Y), unsigned(pgc.palette[i].Cr), unsigned(pgc.palette[i].Cb));
    // Offset of the next optional table, counted from the start of this PGC and not of the image.
    // Each table present records the current value in the PGC header and then moves it on; an
    // absent table leaves its header offset at the buffer's zero and takes no space.
    u32 at = Pgc::kSize;
    if (pgc.hascmdt) {
        g.setCommandTableOffset(at);
        const std::size_t n = pgc.precommands.size() + pgc.postcommands.size() + pgc.cellcommands.size();
        PgcCmdt cmdt = out.at<PgcCmdt>(off + at);
        cmdt.setNumPreCommands(unsigned(pgc.precommands.size()));
        cmdt.setNumPostCommands(unsigned(pgc.postcommands.size()));
        cmdt.setNumCellCommands(unsigned(pgc.cellcommands.size()));
        // The last byte is an index within the command table, hence the -1. Three commands in all
        // give PgcCmdt::kSize + 3 * Command::kSize - 1, and a table without commands gives
        // PgcCmdt::kSize - 1.
        cmdt.setLastByte(unsigned(PgcCmdt::kSize + Command::kSize * n - 1));
        at += PgcCmdt::kSize;
        // The commands are stored back to back with no offsets of their own, so this order must
        // match that of the three counts: a reader finds the first post command only by stepping
        // over the pre commands.
        for (const std::vector<CommandInfo>* list : {&pgc.precommands, &pgc.postcommands, &pgc.cellcommands})
            for (const CommandInfo& c : *list) {
                writeCommand(out.at<Command>(off + at), c);
                at += Command::kSize;
            }
    }
    if (pgc.haspgmap) {
        g.setProgramMapOffset(at);
        const int n = std::max(pgc.numprograms, 0);
        // The model's map is used only if it has exactly one entry per program. Otherwise each
        // program is mapped to the cell of the same number, so three programs get 1, 2, 3; this
        // also keeps the index within the vector.
        const bool own = pgc.programmap.size() == std::size_t(n);
        for (int k = 0; k < n; ++k)
            out.at<ProgramMapEntry>(off + at + u32(k) * ProgramMapEntry::kSize)
                .setEntryCell(own ? pgc.programmap[k] : unsigned(k + 1));
        // Pads the map to an even length so that the next table starts on an even offset: 5
        // programs advance by 6 bytes, 4 programs by 4.
        at += u32(n + (n & 1));
    }
    if (pgc.hascpbit) {
        g.setCellPlaybackOffset(at);
        for (const CellPlaybackInfo& c : pgc.cells) {
            CellPlayback e = out.at<CellPlayback>(off + at);
            e.setSeamlessPlayback(c.seamlessplayback);
            e.setStcDiscontinuity(c.stcdiscontinuity);
            e.setSeamlessAngleChange(c.seamlessanglechange);
            e.setStillTime(unsigned(c.stilltime));
            e.setCommandNumber(unsigned(c.commandnumber));
            setTime(e.playbackTime(), c.numframes, c.framerate);
            e.setFirstVobuStart(c.startcfvobu);
            e.setFirstIlvuEnd(c.endcfilvu);
            e.setLastVobuStart(c.startclvobu);
            e.setLastVobuEnd(c.endclvobu);
            at += CellPlayback::kSize;
        }
    }
    if (pgc.hascposit) {
        g.setCellPositionOffset(at);
        for (const CellPositionInfo& c : pgc.cellpositions) {
            CellPosition e = out.at<CellPosition>(off + at);
            e.setVobId(unsigned(c.vobid));
            e.setCellId(unsigned(c.cellid));
            at += CellPosition::kSize;
        }
    }
    return at;
}

// Number of language units the records hold.
std::size_t languageUnits(const std::vector<PgciUtInfo>& records)
{
    // Counts headers, not units, because writePgciUt makes one language unit per header. The
    // result is zero exactly when that function would have nothing to list, which is what its
    // callers test.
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
    // The records are flattened first because the total is needed before anything can be placed:
    // the first unit starts behind all search pointers. The entries point into records, which must
    // stay unchanged meanwhile.
    std::vector<Lu> lus;
    for (const PgciUtInfo& r : records)
        for (std::size_t k = 0; k < r.headers.size(); ++k)
            lus.push_back({&r.headers[k], k < r.units.size() ? &r.units[k] : nullptr});
    PgciUt table = out.at<PgciUt>(t);
    table.setNumLanguageUnits(unsigned(lus.size()));
    if (lus.empty())
        return PgciUt::kSize;
    // Two offsets run side by side from here: at counts from the start of the whole table and
    // locates units, while len below counts from the start of one unit and locates its PGCs.
    u32 at = u32(PgciUt::kSize + PgciLu::kSize * lus.size());
    for (std::size_t j = 0; j < lus.size(); ++j) {
        const PgciLuHdrInfo& h = *lus[j].header;
        PgciLu lu = out.at<PgciLu>(t + PgciUt::kSize + PgciLu::kSize * j);
        lu.setLanguageCode(h.language);
        lu.setMenuExistence((h.titleorrootmenu ? PgciLu::kTitleOrRootMenu : 0u) |
                            (h.subpicturemenu ? PgciLu::kSubpictureMenu : 0u) |
                            (h.audiomenu ? PgciLu::kAudioMenu : 0u) | (h.anglemenu ? PgciLu::kAngleMenu : 0u) |
                            (h.pttmenu ? PgciLu::kPttMenu : 0u));
        lu.setLuStartByte(at);
        const u64 u = t + at;
        const PgciLuInfo* unit = lus[j].unit;
        // Search records and PGCs are paired by index, so with unequal numbers no pairing can be
        // relied on and the unit is written with none. It still gets its header and a last byte of
        // LuPgcit::kSize - 1.
        const std::size_t n = unit && unit->srps.size() == unit->pgcs.size() ? unit->pgcs.size() : 0;
        LuPgcit pgcit = out.at<LuPgcit>(u);
        pgcit.setNumPgcs(unsigned(n));
        u32 len = u32(LuPgcit::kSize + LuPgciSrp::kSize * n);
        for (std::size_t k = 0; k < n; ++k) {
            const LuPgciSrpInfo& sp = unit->srps[k];
            LuPgciSrp srp = out.at<LuPgciSrp>(u + LuPgcit::kSize + LuPgciSrp::kSize * k);
            srp.setEntry(sp.entry != 0);
            srp.setMenuId(unsigned(sp.menuid));
            srp.setBlockMode(sp.blockmode ? 1 : 0);
            srp.setBlockType(sp.blocktype ? 1 : 0);
            srp.setMenuParentalMask(unsigned(sp.parental));
            // The offset has to be stored before len grows by the PGC's length, as it marks where
            // this PGC begins.
            srp.setPgcStartByte(len);
            len += writePgc(out, u + len, unit->pgcs[k]);
        }
        pgcit.setLastByte(len - 1);
        at += len;
    }
    table.setLastByte(at - 1);
    return at;
}

// A cell address table; its count is the number of VOB ids, counted as
// the entries change their VOB id.
u32 writeCadt(ImageOut& out, u64 t, const std::vector<CellAddressInfo>& cells)
{
    // Only neighbours are compared, so cells of one VOB must stand together: ids 1, 1, 2 count as
    // 2 VOBs, but 1, 2, 1 count as 3. An empty list gives 0 and a table of just its header.
    unsigned vobs = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i == 0 || cells[i].vobid != cells[i - 1].vobid)
            ++vobs;
        CellAdr e = out.at<CellAdr>(t + Cadt::kSize + CellAdr::kSize * i);
        e.setVobId(unsigned(cells[i].vobid));
        e.setCellId(unsigned(cells[i].cellid));
        e.setStartSector(cells[i].start);
        e.setLastSector(cells[i].end);
    }
    const u32 len = u32(Cadt::kSize + CellAdr::kSize * cells.size());
    Cadt table = out.at<Cadt>(t);
    table.setNumVobIds(vobs);
    table.setLastByte(len - 1);
    return len;
}

u32 writeVobuAdmap(ImageOut& out, u64 t, const std::vector<u32>& sectors)
{
    for (std::size_t i = 0; i < sectors.size(); ++i)
        out.at<VobuAdr>(t + VobuAdmap::kSize + VobuAdr::kSize * i).setSector(sectors[i]);
    // No entry count is stored; the number of sectors follows from the last byte alone, so the
    // length must cover exactly the entries written. With no sectors it is the header's size.
    const u32 len = u32(VobuAdmap::kSize + VobuAdr::kSize * sectors.size());
    out.at<VobuAdmap>(t).setLastByte(len - 1);
    return len;
}

// The image size in sectors; an image whose whole last sector does not fit
// in the buffer counts as overflowed, as the caller writes whole sectors.
u32 imageSectors(ImageOut& out, u64 end, u32 capacity)
{
    // The data may fit while the padding up to the boundary does not. With an end of 5000 and a
    // capacity of 5500 the size is 6144, and claiming byte 6143 marks the overflow without writing
    // anything.
    const u64 size = nextSector(end);
    if (size > capacity)
        out.claim(size - 1, 1);
    return sectorOf(size);
}

// The part-of-title table: one unit per title, its parts behind the unit
// offsets. Returns the table length.
u32 writePttSrpt(ImageOut& out, u64 t, const std::vector<std::vector<PttInfo>>& titles)
{
    std::size_t entries = 0;
    for (const std::vector<PttInfo>& title : titles)
        entries += title.size();
    // The full length is worked out beforehand from the number of titles and of all their parts;
    // the loop below then fills exactly this space.
    const u32 len = u32(PttSrpt::kSize + PttSrp::kSize * titles.size() + Ptt::kSize * entries);
    PttSrpt table = out.at<PttSrpt>(t);
    table.setNumTitles(unsigned(titles.size()));
    table.setLastByte(len - 1);
    u32 at = u32(PttSrpt::kSize + PttSrp::kSize * titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Offsets count from the start of the table. With titles of 2 and 3 parts, the second
        // offset is the first plus 2 * Ptt::kSize. A title without parts gets the same offset as
        // the title after it.
        out.at<PttSrp>(t + PttSrpt::kSize + PttSrp::kSize * i).setPttOffset(at);
        for (const PttInfo& e : titles[i]) {
            Ptt ptt = out.at<Ptt>(t + at);
            ptt.setPgcNumber(unsigned(e.pgcn));
            // The program number is one byte in the model.
            ptt.setProgramNumber(unsigned(e.pgn) & 0xFFu);
            at += Ptt::kSize;
        }
    }
    return len;
}

// The title PGCs: one per search record that has a PGC. Returns the table
// length.
u32 writePgcit(ImageOut& out, u64 t, const VtsInfo& info)
{
    // Pairs by index up to the shorter list; what is left over in the longer one is not written,
    // and the count says so.
    const std::size_t n = std::min(info.pgcisrps.size(), info.pgcs.size());
    Pgcit table = out.at<Pgcit>(t);
    table.setNumPgcs(unsigned(n));
    u32 at = u32(Pgcit::kSize + PgciSrp::kSize * n);
    for (std::size_t k = 0; k < n; ++k) {
        const PgciSrpInfo& s = info.pgcisrps[k];
        PgciSrp srp = out.at<PgciSrp>(t + Pgcit::kSize + PgciSrp::kSize * k);
        srp.setEntry(s.entry != 0);
        srp.setTitleNumber(unsigned(s.titlenumber));
        srp.setBlockMode(unsigned(s.blockmode));
        srp.setBlockType(unsigned(s.blocktype));
        srp.setParentalMask(unsigned(s.parentalmask));
        // Taken before the PGC is written, since its length is known only from what writePgc
        // returns. The next PGC follows directly, without sector alignment.
        srp.setPgcStartByte(at);
        at += writePgc(out, t + at, info.pgcs[k]);
    }
    table.setLastByte(at - 1);
    return at;
}

// The time maps. Returns the table length.
u32 writeTmapti(ImageOut& out, u64 t, const std::vector<TmapInfo>& maps)
{
    TmapTi table = out.at<TmapTi>(t);
    table.setNumTmaps(unsigned(maps.size()));
    // The maps start behind all search pointers, and their offsets count from the start of the
    // table. A map without entries still takes up its header, so each pointer has a map to lead
    // to.
    u32 at = u32(TmapTi::kSize + TmapSrp::kSize * maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const TmapInfo& map = maps[i];
        out.at<TmapSrp>(t + TmapTi::kSize + TmapSrp::kSize * i).setTmapOffset(at);
        Tmap tmap = out.at<Tmap>(t + at);
        tmap.setTimeUnit(unsigned(map.timeunit));
        tmap.setNumEntries(unsigned(map.entries.size()));
        at += Tmap::kSize;
        for (const TmapEntryInfo& e : map.entries) {
            TmapEntry entry = out.at<TmapEntry>(t + at);
            entry.setSector(e.sector);
            entry.setDiscontinuity(e.discontinuity != 0);
            at += TmapEntry::kSize;
        }
    }
    table.setLastByte(at - 1);
    return at;
}

// The title set attributes: one record per title set (a zero record, not
// counted, when there is none). Returns the table length.
u32 writeVtsAtrt(ImageOut& out, u64 t, const std::vector<VtsAttrInfo>& sets)
{
    const std::size_t n = std::min<std::size_t>(sets.size(), 63);
    // Keeps room for at least one record, so an empty list still yields a pointer and a record
    // with its length set, while the stored count stays 0.
    const std::size_t records = std::max<std::size_t>(n, 1);
    const u32 first = u32(VtsAtrt::kSize + VtsAtrtSrp::kSize * records);
    VtsAtrt table = out.at<VtsAtrt>(t);
    table.setNumTitleSets(unsigned(n));
    table.setLastByte(u32(first + VtsAtrData::kSize * records - 1));
    for (std::size_t k = 0; k < records; ++k) {
        // Records have a fixed size, so each offset is computed directly: record 2 lies 2 *
        // VtsAtrData::kSize after the first one. It is relative to the table, hence the added t
        // when binding.
        const u64 r = first + VtsAtrData::kSize * k;
        out.at<VtsAtrtSrp>(t + VtsAtrt::kSize + VtsAtrtSrp::kSize * k).setRecordOffset(u32(r));
        out.at<VtsAtrData>(t + r).setLastByte(VtsAtrData::kSize - 1);
        if (k < n) {
            writeAttrSet(out, t + r + VtsAtrData::kMenuAttributes, sets[k].menu);
            writeAttrSet(out, t + r + VtsAtrData::kTitleAttributes, sets[k].title);
        }
    }
    return u32(first + VtsAtrData::kSize * records);
}

}  // namespace

Vtsi writeVtsi(ByteCursor& cursor, const VtsInfo& info, u32 capacity)
{
    u8* base = cursor.pos();
    ImageOut out(base, capacity);
    writeAttrSet(out, VtsiMat::kMenuAttributes, info.menuattr);
    writeAttrSet(out, VtsiMat::kTitleAttributes, info.titleattr);
    // The attribute blocks lie inside the header at fixed places; the title block is taken as its
    // end, and the first table goes to the next sector after it.
    u64 end = VtsiMat::kTitleAttributes + AttrSet::kExtent;

    const u64 ptt = nextSector(end);
    end = ptt + writePttSrpt(out, ptt, info.ptts);
    const u64 pgcit = nextSector(end);
    end = pgcit + writePgcit(out, pgcit, info);

    // A domain without menus has no PGCI unit table (a table of no language
    // unit is not a valid one): its pointer stays 0.
    const u64 pgciUt = languageUnits(info.menupgciut) ? nextSector(end) : 0;
    // Without the table end stays where it was, so the time maps move up into its place and no
    // empty sector is left.
    if (pgciUt)
        end = pgciUt + writePgciUt(out, pgciUt, info.menupgciut);

    const u64 tmapti = nextSector(end);
    end = tmapti + writeTmapti(out, tmapti, info.tmaps);
    const u64 menuCadt = nextSector(end);
    end = menuCadt + writeCadt(out, menuCadt, info.menucelladdresses);
    const u64 menuVobu = nextSector(end);
    end = menuVobu + writeVobuAdmap(out, menuVobu, info.menuvobus);
    const u64 cadt = nextSector(end);
    end = cadt + writeCadt(out, cadt, info.celladdresses);
    const u64 vobu = nextSector(end);
    end = vobu + writeVobuAdmap(out, vobu, info.vobus);

    // From here on the layout is fixed, and s, the size of the IFO in sectors, is what the
    // positions of the VOBs are derived from.
    const u32 s = imageSectors(out, end, capacity);
    VtsiMat mat = out.at<VtsiMat>(0);
    mat.setIdentifier();
    // The set is the IFO, the menu VOB, the title VOBs and a backup as large as the IFO, hence 2 *
    // s. With s = 8, 100 menu and 5000 title sectors, the menu starts at 8, the titles at 108, the
    // backup at 5108, and the last sector is 5115.
    mat.setLastSector(u32(info.titlevobsize) + 2 * s + u32(info.menuvobsize) - 1);
    mat.setVtsiLastSector(s - 1);
    mat.setVersion(unsigned(info.version));
    mat.setApplicationType(unsigned(info.applicationtype));
    mat.setMatLastByte(2047);
    mat.setMenuVobStart(s);
    mat.setTitleVobStart(s + u32(info.menuvobsize));
    mat.setPttSrptSector(sectorOf(ptt));
    mat.setPgcitSector(sectorOf(pgcit));
    mat.setPgciUtSector(sectorOf(pgciUt));
    mat.setTmaptiSector(sectorOf(tmapti));
    mat.setVtsmCadtSector(sectorOf(menuCadt));
    mat.setVtsmVobuAdmapSector(sectorOf(menuVobu));
    mat.setCadtSector(sectorOf(cadt));
    mat.setVobuAdmapSector(sectorOf(vobu));

    cursor.advance(int(u64(s) * kSectorSize));
    Vtsi parsed;
    // Has to follow the header writes, as the parser works on the finished bytes. After an
    // overflow parts of the image were dropped and s sectors may reach beyond the buffer, so the
    // result is left empty.
    if (!out.overflowed())
        parsed.parse(base, s * kSectorSize);
    return parsed;
}

Vmgi writeVmgi(ByteCursor& cursor, const VmgInfo& info, u32 capacity)
{
    u8* base = cursor.pos();
    ImageOut out(base, capacity);
    writeAttrSet(out, VmgiMat::kMenuAttributes, info.menuattr);
    // The first play PGC has no sector of its own: it sits inside the header area, and its length
    // decides where that area ends and the first table can begin.
    const u32 firstPlayLength = writePgc(out, VmgiMat::kFirstPlayPgc, info.firstplaypgc);
    u64 end = VmgiMat::kFirstPlayPgc + firstPlayLength;

    const u64 tt = nextSector(end);
    TtSrpt titles = out.at<TtSrpt>(tt);
    // Only the table header is written now. The entries need the start sector of the title set,
    // which depends on the size of the whole image, so their space is reserved through end and
    // they are filled in after the other tables.
    titles.setNumTitles(unsigned(info.titles.size()));
    titles.setLastByte(u32(TtSrpt::kSize + TtSrp::kSize * info.titles.size() - 1));
    end = tt + TtSrpt::kSize + TtSrp::kSize * info.titles.size();

    // A domain without menus has no PGCI unit table (a table of no language
    // unit is not a valid one): its pointer stays 0.
    const u64 pgciUt = languageUnits(info.menupgciut) ? nextSector(end) : 0;
    if (pgciUt)
        end = pgciUt + writePgciUt(out, pgciUt, info.menupgciut);

    const u64 atrt = nextSector(end);
    end = atrt + writeVtsAtrt(out, atrt, info.vtsattrs);
    const u64 cadt = nextSector(end);
    end = cadt + writeCadt(out, cadt, info.menucelladdresses);
    const u64 vobu = nextSector(end);
    end = vobu + writeVobuAdmap(out, vobu, info.menuvobus);

    const u32 s = imageSectors(out, end, capacity);
    // The title set follows VIDEO_TS.IFO, VIDEO_TS.VOB and VIDEO_TS.BUP.
    const u32 titleSetStart = u32(info.vobsize) + 2 * s;
    // The second pass over the title table, now that s is known; tt still gives the place reserved
    // for it.
    for (std::size_t i = 0; i < info.titles.size(); ++i) {
        const TitleInfo& t = info.titles[i];
        TtSrp e = out.at<TtSrp>(tt + TtSrpt::kSize + TtSrp::kSize * i);
        e.setPlaybackType(unsigned(t.playbacktype));
        e.setNumAngles(unsigned(t.numangles));
        e.setNumParts(unsigned(t.numparts));
        e.setParentalMask(unsigned(t.parentalid));
        e.setVtsNumber(unsigned(t.vtsnumber));
        e.setVtsTitleNumber(unsigned(t.vtstitlenumber));
        e.setVtsStartSector(titleSetStart);
    }
    VmgiMat mat = out.at<VmgiMat>(0);
    mat.setIdentifier();
    // The sector before the title set. With s = 5 and a menu VOB of 200 sectors the title set
    // starts at 210, so this is 209.
    mat.setLastSector(titleSetStart - 1);
    mat.setVmgiLastSector(s - 1);
    mat.setVersion(unsigned(info.version));
    mat.setRegion(unsigned(info.region));
    mat.setNumVolumes(unsigned(info.numvolumes));
    mat.setVolume(unsigned(info.volume));
    mat.setDiscSide(unsigned(info.diskside));
    mat.setNumTitleSets(unsigned(info.numtitles));
    // Passed with an explicit length, cut to the size of the field, so a longer id cannot run into
    // the fields behind it.
    mat.setProviderId(info.providerid.data(),
                      unsigned(std::min<std::size_t>(info.providerid.size(), VmgiMat::kProviderIdSize)));
    // Unlike in writeVtsi this is not a constant, since the header area has to include the first
    // play PGC, whose length varies with its commands and cells.
    mat.setMatLastByte(VmgiMat::kFirstPlayPgc + firstPlayLength - 1);
    mat.setFirstPlayPgcStart(VmgiMat::kFirstPlayPgc);
    mat.setMenuVobStart(s);
    mat.setTtSrptSector(sectorOf(tt));
    mat.setVmgmPgciUtSector(sectorOf(pgciUt));
    mat.setVtsAtrtSector(sectorOf(atrt));
    mat.setVmgmCadtSector(sectorOf(cadt));
    mat.setVmgmVobuAdmapSector(sectorOf(vobu));

    // The cursor moves by the full size even after an overflow, which is how the caller learns how
    // much room the image would have needed.
    cursor.advance(int(u64(s) * kSectorSize));
    Vmgi parsed;
    if (!out.overflowed())
        parsed.parse(base, s * kSectorSize);
    return parsed;
}

}  // namespace ifo
}  // namespace qorv
