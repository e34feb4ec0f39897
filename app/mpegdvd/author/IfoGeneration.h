// IFO generation: turns the scans of the video-manager menu, the
// title-set menu and the titles into the two information files of a
// one-title-set DVD-Video folder, VIDEO_TS.IFO and VTS_01_0.IFO. The models
// get fixed navigation (first-play, menu and title program chains with
// their commands), the attributes, chapters, cells, cell addresses, time
// maps and VOBU maps taken from the scans; the IFO writers serialise them.
// Everything is computed: nothing is read from disk.
#pragma once

#include "IfoModel.h"
#include "VobScanner.h"

namespace qorv {

class LogCallback;

// The title-set scans: the menu scan, the title scan and a log stream.
struct VobScanPair {
    const VobScan* menu = nullptr;
    const VobScan* title = nullptr;
    LogCallback* log = nullptr;  // not used by the generation
    // The menu page (1-based) that holds each title's button, by title
    // index: a title returns to it. Titles past its end return to page 1.
    std::vector<int> titlePages;
};

namespace ifo {

// The navigation commands of the generated program chains (g0, g1 and g6
// are general parameters 0, 1 and 6).
namespace navcmd {
// gN = value.
CommandInfo setRegister(int reg, int value);
// Jump to title n of the disc.
CommandInfo jumpTitle(int title);
// Jump to title n of the current title set (from its titles or menus).
CommandInfo jumpVtsTitle(int title);
// End the play.
CommandInfo exitPlay();
// Jump to the root menu of title set 1 (its title 1).
CommandInfo jumpRootMenu();
// Call the root menu of the title set, resuming at cell 1.
CommandInfo callRootMenu();
CommandInfo nop();
// If g(reg) compares by cmp (2 equal, 3 not equal, 5 greater) with value,
// go to command line.
CommandInfo gotoIf(int reg, int cmp, int value, int line);
// Link to program n of the current program chain.
CommandInfo linkProgram(int program);
}  // namespace navcmd

// Fill a freshly constructed model from the scans. 0.
int buildVmgInfo(VmgInfo& vmg, const VobScan* vmgScan, const VobScan* mscan, const VobScan* tscan, int playTitleFirst);
int buildVtsInfo(VtsInfo& vts, const VobScanPair* scans, int playTitleFirst);

// Build and write the image into the zero-filled buffer; the size of the
// image in 2048-byte sectors. An image that does not fit in bufferSize is
// not written beyond it: the result is then above bufferSize / 2048 (the
// sectors it would need), which the caller reports.
int makeVideoTsIfo(u8* buffer, int bufferSize, const VobScan* vmgScan, const VobScan* mscan, const VobScan* tscan,
                   int playTitleFirst);
int makeVtsIfo(u8* buffer, int bufferSize, const VobScanPair* scans, int playTitleFirst);

}  // namespace ifo
}  // namespace qorv
