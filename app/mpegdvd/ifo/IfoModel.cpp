/*
 * Turns the raw image of a DVD information file into plain, editable models. loadVmgInfo and
 * loadVtsInfo parse the image into views, stop if its header is not valid, and let toVmgInfo or
 * toVtsInfo copy the values over; those in turn use toAttrSetInfo for stream attributes and
 * toPgcInfo for program chains. The copying appends to the model's lists and leaves fields of
 * absent structures as they were, so it expects a freshly made model. Since the values are copied
 * out, the image buffer can be reused for the next file, as DvdTitleReader::load does.
 */
#include "IfoModel.h"

#include "IfoReader.h"

#include <cmath>

namespace qorv {
namespace ifo {

// Splits a frame count into a clock time plus leftover frames. At rate 30, 110000 frames are
// 3666.67 seconds: 1 hour, 1 minute, 6 seconds and 20 frames.
void framesToTime(int frames, double rate, int& hours, int& minutes, int& seconds, int& restFrames)
{
    hours = minutes = seconds = restFrames = 0;
    // Written as a negation so that NaN is caught along with zero and negative rates; all four
    // results are then 0.
    if (!(rate > 0))
        return;
    const double total = frames / rate;
    const double whole = std::floor(total);
    const s64 s = s64(whole);
    hours = int(s / 3600);
    minutes = int(s / 60 % 60);
    seconds = int(s % 60);
    // The fraction of a second rarely multiplies back to an exact integer, so adding 0.5 rounds it
    // instead of letting the cast lose a frame.
    restFrames = int((total - whole) * rate + 0.5);
}

namespace {

// Rate bits of 0xC0 mean the NTSC rate, counted here as a whole 30 frames; every other value, also
// an unset one, counts as 25.
int frameRateOf(const PlaybackTime& t)
{
    return t.frameRate() == 0xC0 ? 30 : 25;
}

// Counts with the same whole rate as frameRateOf, so a model's numframes and framerate belong
// together. A time of 0:01:02 and 5 frames at 25 gives 62 * 25 + 5 = 1555.
int frameCountOf(const PlaybackTime& t)
{
    return int(((t.hours() * 60 + t.minutes()) * 60 + t.seconds()) * unsigned(frameRateOf(t)) + t.frames());
}

CommandInfo commandOf(const Command& c)
{
    return CommandInfo(int(c.type()), c.direct(), int(c.setOperation()), c.directCompare(), int(c.compareOperation()),
                       int(c.command()), int(c.operand(0)), int(c.operand(1)), int(c.operand(2)));
}

// A template because menu and title cell address tables have separate view types with the same
// accessors.
template <class Adr> CellAddressInfo cellAddressOf(const Adr& a)
{
    return CellAddressInfo(int(a.vobId()), int(a.cellId()), a.startSector(), a.lastSector());
}

// Serves the menu chain entries of both the title sets and the video manager, whose view types
// differ.
template <class Srp> LuPgciSrpInfo luSrpOf(const Srp& s)
{
    return LuPgciSrpInfo(s.entry(), int(s.menuId()), int(s.blockMode() & 1), int(s.blockType() & 1),
                         int(s.menuParentalMask()));
}

template <class Lu> PgciLuHdrInfo luHeaderOf(const Lu& lu)
{
    const unsigned f = lu.menuExistence();
    PgciLuHdrInfo h((f & Lu::kTitleOrRootMenu) != 0, (f & Lu::kSubpictureMenu) != 0, (f & Lu::kAudioMenu) != 0,
                    (f & Lu::kAngleMenu) != 0, (f & Lu::kPttMenu) != 0);
    // Two bare letters are copied and no terminator is written, so language is not to be handled
    // as a C string on the strength of this code.
    h.language[0] = char(lu.languageCode()[0]);
    h.language[1] = char(lu.languageCode()[1]);
    return h;
}

// An unbound chain gives a default PgcInfo rather than nothing. Callers append it all the same, so
// chain numbers keep matching list positions; DvdTitleReader::setPgc then rejects such a chain
// because it has no cells.
PgcInfo pgcInfoOf(const PgcData& d)
{
    PgcInfo info;
    d.toPgcInfo(info);
    return info;
}

}  // namespace

void AttrSet::toAttrSetInfo(AttrSetInfo& info) const
{
    const VideoAttr v = video();
    info.videocompressionmode = int(v.codingMode());
    info.tvsystem = int(v.standard());
    info.displaymode = int(v.displayMode());
    info.aspectRation = int(v.aspectRatio());
    info.resolution = int(v.resolution());
    info.videoflags = int(v.flags());
    for (unsigned i = 0; i < audioCount(); ++i) {
        const AudioAttr a = audio(i);
        // The disc stores the channel count less one, so a stored 1 becomes 2 channels and a
        // stored 5 becomes 6.
        AudioAttrInfo r(int(a.codingMode()), int(a.sampleRateCode()), int(a.channels()) + 1, int(a.quantization()),
                        int(a.languageType()));
        r.language[0] = char(a.languageCode()[0]);
        r.language[1] = char(a.languageCode()[1]);
        r.code = int(a.codeExtension());
        info.audio.push_back(r);
    }
    for (unsigned i = 0; i < subpictureCount(); ++i) {
        const SubpictureAttr s = subpicture(i);
        SubpictureAttrInfo r(int(s.codingMode()), int(s.languageType()));
        r.language[0] = char(s.languageCode()[0]);
        r.language[1] = char(s.languageCode()[1]);
        r.code = int(s.codeExtension());
        info.subpictures.push_back(r);
    }
}

void PgcData::toPgcInfo(PgcInfo& info) const
{
    if (!pgc.isBound())
        return;
    info.numprograms = int(pgc.numPrograms());
    info.numcells = int(pgc.numCells());
    // Only bit 24 of the top byte is a user operation.
    info.useroperationcontrol = pgc.userOperations() & 0x01FFFFFFu;
    // The list position is the stream number, so streams that are not available keep their default
    // entry instead of closing the gap.
    for (unsigned i = 0; i < 8; ++i)
        if (pgc.audioStreamAvailable(i))
            info.audiocontrol[i] = int(pgc.audioStreamNumber(i));
    for (unsigned i = 0; i < 32; ++i)
        if (pgc.subpictureStreamAvailable(i))
            info.subpicturecontrol[i] =
                SubpictureControlInfo(int(pgc.subpictureStreamNumber(i, 0)), int(pgc.subpictureStreamNumber(i, 1)),
                                      int(pgc.subpictureStreamNumber(i, 2)), int(pgc.subpictureStreamNumber(i, 3)));
    info.prevpgcn = int(pgc.prevPgc());
    info.nextpgcn = int(pgc.nextPgc());
    info.gouppgcn = int(pgc.goUpPgc());
    info.stilltime = int(pgc.stillTime());
    info.playbackmode = int(pgc.playbackMode());
    for (unsigned i = 0; i < 16; ++i) {
        const u8* c = pgc.paletteEntry(i);
        // A palette entry takes four bytes, of which the first carries no colour and is left out.
        info.palette[i] = ColorInfo(c[1], c[2], c[3]);
    }
    // Despite their names, hascmdt, haspgmap, hascpbit and hascposit hold the table's offset
    // within the chain, with 0 for a table that is absent or could not be bound.
    info.hascmdt = cmdt.isBound() ? int(pgc.commandTableOffset()) : 0;
    for (const Command& c : preCommands)
        info.precommands.push_back(commandOf(c));
    for (const Command& c : postCommands)
        info.postcommands.push_back(commandOf(c));
    for (const Command& c : cellCommands)
        info.cellcommands.push_back(commandOf(c));
    info.haspgmap = programMap.isBound() ? int(pgc.programMapOffset()) : 0;
    if (programMap.isBound()) {
        info.numentrycell = int(programMap.entryCell());
        for (const ProgramMapEntry& e : programMapEntries)
            info.programmap.push_back(e.entryCell());
    }
    // Cells that are announced but could not be read give 0. A chain that announces no cells keeps
    // its stored offset, since nothing is missing there.
    info.hascpbit = (pgc.numCells() == 0 || !cells.empty()) ? int(pgc.cellPlaybackOffset()) : 0;
    for (const CellPlayback& c : cells) {
        CellPlaybackInfo r;
        r.seamlessplayback = c.seamlessPlayback();
        r.stcdiscontinuity = c.stcDiscontinuity();
        r.seamlessanglechange = c.seamlessAngleChange();
        r.stilltime = int(c.stillTime());
        // startcfvobu and endclvobu are the outer bounds of the cell, both inclusive;
        // DvdTitleReader builds its sector runs from these two.
        r.startcfvobu = c.firstVobuStart();
        r.endcfilvu = c.firstIlvuEnd();
        r.startclvobu = c.lastVobuStart();
        r.endclvobu = c.lastVobuEnd();
        r.commandnumber = int(c.commandNumber());
        r.framerate = frameRateOf(c.playbackTime());
        r.numframes = frameCountOf(c.playbackTime());
        info.cells.push_back(r);
    }
    info.hascposit = cellPosition.isBound() ? int(pgc.cellPositionOffset()) : 0;
    for (const CellPosition& c : cellPositions)
        info.cellpositions.push_back(CellPositionInfo(int(c.vobId()), int(c.cellId())));
    // The chain's length comes from its own time field and is not added up from the cells, so
    // changing a cell's numframes leaves this value as it is.
    info.framerate = frameRateOf(pgc.playbackTime());
    info.numframes = frameCountOf(pgc.playbackTime());
}

void Vtsi::toVtsInfo(VtsInfo& info) const
{
    // Nothing has been written at this point, so an invalid header leaves the model untouched.
    if (!mat.isValid())
        return;
    info.version = int(mat.version());
    info.applicationtype = int(mat.applicationType());
    info.startvstsmvobs = int(mat.menuVobStart());
    info.startvststvobs = int(mat.titleVobStart());
    // The VOB sizes as the header describes the title set: menu VOBs from
    // their start to the title VOBs, title VOBs up to the backup IFO.
    const u32 vtsiSectors = mat.vtsiLastSector() + 1;
    // A menu start at sector 20 and a title start at 500 give 480 sectors. If either area is
    // absent, its start is 0 and the size is not set.
    if (mat.menuVobStart() != 0 && mat.titleVobStart() > mat.menuVobStart())
        info.menuvobsize = int(mat.titleVobStart() - mat.menuVobStart());
    // With the last sector 9999, the title start 500 and 16 IFO sectors, the size is 10000 - 500 -
    // 16 = 9484. The values are unsigned, so the comparison must come first: a header with
    // inconsistent sectors would otherwise wrap to a huge size.
    if (mat.titleVobStart() != 0 && mat.lastSector() + 1 >= mat.titleVobStart() + vtsiSectors)
        info.titlevobsize = int(mat.lastSector() + 1 - mat.titleVobStart() - vtsiSectors);

    if (menuAttributes.isBound())
        menuAttributes.toAttrSetInfo(info.menuattr);
    if (titleAttributes.isBound())
        titleAttributes.toAttrSetInfo(info.titleattr);
    for (const std::vector<Ptt>& title : ptts) {
        std::vector<PttInfo> list;
        // Only the low byte of the program number is kept.
        for (const Ptt& e : title)
            list.push_back(PttInfo(int(e.pgcNumber()), int(e.programNumber() & 0xFFu)));
        info.ptts.push_back(list);
    }
    for (const PgciSrp& s : pgciSrps)
        info.pgcisrps.push_back(PgciSrpInfo(s.entry(), int(s.titleNumber()), int(s.blockMode()), int(s.blockType()),
                                            int(s.parentalMask())));
    // The position in this list is the 0-based chain number that setPgc takes, so the order must
    // stay that of the parsed chains.
    for (const PgcData& d : pgcs)
        info.pgcs.push_back(pgcInfoOf(d));
    // Each language unit becomes a PgciUtInfo of its own, with exactly one header and at most one
    // unit. When the unit's data is not bound, the header is still added and units stays empty, so
    // code that reads units must check for that.
    for (std::size_t j = 0; j < menuPgciUt.lus.size(); ++j) {
        PgciUtInfo ut;
        ut.headers.push_back(luHeaderOf(menuPgciUt.lus[j]));
        if (j < menuPgciUt.units.size() && menuPgciUt.units[j].lu.isBound()) {
            const PgciLuData& u = menuPgciUt.units[j];
            PgciLuInfo unit;
            for (const LuPgciSrp& s : u.srps)
                unit.srps.push_back(luSrpOf(s));
            for (const PgcData& d : u.pgcs)
                unit.pgcs.push_back(pgcInfoOf(d));
            ut.units.push_back(unit);
        }
        info.menupgciut.push_back(ut);
    }
    for (const TmapData& m : tmaps) {
        TmapInfo map;
        map.timeunit = int(m.tmap.timeUnit());
        for (const TmapEntry& e : m.entries)
            map.entries.push_back(TmapEntryInfo(e.discontinuity(), e.sector()));
        info.tmaps.push_back(map);
    }
    for (const CellAdr& a : menuCellAdrs)
        info.menucelladdresses.push_back(cellAddressOf(a));
    for (const VobuAdr& v : menuVobus())
        info.menuvobus.push_back(v.sector());
    // The number of VOBs is stored apart from the address list because a VOB can have several
    // cells, which makes the list longer than this count.
    if (cadt.isBound())
        info.numvobs = int(cadt.numVobIds());
    for (const VtsCellAdr& a : cellAdrs)
        info.celladdresses.push_back(cellAddressOf(a));
    for (const VobuAdr& v : titleVobus())
        info.vobus.push_back(v.sector());
}

void Vmgi::toVmgInfo(VmgInfo& info) const
{
    if (!mat.isValid())
        return;
    if (menuAttributes.isBound())
        menuAttributes.toAttrSetInfo(info.menuattr);
    info.version = int(mat.version());
    info.region = int(mat.region());
    info.numvolumes = int(mat.numVolumes());
    info.volume = int(mat.volume());
    info.diskside = int(mat.discSide());
    info.numtitles = int(mat.numTitleSets());
    const char* id = reinterpret_cast<const char*>(mat.providerId());
    std::size_t n = 0;
    // The provider id is a fixed field of 32 bytes that need not end in a zero, so the scan stops
    // at the first zero or after 32 characters, whichever comes first.
    while (n < 32 && id[n])
        ++n;
    info.providerid.assign(id, n);
    // The length of this list is also how many title set files DvdTitleReader::load tries to read.
    for (const TtSrp& t : ttSrps)
        info.titles.push_back(TitleInfo(int(t.playbackType()), int(t.numAngles()), int(t.numParts()),
                                        int(t.parentalMask()), int(t.vtsNumber()), int(t.vtsTitleNumber()),
                                        t.vtsStartSector()));

    // The menu VOB size as the header describes the video manager.
    const u32 vmgiSectors = mat.vmgiLastSector() + 1;
    // The same sum as for a title set, with the same guard against unsigned wrap: last sector 999,
    // menu start 16 and 8 IFO sectors give 1000 - 16 - 8 = 976.
    if (mat.menuVobStart() != 0 && mat.lastSector() + 1 >= mat.menuVobStart() + vmgiSectors)
        info.vobsize = int(mat.lastSector() + 1 - mat.menuVobStart() - vmgiSectors);
    for (const VtsAtrData& r : vtsAtrData) {
        VtsAttrInfo a;
        r.menuAttributes().toAttrSetInfo(a.menu);
        r.titleAttributes().toAttrSetInfo(a.title);
        info.vtsattrs.push_back(a);
    }
    // Without a first play chain the call returns at once and firstplaypgc keeps its defaults.
    firstPlayPgc.toPgcInfo(info.firstplaypgc);
    for (std::size_t j = 0; j < menuPgciLus.size(); ++j) {
        PgciUtInfo ut;
        ut.headers.push_back(luHeaderOf(menuPgciLus[j]));
        // The parsed menu data lies in parallel lists that share the index j. Only menuLuPgcits is
        // checked for length, so menuLuPgciSrps and menuPgcs must have at least as many entries as
        // it does.
        if (j < menuLuPgcits.size()) {
            PgciLuInfo unit;
            for (const VmgmLuPgciSrp& s : menuLuPgciSrps[j])
                unit.srps.push_back(luSrpOf(s));
            for (const PgcData& d : menuPgcs[j])
                unit.pgcs.push_back(pgcInfoOf(d));
            ut.units.push_back(unit);
        }
        info.menupgciut.push_back(ut);
    }
    for (const CellAdr& a : menuCellAdrs)
        info.menucelladdresses.push_back(cellAddressOf(a));
    for (const VmgVobuAdr& v : menuVobus())
        info.menuvobus.push_back(v.sector());
}

int loadVmgInfo(const u8* image, int size, VmgInfo* model)
{
    // The size is tested while still signed, because a negative value would turn into a very large
    // u32 in the call to parse.
    if (!image || !model || size <= 0)
        return 1;
    Vmgi vmgi;
    vmgi.parse(image, u32(size));
    // The result is 1 for bad arguments and for an image without a valid header; in both cases the
    // model has not been changed.
    if (!vmgi.mat.isValid())
        return 1;
    vmgi.toVmgInfo(*model);
    return 0;
}

// Works as loadVmgInfo does, for a title set's image. The views in vtsi live only for this call;
// what the caller keeps is the model.
int loadVtsInfo(const u8* image, int size, VtsInfo* model)
{
    if (!image || !model || size <= 0)
        return 1;
    Vtsi vtsi;
    vtsi.parse(image, u32(size));
    if (!vtsi.mat.isValid())
        return 1;
    vtsi.toVtsInfo(*model);
    return 0;
}

}  // namespace ifo
}  // namespace qorv
