// The editable IFO model: plain records that own their data and describe
// VIDEO_TS.IFO (VmgInfo), a title set's VTS_nn_0.IFO (VtsInfo) and one
// program chain (PgcInfo). They are built from scratch by the authoring,
// loaded from an image by loadVmgInfo/loadVtsInfo, dumped by IfoPrint.h
// and written back by IfoWriter.h. All numbers are 32-bit signed unless
// stated; sectors count 2048 bytes; a flag is an int used as a boolean.
#pragma once

#include "DvdTypes.h"

#include <string>
#include <vector>

namespace qorv {
namespace ifo {

struct ColorInfo {
    int Y = 0, Cr = 0, Cb = 0;
    ColorInfo() = default;
    ColorInfo(int y, int cr, int cb) : Y(y), Cr(cr), Cb(cb) {}
};

// The sub-picture stream numbers of one control entry for 4:3, wide,
// letterbox and pan-scan display; -1 = not available.
struct SubpictureControlInfo {
    int fourbythree = -1, wide = -1, letterbox = -1, panscan = -1;
    SubpictureControlInfo() = default;
    SubpictureControlInfo(int a, int b, int c, int d) : fourbythree(a), wide(b), letterbox(c), panscan(d) {}
};

// One navigation command: byte 0 = cmdtype x 32 + direct x 16 + set,
// byte 1 = dirCmp x 128 + cmp x 16 + cmd, then three 16-bit operands.
struct CommandInfo {
    int cmdtype = 0;
    bool direct = false;
    int set = 0;
    bool dirCmp = false;
    int cmp = 0, cmd = 0, op1 = 0, op2 = 0, op3 = 0;
    CommandInfo() = default;
    CommandInfo(int cmdtype, bool direct, int set, bool dirCmp, int cmp, int cmd, int op1, int op2, int op3)
        : cmdtype(cmdtype), direct(direct), set(set), dirCmp(dirCmp), cmp(cmp), cmd(cmd), op1(op1), op2(op2), op3(op3)
    {}
};

struct CellPlaybackInfo {
    int seamlessplayback = 0;     // category byte 0 bit 3
    int stcdiscontinuity = 0;     // bit 1
    int seamlessanglechange = 0;  // bit 0
    int stilltime = 0;            // byte 2 (255 = infinite)
    u32 startcfvobu = 0;          // first VOBU start sector
    u32 endcfilvu = 0;            // first ILVU end sector
    u32 startclvobu = 0;          // last VOBU start sector
    u32 endclvobu = 0;            // last VOBU end sector
    int commandnumber = 0;        // byte 3
    int numframes = 0;            // the playback time as a frame count
    int framerate = 1;
};

struct CellPositionInfo {
    int vobid = 0, cellid = 0;
    CellPositionInfo() = default;
    CellPositionInfo(int vobid, int cellid) : vobid(vobid), cellid(cellid) {}
};

struct CellAddressInfo {
    int vobid = 0, cellid = 0;
    u32 start = 0, end = 0;
    CellAddressInfo() = default;
    CellAddressInfo(int vobid, int cellid, u32 start, u32 end) : vobid(vobid), cellid(cellid), start(start), end(end) {}
};

// One program chain.
struct PgcInfo {
    int numprograms = 0;
    int numcells = 0;
    int framerate = 0;  // 25 or 30
    u32 useroperationcontrol = 0;
    ColorInfo palette[16];
    std::vector<CommandInfo> precommands;
    std::vector<CommandInfo> postcommands;
    std::vector<CommandInfo> cellcommands;
    int audiocontrol[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // stream number, -1 = not available
    SubpictureControlInfo subpicturecontrol[32];
    std::vector<CellPlaybackInfo> cells;
    std::vector<CellPositionInfo> cellpositions;
    std::vector<unsigned> programmap;  // entry cell of each program (1-based)
    int numentrycell = 0;              // first byte of the program map
    int numframes = 0;                 // the playback time as a frame count
    int hascmdt = 0;
    int haspgmap = 0;
    int hascpbit = 0;
    int hascposit = 0;
    int nextpgcn = 0;
    int prevpgcn = 0;
    int gouppgcn = 0;
    // PGC still time (0xA2) and playback mode (0xA3), kept so that a loaded
    // chain is written back as it was.
    int stilltime = 0;
    int playbackmode = 0;
};

struct AudioAttrInfo {
    int codingmode = 0;  // 0 AC-3, 2 MPEG, 3 MPEG with extension, 4 PCM, 6 DTS, 7 SDDS
    int freq = 0;        // 0 48 kHz, 1 96 kHz
    int quant = 0;
    int type = 0;      // language type
    int channels = 0;  // the count, not count - 1
    char language[2] = {0, 0};
    int code = 0;  // code extension
    AudioAttrInfo() = default;
    AudioAttrInfo(int codingmode, int freq, int channels, int quant = 0, int type = 0)
        : codingmode(codingmode), freq(freq), quant(quant), type(type), channels(channels)
    {}
};

struct SubpictureAttrInfo {
    int mode = 0;
    int type = 0;
    char language[2] = {0, 0};
    int code = 0;
    SubpictureAttrInfo() = default;
    SubpictureAttrInfo(int mode, int type) : mode(mode), type(type) {}
};

struct AttrSetInfo {
    int videocompressionmode = 0;  // 0 MPEG-1, 1 MPEG-2
    int tvsystem = 0;              // 0 NTSC, 1 PAL
    int displaymode = 0;
    int aspectRation = 0;  // 0 4:3, 3 16:9
    std::vector<AudioAttrInfo> audio;
    std::vector<SubpictureAttrInfo> subpictures;
    // Video attribute byte 1: the picture size code (bits 3-2: 0 720,
    // 1 704, 2 352, 3 352 with half the lines) and its other bits (closed
    // captions, letterbox, film mode), kept so that they are written back.
    int resolution = 0;
    int videoflags = 0;
};

struct VtsAttrInfo {
    AttrSetInfo menu;
    AttrSetInfo title;
};

// One TT_SRPT entry.
struct TitleInfo {
    int playbacktype = 0, numangles = 0, numparts = 0, parentalid = 0, vtsnumber = 0, vtstitlenumber = 0;
    u32 startvts = 0;
    TitleInfo() = default;
    TitleInfo(int playbacktype, int numangles, int numparts, int parentalid, int vtsnumber, int vtstitlenumber,
              u32 startvts)
        : playbacktype(playbacktype), numangles(numangles), numparts(numparts), parentalid(parentalid),
          vtsnumber(vtsnumber), vtstitlenumber(vtstitlenumber), startvts(startvts)
    {}
};

struct PttInfo {
    int pgcn = 0, pgn = 0;
    PttInfo() = default;
    PttInfo(int pgcn, int pgn) : pgcn(pgcn), pgn(pgn) {}
};

// A VTS_PGCIT search pointer.
struct PgciSrpInfo {
    int entry = 0, titlenumber = 0, blockmode = 0, blocktype = 0, parentalmask = 0;
    PgciSrpInfo() = default;
    PgciSrpInfo(int entry, int titlenumber, int blockmode, int blocktype, int parentalmask)
        : entry(entry), titlenumber(titlenumber), blockmode(blockmode), blocktype(blocktype), parentalmask(parentalmask)
    {}
};

// A language unit search pointer: language and the menu existence flags
// (bits 7 to 3: title or root menu, sub-picture, audio, angle and
// part-of-title menu).
struct PgciLuHdrInfo {
    char language[2] = {0, 0};
    int titleorrootmenu = 0, subpicturemenu = 0, audiomenu = 0, anglemenu = 0, pttmenu = 0;
    PgciLuHdrInfo() = default;
    PgciLuHdrInfo(int f7, int f6, int f5, int f4, int f3)
        : titleorrootmenu(f7), subpicturemenu(f6), audiomenu(f5), anglemenu(f4), pttmenu(f3)
    {}
};

// A PGC search pointer of a language unit.
struct LuPgciSrpInfo {
    int entry = 0, menuid = 0, blockmode = 0, blocktype = 0, parental = 0;
    LuPgciSrpInfo() = default;
    LuPgciSrpInfo(int entry, int menuid, int blockmode, int blocktype, int parental)
        : entry(entry), menuid(menuid), blockmode(blockmode), blocktype(blocktype), parental(parental)
    {}
};

// One language unit's PGC table.
struct PgciLuInfo {
    std::vector<LuPgciSrpInfo> srps;
    std::vector<PgcInfo> pgcs;
};

// Language units: header k goes with unit k (a header without a unit is
// written with an empty PGC table).
struct PgciUtInfo {
    std::vector<PgciLuHdrInfo> headers;
    std::vector<PgciLuInfo> units;
};

struct TmapEntryInfo {
    int discontinuity = 0;
    u32 sector = 0;
    TmapEntryInfo() = default;
    TmapEntryInfo(int discontinuity, u32 sector) : discontinuity(discontinuity), sector(sector) {}
};

struct TmapInfo {
    int timeunit = 0;  // seconds
    std::vector<TmapEntryInfo> entries;
};

// VIDEO_TS.IFO.
struct VmgInfo {
    int version = 0;     // VMGI_MAT byte 0x21
    int region = 0;      // byte 0x23
    int numvolumes = 0;  // 0x26
    int volume = 0;      // 0x28
    int diskside = 0;    // byte 0x2A, low 2 bits
    int numtitles = 0;   // number of title sets, byte 0x3F low 6 bits
    std::string providerid;
    int vobsize = 0;  // sectors of VIDEO_TS.VOB
    AttrSetInfo menuattr;
    std::vector<VtsAttrInfo> vtsattrs;
    PgcInfo firstplaypgc;
    std::vector<TitleInfo> titles;
    std::vector<PgciUtInfo> menupgciut;
    std::vector<CellAddressInfo> menucelladdresses;
    std::vector<u32> menuvobus;

    VmgInfo() = default;
    VmgInfo(int version, int region, int numvolumes, int volume, int diskside, int numtitles, int vobsize)
        : version(version), region(region), numvolumes(numvolumes), volume(volume), diskside(diskside),
          numtitles(numtitles), vobsize(vobsize)
    {}
};

// VTS_nn_0.IFO.
struct VtsInfo {
    int version = 0;          // VTSI_MAT byte 0x21
    int applicationtype = 0;  // byte 0x25, low 4 bits
    int menuvobsize = 0;      // sectors of VTS_nn_0.VOB
    int titlevobsize = 0;     // sectors of VTS_nn_1.VOB and following
    int numvobs = 0;          // VOB ids of VTS_C_ADT
    int startvstsmvobs = 0;   // VTSI_MAT 0xC0
    int startvststvobs = 0;   // VTSI_MAT 0xC4
    AttrSetInfo menuattr;
    AttrSetInfo titleattr;
    std::vector<std::vector<PttInfo>> ptts;  // one list per title
    std::vector<PgciSrpInfo> pgcisrps;
    std::vector<PgcInfo> pgcs;
    std::vector<PgciUtInfo> menupgciut;
    std::vector<TmapInfo> tmaps;
    std::vector<CellAddressInfo> menucelladdresses;
    std::vector<u32> menuvobus;  // relative to the start of the menu VOBs
    std::vector<CellAddressInfo> celladdresses;
    std::vector<u32> vobus;  // relative to the start of the title VOBs

    VtsInfo() = default;
    VtsInfo(int version, int applicationtype, int menuvobsize, int titlevobsize, int numvobs)
        : version(version), applicationtype(applicationtype), menuvobsize(menuvobsize), titlevobsize(titlevobsize),
          numvobs(numvobs)
    {}
};

// Frame count at a rate as hours, minutes, seconds and frames (the
// fraction of a second times the rate, rounded to nearest); all 0 for a
// rate of 0, below 0 or not a number.
void framesToTime(int frames, double rate, int& hours, int& minutes, int& seconds, int& restFrames);

// Parse the image (bounded by size) and convert it into the model; the
// image must stay valid during the call only. 0 when the image was
// recognised, 1 when not (the model is then untouched).
int loadVmgInfo(const u8* image, int size, VmgInfo* model);
int loadVtsInfo(const u8* image, int size, VtsInfo* model);

}  // namespace ifo
}  // namespace qorv
