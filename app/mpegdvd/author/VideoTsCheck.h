// The VIDEO_TS folder check and re-index: checks the video-manager files
// of a one-title-set folder, scans the title-set menu and title VOBs,
// rewrites the navigation packs of every VOB from those scans, writes
// VIDEO_TS.IFO and .BUP back unchanged and generates a new VTS_01_0.IFO and
// .BUP. The titles and chapters are those of the folder's VTS_01_0.IFO
// (the title VOBs of a part set are one stream in which a title may span
// parts); without a readable one every part file becomes a title.
#pragma once

#include "NavPackWriter.h"

#include <string>

namespace qorv {
namespace ifo {

// 0 when the folder was checked and re-indexed; 1 after a failed check or
// a file that could not be written (one error message through the
// context's log stream; nothing is written when a check fails). A "/" is
// appended to folder unless it ends with one.
int checkVideoTs(std::string folder, NavRewriteContext* context);

// checkVideoTs with a silent log and the standard menu highlight (one
// button), which the menu packs keep when they hold a highlight of their own.
int checkVideoTsDefault(std::string folder);

}  // namespace ifo
}  // namespace qorv
