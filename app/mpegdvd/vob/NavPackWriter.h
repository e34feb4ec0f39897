// The navigation pack writer: after a VOB has been scanned, it rewrites
// every navigation pack of the file in place from the scan records. Each
// pack keeps its first 38 bytes (pack header and system header); its PCI
// and DSI packets are built anew from zero: VOBU addresses, reference
// picture ends, presentation times, cell elapsed time, VOB and cell
// numbers, search pointers, sync addresses and, for menus, the button
// highlight. The rest of the file is not touched.
#pragma once

#include "DvdCallbacks.h"
#include "LogCallback.h"
#include "NavViews.h"

#include <functional>
#include <string>

namespace qorv {

struct VobScan;

// The button highlight of a menu VOB.
struct MenuHighlight {
    static constexpr int kMaxButtons = 36;
    u8 enabled = 0;  // 0: no highlight information is written
    // Keep the highlight a pack already holds (its HLI status is not 0);
    // the fields below serve the packs without one.
    u8 keepExisting = 0;
    s32 menuStartPtm = 0;  // the menu's title record; not read by the writer
    s32 menuEndPtm = 0;
    s32 buttonCount = 0;         // at most 36
    s32 buttonGroups = 0;        // 2 bits are written
    LogCallback* log = nullptr;  // not used by the writer
    // Per set: the selection entry, then the action entry, each as four
    // (colour, contrast) pairs for emphasis 2, emphasis 1, pattern, background.
    s32 colors[3][16] = {};
    // Per button: colour set number, auto-action mode, x start, y start,
    // x end, y end, button above, below, left, right, program to link to
    // (0 = none), title to jump to (0 = none).
    s32 buttons[kMaxButtons][12] = {};
};

// Indices of a button's fields in MenuHighlight::buttons.
enum MenuButtonField {
    BTN_COLOR_SET = 0,
    BTN_AUTO_ACTION,
    BTN_X0,
    BTN_Y0,
    BTN_X1,
    BTN_Y1,
    BTN_UP,
    BTN_DOWN,
    BTN_LEFT,
    BTN_RIGHT,
    BTN_PROGRAM,
    BTN_TITLE
};

// What the folder check hands its rewriting: the log stream and the
// highlights of the menu and the title VOBs.
struct NavRewriteContext {
    LogCallback* log = nullptr;
    MenuHighlight menu;
    MenuHighlight title;
};

// A picture count at a frame rate as a cell elapsed time: t = pictures /
// rate, whole seconds give hours, minutes and seconds, the rounded rest
// times the rate gives the frames. All 0 for a rate of 0 or below.
struct CellTime {
    s32 hours = 0, minutes = 0, seconds = 0, frames = 0;
    CellTime(int pictures, double frameRate);
    // The four BCD bytes of a C_ELTM; the frame-rate code (1 for 25 fps,
    // 3 for 30 fps) goes into bits 7-6 of the last.
    void write(u8* p, int frameRateCode) const;
};

// Fills the HLI of the PCI from the highlight; nothing when it is not enabled.
void writeHighlight(const MenuHighlight* highlight, ifo::Pci& pci);

// Rewrites the navigation packs first .. first + count - 1 of the scan's
// list in the file vobPath; first must be the file's first navigation
// pack, and by default the file's first pack. 0 when every pack was written, and also when the scan has no
// navigation packs or titles (nothing is done). Otherwise the packs before
// the failing one stay written and the result is the index of the first
// navigation pack left unwritten, or -1 when that is pack 0: a file that
// cannot be opened (it is not created), a position at or beyond the end
// of the file, or a pack at the position that is not a navigation pack
// with the standard layout (it is never written over).
//
// fileFirstPack is the pack number of the file's first pack when the file
// does not start with its first navigation pack (a part of a VOB set cut in the
// middle of a VOBU); by default that navigation pack's own number.
int writeNavPacks(const VobScan* scan, const MenuHighlight* highlight, int first, int count, std::string vobPath,
                  DvdLogFn log, s32 fileFirstPack = -1);

// The same, and every body written into the file is handed to mirror too,
// with its offset in the file: authoring puts the rewritten packs into the
// copy it made of the file while scanning it. A false from mirror ends the
// rewriting as a failed write does.
using NavBodyMirror = std::function<bool(s64 offset, const u8* body, int length)>;
int writeNavPacks(const VobScan* scan, const MenuHighlight* highlight, int first, int count, std::string vobPath,
                  DvdLogFn log, s32 fileFirstPack, const NavBodyMirror& mirror);

// The navigation pack layout the writer rewrites: an MPEG-2 pack header
// without stuffing, a system header of 24 bytes and two private stream 2
// packets from byte 38 on.
bool isRewritableNavPack(const u8* pack);

}  // namespace qorv
