// The project side's outputs of discproject_outputs; the number of failures.
#pragma once

int WriteProjectOutputs();

class CDVDSource;
// Sets a DVD source's chapters in the track editor as a user would: a title
// of the given length at the frame rate, the count (or the seconds between
// chapters, when spacing) typed in and its button pressed, the list
// stored. False when the editor did not open.
bool ChaptersThroughTheEditor(CDVDSource& dvd, int seconds, int frameRate, int value, bool spacing);
