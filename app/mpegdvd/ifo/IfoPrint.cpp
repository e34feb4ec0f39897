/*
 * Turns the editable IFO model into labelled text, walking from the two top-level dumps down
 * through program chains, cells, addresses and attribute sets. Control runs depth first on one
 * stream: a parent writes its own values, then a count line, then calls the dump of each element.
 * Most functions return that stream, so the caller can append the blank line that separates
 * records. The attribute pair and audio dumps instead build a string in a stream of their own,
 * which the caller then inserts. Nothing here changes the model or keeps state between calls.
 */
#include "IfoPrint.h"

#include <sstream>

namespace qorv {
namespace ifo {

namespace {

// Reduces the language fields to a present or absent mark; the letters and the code value
// themselves are not shown. Both letters and the code must be nonzero for the mark: "en" with code
// 1 gives "!0 ?", while "en" with code 0 gives "0". The result points to a string literal, so it
// stays valid after the call.
const char* specificCode(const char language[2], int code)
{
    return (language[0] == 0 || language[1] == 0 || code == 0) ? "0" : "!0 ?";
}

// Shared body of both printVtsAttrInfo overloads, so a title set reads the same whether its
// attributes come from the manager's list or from its own record.
std::string attrSetsText(const AttrSetInfo& menu, const AttrSetInfo& title)
{
    // A private stream starts with default formatting, so this text stays decimal even if the
    // caller's stream was switched to hexadecimal.
    std::ostringstream os;
    os << "Menu Attributes:\n";
    printAttrSetInfo(os, menu) << "\n";
    os << "Title Attributes:\n";
    printAttrSetInfo(os, title) << "\n";
    return os.str();
}

// An empty list writes nothing; the callers print the count first, so an empty list still shows up
// as 0.
void printSectors(std::ostream& os, const std::vector<u32>& sectors)
{
    for (u32 s : sectors)
        os << s << "\n";
}

// Every record ends its own last line, so the extra newline leaves a blank line between cells.
void printCellAddresses(std::ostream& os, const std::vector<CellAddressInfo>& cells)
{
    for (const CellAddressInfo& c : cells)
        printCellAddressInfo(os, c) << "\n";
}

}  // namespace

// The pointer is dereferenced at once and must not be null. The menu language units are not part
// of this dump.
std::ostream& printVmgInfo(std::ostream& os, const VmgInfo* info)
{
    os << "\n"
       << "Videomanager:\n";
    os << "version : " << info->version << "\n";
    os << "region : " << info->region << "\n";
    os << "numvolumes : " << info->numvolumes << "\n";
    os << "volume : " << info->volume << "\n";
    os << "diskside : " << info->diskside << "\n";
    os << "numtitles : " << info->numtitles << "\n";
    os << "providerid : " << info->providerid << "\n";
    os << "vobsize : " << info->vobsize << "\n";
    os << "\n"
       << "VMG Attributes : \n";
    printAttrSetInfo(os, info->menuattr) << "\n";
    // Writes the count and each title set's menu and title attributes. It captures by reference
    // and runs only inside this function, once before the first play chain and once at the end, so
    // the block appears twice in the output.
    auto attributeSets = [&]() {
        os << "number of Attribute Sets : " << info->vtsattrs.size() << "\n";
        for (const VtsAttrInfo& a : info->vtsattrs)
            os << printVtsAttrInfo(a) << "\n";
    };
    attributeSets();
    os << "First PGCInfo :\n";
    printPgcInfo(os, info->firstplaypgc);
    // Counts the title entries, whereas numtitles above counts title sets: with 2 sets holding 5
    // titles the dump shows 2 there and 5 here.
    os << "number of Titles : " << info->titles.size() << "\n";
    for (const TitleInfo& t : info->titles)
        printTitleInfo(os, t) << "\n";
    os << "number of Cell Address : " << info->menucelladdresses.size() << "\n";
    printCellAddresses(os, info->menucelladdresses);
    os << "number of Menu Address Pointers : " << info->menuvobus.size() << "\n";
    printSectors(os, info->menuvobus);
    attributeSets();
    return os;
}

// Requires a non-null pointer. Part-of-title lists, search pointers, menu language units and time
// maps are left out, so their absence from the text says nothing about the model.
std::ostream& printVtsInfo(std::ostream& os, const VtsInfo* info)
{
    os << "version : " << info->version << "\n";
    os << "applicationtype : " << info->applicationtype << "\n";
    os << "menuvobsize : " << info->menuvobsize << "\n";
    os << "titlevobsize : " << info->titlevobsize << "\n";
    os << "numvobs : " << info->numvobs << "\n";
    os << "startvstsmvobs : " << info->startvstsmvobs << "\n";
    os << "startvststvobs : " << info->startvststvobs << "\n";
    os << "VTS Attributes: \n" << printVtsAttrInfo(*info) << "\n";
    os << "number of PGCIs : " << info->pgcs.size() << "\n";
    for (const PgcInfo& p : info->pgcs)
        printPgcInfo(os, p) << "\n";
    // Repeated next to the cell lists for comparison: it counts VOB ids, not cells, so one VOB of
    // 12 cells gives 1 here and 12 title cell addresses below.
    os << "numvobs : " << info->numvobs << "\n";
    os << "number of Menu CellAddress : " << info->menucelladdresses.size() << "\n";
    printCellAddresses(os, info->menucelladdresses);
    os << "number of Menu Address Pointers : " << info->menuvobus.size() << "\n";
    printSectors(os, info->menuvobus);
    os << "number of CellAddress : " << info->celladdresses.size() << "\n";
    printCellAddresses(os, info->celladdresses);
    os << "number of Address Pointers : " << info->vobus.size() << "\n";
    printSectors(os, info->vobus);
    return os;
}

// Leaves out the palette, the commands, the stream controls, the cell positions, the still time
// and the playback mode. No blank line is added at the end; a caller that wants one appends it.
std::ostream& printPgcInfo(std::ostream& os, const PgcInfo& pgc)
{
    os << "numprograms : " << pgc.numprograms << "\n";
    os << "numcells : " << pgc.numcells << "\n";
    os << "framerate : " << pgc.framerate << "\n";
    os << "useroperationcontrol : " << pgc.useroperationcontrol << "\n";
    // The stored list's size is printed beside the numcells field because the two are separate
    // values and can differ.
    os << "number of cells : " << pgc.cells.size() << "\n";
    for (std::size_t i = 0; i < pgc.cells.size(); ++i) {
        os << "#" << i << "\n";
        printCellPlaybackInfo(os, pgc.cells[i]) << "\n";
    }
    // Programs are numbered from 1, unlike the cells above, which start at 0. A map of {1, 4}
    // prints "#1 1" and "#2 4": program 2 enters at cell 4.
    for (std::size_t i = 0; i < pgc.programmap.size(); ++i)
        os << "#" << i + 1 << " " << pgc.programmap[i] << "\n";
    os << "numentrycell : " << pgc.numentrycell << "\n";
    os << "numframes : " << pgc.numframes << "\n";
    os << "hascmdt : " << pgc.hascmdt << "\n";
    os << "haspgmap : " << pgc.haspgmap << "\n";
    os << "hascpbit : " << pgc.hascpbit << "\n";
    os << "hascposit : " << pgc.hascposit << "\n";
    os << "nextpgcn : " << pgc.nextpgcn << "\n";
    os << "prevpgcn : " << pgc.prevpgcn << "\n";
    os << "gouppgcn : " << pgc.gouppgcn << "\n";
    return os;
}

// The cell's playback time and frame rate are not printed.
std::ostream& printCellPlaybackInfo(std::ostream& os, const CellPlaybackInfo& cell)
{
    os << "seamlessplayback : " << cell.seamlessplayback << "\n";
    os << "stcdiscontinuity : " << cell.stcdiscontinuity << "\n";
    os << "seamlessanglechange : " << cell.seamlessanglechange << "\n";
    os << "stilltime : " << cell.stilltime << "\n";
    os << "startcfvobu : " << cell.startcfvobu << "\n";
    os << "endcfilvu : " << cell.endcfilvu << "\n";
    os << "startclvobu : " << cell.startclvobu << "\n";
    os << "endclvobu : " << cell.endclvobu << "\n";
    os << "commandnumber : " << cell.commandnumber << "\n";
    return os;
}

std::ostream& printCellAddressInfo(std::ostream& os, const CellAddressInfo& cell)
{
    os << "vobid  : " << cell.vobid << "\n";
    os << "cellid : " << cell.cellid << "\n";
    os << "start  : " << cell.start << "\n";
    os << "end    : " << cell.end << "\n";
    return os;
}

std::ostream& printTitleInfo(std::ostream& os, const TitleInfo& title)
{
    os << "playbacktype : " << title.playbacktype << "\n";
    os << "numangles : " << title.numangles << "\n";
    os << "numparts : " << title.numparts << "\n";
    os << "parentalid : " << title.parentalid << "\n";
    os << "vtsnumber : " << title.vtsnumber << "\n";
    os << "vtstitlenumber : " << title.vtstitlenumber << "\n";
    os << "startvts : " << title.startvts << "\n";
    return os;
}

std::ostream& printAttrSetInfo(std::ostream& os, const AttrSetInfo& attr)
{
    os << "Video:\n";
    printVideoAttr(os, attr);
    os << "Number of Audiostreams : " << attr.audio.size() << "\n";
    // The audio dump returns a string and so fits inside the insertion chain; the sub-picture dump
    // below returns the stream and needs a statement of its own.
    for (std::size_t i = 0; i < attr.audio.size(); ++i)
        os << "Audio(" << i << ") :\n" << printAudioAttrInfo(attr.audio[i]) << "\n";
    os << "Number of Subpicturestreams : " << attr.subpictures.size() << "\n";
    for (std::size_t i = 0; i < attr.subpictures.size(); ++i) {
        os << "Subpic(" << i << ") :\n";
        printSubpictureAttrInfo(os, attr.subpictures[i]) << "\n";
    }
    return os;
}

// Prints each code as a number followed by its meaning; unknown codes repeat the number, so an
// aspect of 1 reads "1/reserved(1)". The picture size code and the other video flags are not
// shown.
std::ostream& printVideoAttr(std::ostream& os, const AttrSetInfo& attr)
{
    const int mode = attr.videocompressionmode;
    os << "videocompressionmode : " << mode;
    if (mode == 0)
        os << "/mpeg1";
    else if (mode == 1)
        os << "/mpeg2";
    else
        os << "/reserved(" << mode << ")";
    os << "\n";
    const int tv = attr.tvsystem;
    os << "tvsystem : " << tv << "/";
    if (tv == 0)
        os << "ntsc(525/60)";
    else if (tv == 1)
        os << "pal(625/50)";
    else
        os << "reserved(" << tv << ")";
    os << "\n";
    os << "displaymode : " << attr.displaymode << "\n";
    const int aspect = attr.aspectRation;
    os << "aspectRation: " << aspect << "/";
    if (aspect == 0)
        os << "4:3";
    else if (aspect == 3)
        os << "16:9";
    else
        os << "reserved(" << aspect << ")";
    os << "\n";
    return os;
}

std::ostream& printSubpictureAttrInfo(std::ostream& os, const SubpictureAttrInfo& sub)
{
    os << "mode : " << sub.mode << "\n";
    os << "type : " << sub.type << "\n";
    os << "specificcode : " << specificCode(sub.language, sub.code) << "\n";
    return os;
}

std::string printVtsAttrInfo(const VtsAttrInfo& attr)
{
    return attrSetsText(attr.menu, attr.title);
}

// Takes the pair from the title set's own record, where the two sets are separate members instead
// of a VtsAttrInfo.
std::string printVtsAttrInfo(const VtsInfo& info)
{
    return attrSetsText(info.menuattr, info.titleattr);
}

std::string printAudioAttrInfo(const AudioAttrInfo& audio)
{
    // Indexed directly by the coding mode, so the order of the names must follow the codes; 1 and
    // 5 hold placeholders to keep the later names in position.
    static const char* const modes[8] = {"ac3", "reserved", "mpeg", "mpeg with extension bitstream",
                                         "pcm", "reserved", "dts",  "sdds"};
    std::ostringstream os;
    const int mode = audio.codingmode;
    // The range test comes before the lookup, so -1 or 8 prints "reserved" instead of reading
    // outside the table.
    os << "codingmode : " << mode << "/" << (mode >= 0 && mode < 8 ? modes[mode] : "reserved") << "\n";
    os << "freq : " << audio.freq << "/"
       << (audio.freq == 0   ? "48kHz"
           : audio.freq == 1 ? "96kHz"
                             : "reserved")
       << "\n";
    os << "quant : " << audio.quant << "\n";
    os << "type : " << audio.type << "\n";
    os << "channels : " << audio.channels << " (" << audio.channels + 1 << "ch) \n";
    os << "specificcode : " << specificCode(audio.language, audio.code) << "\n";
    return os.str();
}

}  // namespace ifo
}  // namespace qorv
