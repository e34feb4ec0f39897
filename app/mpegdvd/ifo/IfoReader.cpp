#include "IfoReader.h"

#include <algorithm>
#include <cstdio>

namespace qorv {
namespace ifo {

namespace {

// Binds count views of V one after another from offset into out; stops at
// the first that does not fit. True when all were bound.
template <class V> bool bindRun(IfoImage& image, u64 offset, u64 count, std::vector<V>& out)
{
    if (count > 0 && !image.at(offset, u64(V::kSize) * count))
        count = image.size() > offset ? (image.size() - offset) / V::kSize : 0;
    const u64 wanted = count;
    out.reserve(out.size() + std::size_t(count));
    for (u64 i = 0; i < count; ++i) {
        V v;
        if (!image.bind(offset + i * V::kSize, v))
            return false;
        out.push_back(v);
    }
    return count == wanted;
}

// As bindRun, but reports false when fewer than requested lay inside.
template <class V> bool bindAll(IfoImage& image, u64 offset, u64 count, std::vector<V>& out)
{
    if (count > 0 && !image.at(offset, u64(V::kSize) * count))
        return false;
    return bindRun(image, offset, count, out);
}

u64 tableOffset(u32 sector)
{
    return u64(sector) * kSectorSize;
}

// Binds a table's header view from its sector pointer. False when the
// pointer is 0, the header lies outside the image or the budget is spent:
// the table is then absent and its view stays unbound.
template <class V> bool bindTable(IfoImage& image, u32 sector, V& v)
{
    return image.table(sector, V::kSize) && image.bind(tableOffset(sector), v);
}

// An attribute block at offset when the image holds all of it.
AttrSet attrSetAt(const IfoImage& image, u64 offset)
{
    const u8* p = image.at(offset, AttrSet::kExtent);
    return p ? AttrSet(p) : AttrSet();
}

// A PGC information table's walk: count 8-byte search pointers from
// offset + 8 and the PGC each leads to (its start byte counted from
// offset), up to the first pointer or PGC that lies outside the image.
// Returns the number of pairs appended.
template <class Srp>
std::size_t parsePgcTable(IfoImage& image, u64 offset, unsigned count, std::vector<Srp>& srps,
                          std::vector<PgcData>& pgcs)
{
    std::size_t n = 0;
    for (; n < count; ++n) {
        Srp srp;
        if (!image.bind(offset + 8 + 8 * u64(n), srp))
            break;
        PgcData pgc;
        pgc.parse(image, offset + srp.pgcStartByte());
        if (!pgc.pgc.isBound())
            break;
        srps.push_back(srp);
        pgcs.push_back(pgc);
    }
    return n;
}

}  // namespace

// ----------------------------------------------------------------- PgcData

PgcData& PgcData::parse(IfoImage& image, u64 offset)
{
    const u8* p = image.at(offset, Pgc::kSize);
    if (!p || !image.spend(IfoImage::kPgcCost))
        return *this;
    pgc = Pgc(p);
    size = Pgc::kSize;
    auto grow = [this](u64 end) { size = u32(std::max<u64>(size, end)); };

    if (const unsigned c = pgc.commandTableOffset()) {
        if (image.bind(offset + c, cmdt)) {
            u64 at = offset + c + PgcCmdt::kSize;
            const unsigned counts[3] = {cmdt.numPreCommands(), cmdt.numPostCommands(), cmdt.numCellCommands()};
            std::vector<Command>* lists[3] = {&preCommands, &postCommands, &cellCommands};
            for (int k = 0; k < 3; ++k) {
                if (!bindRun(image, at, counts[k], *lists[k]))
                    break;
                at += u64(counts[k]) * Command::kSize;
            }
            grow(c + u64(PgcCmdt::kSize) +
                 u64(preCommands.size() + postCommands.size() + cellCommands.size()) * Command::kSize);
        }
    }
    if (const unsigned m = pgc.programMapOffset()) {
        if (image.bind(offset + m, programMap)) {
            grow(m + u64(ProgramMapEntry::kSize));
            bindRun(image, offset + m, pgc.numPrograms(), programMapEntries);
        }
    }
    if (const unsigned c = pgc.cellPlaybackOffset()) {
        bindRun(image, offset + c, pgc.numCells(), cells);
        if (!cells.empty())
            grow(c + u64(cells.size()) * CellPlayback::kSize);
    }
    if (const unsigned c = pgc.cellPositionOffset()) {
        if (image.bind(offset + c, cellPosition)) {
            grow(c + u64(CellPosition::kSize));
            bindRun(image, offset + c, pgc.numCells(), cellPositions);
        }
    }
    return *this;
}

// ------------------------------------------------------- menu PGCI units

void PgciLuData::parse(IfoImage& image, u64 offset)
{
    if (!image.bind(offset, lu))
        return;
    size = u32(LuPgcit::kSize + 8 * parsePgcTable(image, offset, lu.numPgcs(), srps, pgcs));
}

PgciUtData& PgciUtData::parse(IfoImage& image, u64 offset)
{
    if (!image.bind(offset, ut))
        return *this;
    bindRun(image, offset + PgciUt::kSize, ut.numLanguageUnits(), lus);
    for (const PgciLu& l : lus) {
        PgciLuData unit;
        unit.parse(image, offset + l.luStartByte());
        units.push_back(unit);
    }
    lastByte = ut.lastByte();
    return *this;
}

// -------------------------------------------------------------------- Vtsi

Vtsi& Vtsi::parse(const u8* data, u32 dataSize)
{
    image = IfoImage(data, dataSize);
    if (!image.bind(0, mat) || !mat.isValid()) {
        std::fputs("nosync\n", stderr);
        return *this;
    }
    menuAttributes = attrSetAt(image, VtsiMat::kMenuAttributes);
    titleAttributes = attrSetAt(image, VtsiMat::kTitleAttributes);

    // Part-of-title table: one list per title unit from its first entry to
    // the end of the table, and the entries split by unit.
    if (bindTable(image, mat.pttSrptSector(), pttSrpt)) {
        const u64 t = tableOffset(mat.pttSrptSector());
        const u32 last = pttSrpt.lastByte();
        bindRun(image, t + PttSrpt::kSize, pttSrpt.numTitles(), pttSrps);
        for (const PttSrp& srp : pttSrps) {
            PttList list;
            list.srp = srp;
            bindRun(image, t + srp.pttOffset(), image.entriesBelow(t, srp.pttOffset(), Ptt::kSize, last), list.ptts);
            pttLists.push_back(list);
        }
        if (!pttSrps.empty()) {
            const std::size_t n = pttSrps.size();
            std::size_t k = 1;
            ptts.emplace_back();
            u32 e = pttSrps[0].pttOffset();
            const u32 count = image.entriesBelow(t, e, Ptt::kSize, last);
            for (u32 i = 0; i < count; ++i, e += Ptt::kSize) {
                Ptt ptt;
                if (!image.bind(t + e, ptt))
                    break;
                ptts.back().push_back(ptt);
                if (k < n && e + Ptt::kSize >= pttSrps[k].pttOffset()) {
                    ptts.emplace_back();
                    ++k;
                }
            }
        }
    }

    // Time maps.
    if (bindTable(image, mat.tmaptiSector(), tmapti)) {
        const u64 t = tableOffset(mat.tmaptiSector());
        const unsigned m = tmapti.numTmaps();
        for (unsigned i = 0; i < m; ++i) {
            TmapData map;
            if (!image.bind(t + TmapTi::kSize + 4u * i, map.srp) || !image.bind(t + map.srp.tmapOffset(), map.tmap) ||
                !bindAll(image, t + map.srp.tmapOffset() + Tmap::kSize, map.tmap.numEntries(), map.entries))
                break;
            tmaps.push_back(map);
        }
    }

    // Title PGCs.
    if (bindTable(image, mat.pgcitSector(), pgcit)) {
        const u64 t = tableOffset(mat.pgcitSector());
        parsePgcTable(image, t, pgcit.numPgcs(), pgciSrps, pgcs);
    }

    if (image.table(mat.pgciUtSector(), PgciUt::kSize))
        menuPgciUt.parse(image, tableOffset(mat.pgciUtSector()));

    // Menu cells: the entries up to the table's end address (the count
    // field holds the number of VOB ids, which is not the number of cells).
    if (bindTable(image, mat.vtsmCadtSector(), menuCadt)) {
        const u64 t = tableOffset(mat.vtsmCadtSector());
        bindRun(image, t + Cadt::kSize, image.entriesBelow(t, Cadt::kSize, CellAdr::kSize, menuCadt.lastByte()),
                menuCellAdrs);
    }
    bindTable(image, mat.vtsmVobuAdmapSector(), menuVobuAdmap);
    if (bindTable(image, mat.cadtSector(), cadt)) {
        const u64 t = tableOffset(mat.cadtSector());
        bindRun(image, t + VtsCadt::kSize, image.entriesBelow(t, VtsCadt::kSize, VtsCellAdr::kSize, cadt.lastByte()),
                cellAdrs);
    }
    bindTable(image, mat.vobuAdmapSector(), vobuAdmap);
    return *this;
}

namespace {

template <class V> std::vector<V> mapEntries(const IfoImage& image, const VobuAdmap& map)
{
    std::vector<V> out;
    if (!map.isBound())
        return out;
    const u64 t = image.offsetOf(map.data());
    const u32 n = image.entriesBelow(t, VobuAdmap::kSize, 4, map.lastByte());
    out.reserve(n);
    for (u32 i = 0; i < n; ++i)
        out.push_back(V(image.at(t + 4 + 4u * i, 4)));
    return out;
}

}  // namespace

std::vector<VobuAdr> Vtsi::titleVobus() const
{
    return mapEntries<VobuAdr>(image, vobuAdmap);
}
std::vector<VobuAdr> Vtsi::menuVobus() const
{
    return mapEntries<VobuAdr>(image, menuVobuAdmap);
}

// -------------------------------------------------------------------- Vmgi

Vmgi& Vmgi::parse(const u8* data, u32 dataSize)
{
    image = IfoImage(data, dataSize);
    if (!image.bind(0, mat) || !mat.isValid())
        return *this;
    menuAttributes = attrSetAt(image, VmgiMat::kMenuAttributes);
    firstPlayPgc.parse(image, VmgiMat::kFirstPlayPgc);

    if (bindTable(image, mat.ttSrptSector(), ttSrpt)) {
        const u64 t = tableOffset(mat.ttSrptSector());
        bindRun(image, t + TtSrpt::kSize, ttSrpt.numTitles(), ttSrps);
    }

    if (bindTable(image, mat.vmgmPgciUtSector(), menuPgciUt)) {
        const u64 t = tableOffset(mat.vmgmPgciUtSector());
        bindRun(image, t + VmgmPgciUt::kSize, menuPgciUt.numLanguageUnits(), menuPgciLus);
        for (const VmgmPgciLu& lu : menuPgciLus) {
            const u64 u = t + lu.luStartByte();
            VmgmLuPgcit unit;
            if (!image.bind(u, unit))
                break;
            menuLuPgcits.push_back(unit);
            std::vector<VmgmLuPgciSrp> srps;
            std::vector<PgcData> pgcs;
            parsePgcTable(image, u, unit.numPgcs(), srps, pgcs);
            menuLuPgciSrps.push_back(srps);
            menuPgcs.push_back(pgcs);
        }
    }

    // Title set attributes: the records lie directly behind the offsets.
    if (bindTable(image, mat.vtsAtrtSector(), vtsAtrt)) {
        const u64 t = tableOffset(mat.vtsAtrtSector());
        const unsigned n = vtsAtrt.numTitleSets();
        if (bindAll(image, t + VtsAtrt::kSize, n, vtsAtrtSrps))
            bindRun(image, t + VtsAtrt::kSize + 4u * n, n, vtsAtrData);
    }

    if (bindTable(image, mat.vmgmCadtSector(), menuCadt)) {
        const u64 t = tableOffset(mat.vmgmCadtSector());
        bindRun(image, t + Cadt::kSize, image.entriesBelow(t, Cadt::kSize, CellAdr::kSize, menuCadt.lastByte()),
                menuCellAdrs);
    }
    if (bindTable(image, mat.vmgmVobuAdmapSector(), menuVobuAdmap)) {
        const std::vector<VmgVobuAdr> entries = menuVobus();
        if (!entries.empty())
            lastMenuVobu = entries.back();
    }
    return *this;
}

std::vector<VmgVobuAdr> Vmgi::menuVobus() const
{
    return mapEntries<VmgVobuAdr>(image, menuVobuAdmap);
}

}  // namespace ifo
}  // namespace qorv
