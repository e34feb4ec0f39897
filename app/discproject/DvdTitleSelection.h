// Choosing a DVD title as the source of a conversion: the user picks a
// VIDEO_TS folder, every title set of it is described (dvdtrackinfo) and
// offered in the DVD structure dialog, and the choice lands in the caller's
// CDVDSource and in the program-wide DvdSelection (the chosen title set's
// IFO path and its VOB files), which the convert list reads right after.
//
//   char folder[MAX_PATH];
//   CDVDSource source;
//   if (SelectDvdTitleSource(0, folder, &source, 83) == 0)
//       for (int i = 0; i < g_DvdSelection.vobCount; ++i) AddVob(g_DvdSelection.vobFiles[i]);
#pragma once

class CDVDSource;

struct DvdSelection {
    enum { MaxVobFiles = 99, IfoPathSize = 512 };
    DvdSelection();
    ~DvdSelection();
    DvdSelection(const DvdSelection&) = delete;
    DvdSelection& operator=(const DvdSelection&) = delete;

    char ifoPath[IfoPathSize];
    int vobCount = 0;
    char* vobFiles[MaxVobFiles];  // owned, vobCount of them
    // 1: the list may start with the title set's menu VOB, number 0.
    int includeMenuVob = 1;
};

extern DvdSelection g_DvdSelection;

// 0 a title was chosen, 1 a dialog was cancelled, 2 the folder holds no
// title set, -1 an exception ended it. folder (at least MAX_PATH bytes)
// receives the chosen folder, empty after a cancelled folder dialog.
int SelectDvdTitleSource(int unused, char* folder, CDVDSource* source, int outputFormat);
// Rebuilds the selection's VOB list from its IFO path: from number 0 (or 1),
// stepping over missing numbers up to 10, then every number up to the first
// gap, at most MaxVobFiles names.
void BuildDvdFileList(int mode);
bool FileExists(const char* name);
// Writes "<prefix><number>.vob" into buffer (MAX_PATH bytes) and tests it.
bool VobFileExists(char* buffer, const char* prefix, int number);

// The settings key of the last folder ("LastDir").
extern const char* const kDvdSettingsKey;
