// The IFO reader: parses the image of VTS_nn_0.IFO (Vtsi) or VIDEO_TS.IFO
// (Vmgi), held whole in memory, into models of views. Nothing is copied:
// every member is a view into the image, a vector of views or one of the
// smaller parsed models below, so the image must outlive the model and
// every copy of it. A model is a value: copies share the image.
//
// Parsing is bounded by the image size. A table whose header lies outside
// the image is absent (its members stay null or empty); the entries of a
// list are read up to the first one that would reach past the end. The
// caller learns whether the file was recognised from the header view's
// isValid().
#pragma once

#include "IfoImage.h"
#include "IfoViews.h"

#include <vector>

namespace qorv {
namespace ifo {

struct PgcInfo;
struct VmgInfo;
struct VtsInfo;

// One program chain.
struct PgcData {
    // Bytes from the PGC start to the end of the furthest structure read
    // (at least the 236-byte header).
    u32 size = 0;
    Pgc pgc;
    PgcCmdt cmdt;  // null without a command table
    std::vector<Command> preCommands;
    std::vector<Command> postCommands;
    std::vector<Command> cellCommands;
    ProgramMapEntry programMap;  // the first entry; null without a map
    std::vector<CellPlayback> cells;
    CellPosition cellPosition;  // the first entry; null without the table
    // The whole program map (one entry per program) and cell position table
    // (one per cell), as far as they lie inside the image.
    std::vector<ProgramMapEntry> programMapEntries;
    std::vector<CellPosition> cellPositions;

    // Parses the PGC at the image offset; a PGC whose header does not fit
    // leaves the model empty (pgc unbound).
    PgcData& parse(IfoImage& image, u64 offset);
    // Appends to and sets the editable record (IfoModel.h).
    void toPgcInfo(PgcInfo& info) const;
};

// One title unit of the part-of-title table: its offset view and the
// entries from its first one to the end of the table.
struct PttList {
    PttSrp srp;
    std::vector<Ptt> ptts;
};

// One time map: its offset view, its header and its entries.
struct TmapData {
    TmapSrp srp;
    Tmap tmap;
    std::vector<TmapEntry> entries;
};

// One menu language unit.
struct PgciLuData {
    u32 size = 0;  // 8 + 8 x number of PGCs read
    LuPgcit lu;
    std::vector<LuPgciSrp> srps;
    std::vector<PgcData> pgcs;

    void parse(IfoImage& image, u64 offset);
};

// A menu PGCI unit table of a title set.
struct PgciUtData {
    u32 lastByte = 0;
    PgciUt ut;
    std::vector<PgciLu> lus;
    std::vector<PgciLuData> units;

    PgciUtData& parse(IfoImage& image, u64 offset);
};

// A parsed VTS_nn_0.IFO.
struct Vtsi {
    VtsiMat mat;
    Pgcit pgcit;
    std::vector<PgciSrp> pgciSrps;
    AttrSet menuAttributes;   // at VtsiMat::kMenuAttributes
    AttrSet titleAttributes;  // at VtsiMat::kTitleAttributes
    PttSrpt pttSrpt;
    std::vector<PttList> pttLists;
    std::vector<PttSrp> pttSrps;
    std::vector<std::vector<Ptt>> ptts;  // the entries split by title unit
    TmapTi tmapti;
    std::vector<TmapData> tmaps;
    PgciUtData menuPgciUt;
    Cadt menuCadt;
    std::vector<CellAdr> menuCellAdrs;
    VobuAdmap menuVobuAdmap;
    VtsCadt cadt;
    std::vector<VtsCellAdr> cellAdrs;
    VobuAdmap vobuAdmap;
    std::vector<PgcData> pgcs;  // one per VTS_PGCIT search pointer
    IfoImage image;             // the bounds of the parsed image

    // Call once on a fresh model. An image without "DVDVIDEO-VTS" writes
    // "nosync\n" to the standard error stream and binds only the header
    // view (none when the image is shorter than it).
    Vtsi& parse(const u8* image, u32 size);

    // The entries of the title and menu VOBU address maps (from offset 4
    // while below the map's end address, inside the image).
    std::vector<VobuAdr> titleVobus() const;
    std::vector<VobuAdr> menuVobus() const;

    // Appends to and sets the editable model (IfoModel.h).
    void toVtsInfo(VtsInfo& info) const;
};

// A parsed VIDEO_TS.IFO.
struct Vmgi {
    std::vector<std::vector<PgcData>> menuPgcs;  // one inner vector per language unit
    PgcData firstPlayPgc;                        // at VmgiMat::kFirstPlayPgc
    VmgiMat mat;
    AttrSet menuAttributes;  // at VmgiMat::kMenuAttributes
    Cadt menuCadt;
    VobuAdmap menuVobuAdmap;
    VmgVobuAdr lastMenuVobu;  // the last entry of the menu VOBU map
    VmgmPgciUt menuPgciUt;
    std::vector<VmgmLuPgcit> menuLuPgcits;
    std::vector<VmgmPgciLu> menuPgciLus;
    std::vector<std::vector<VmgmLuPgciSrp>> menuLuPgciSrps;
    VtsAtrt vtsAtrt;
    std::vector<VtsAtrtSrp> vtsAtrtSrps;
    std::vector<VtsAtrData> vtsAtrData;
    TtSrpt ttSrpt;
    std::vector<TtSrp> ttSrps;
    std::vector<CellAdr> menuCellAdrs;  // the VMGM_C_ADT entries
    IfoImage image;

    // Call once on a fresh model. An image without "DVDVIDEO-VMG" binds only
    // the header view, without a message.
    Vmgi& parse(const u8* image, u32 size);

    std::vector<VmgVobuAdr> menuVobus() const;

    // Appends to and sets the editable model (IfoModel.h).
    void toVmgInfo(VmgInfo& info) const;
};

}  // namespace ifo
}  // namespace qorv
