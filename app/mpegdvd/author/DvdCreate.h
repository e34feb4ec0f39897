// The DVD authoring entry: turns the VOBs that dvdcreate_multiplexFiles
// wrote into the work folder into a one-title-set VIDEO_TS folder with a
// start menu. It scans the video-manager menu, the menus and the titles,
// rewrites the navigation packs of every source VOB in place (with the
// button highlights of the menus), generates VIDEO_TS.IFO and VTS_01_0.IFO
// and assembles VIDEO_TS.VOB/.BUP, VTS_01_0.VOB/.BUP and the title part set
// VTS_01_1.VOB ... VTS_01_9.VOB. It runs on the caller's thread and calls
// its log and progress functions there.
#pragma once

#include <string>

#include "DvdAuthorParams.h"

// Results of dvdcreate.
enum DvdCreateResult : int {
    DVDCREATE_OK = 0,
    DVDCREATE_FAILED = 1,  // an error was logged: a missing source, a folder or file that could not be written
    DVDCREATE_STOPPED = 2  // the progress function returned -1
};

// Authors the folder params->dvdFolder + "/VIDEO_TS" from the VOB names of
// vobs. The parameter block is written back: the DVD folder loses a
// trailing separator and becomes "<folder>1", "<folder>2", ... when
// "<folder>/VIDEO_TS" exists already; empty chapter lists of the title
// tracks become {0}. Menu track i goes with menu VOB i.
int dvdcreate(DvdAuthorParams* params, const DvdVobList* vobs);
// The DVD folder dvdcreate takes for the folder asked for (a trailing
// separator dropped): that folder, or the first "<folder>N" without a
// VIDEO_TS when it has one.
std::string dvdcreate_folderFor(std::string folder);
