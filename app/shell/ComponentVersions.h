// The versions of the program and its companion modules, as the About box
// shows them and start-up logs them, and the start-up test for modules too
// old to work with this program.
#pragma once

#include <windows.h>

// Each buffer (at least 196 characters) or null; an absent module gives an
// empty text. The burn engine's two texts are filled only when its DLL
// loads and exports "GetVersion". Always 1.
int GetComponentVersions(char* windows, char* program, char* encoderFilter, char* encoderEngine, char* mpegLibrary,
                         char* burnEngine1, char* burnEngine2, char* cutLibrary, char* dvbLibrary);

// True when a version text "a, b, c, d" is older than major.minor,
// comparing the numbers (so "10, 0, 0, 0" is newer than 6.0). An empty
// text is never old.
bool IsVersionOlder(const char* versionText, int major, int minor);

// The start-up checks of the encoder engine (6), the DVB module (2.1) and
// the cut library (3.9): an error entry in the log for each that is old.
void CheckOldComponents(const char* encoderEngine, const char* dvbLibrary, const char* cutLibrary);
