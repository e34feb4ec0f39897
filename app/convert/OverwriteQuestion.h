// The question before a conversion overwrites existing output files: text
// 5012 ("The following files will be overwritten:"), two line breaks, each
// existing file with a line break, a CR LF and text 5013 ("Continue?") in
// an OK/Cancel box with the question icon. Every compress section asks
// through this one function, which tests and a shell without windows
// replace.
//
//   const char* files[] = {outputPath, videoFile, audioFile};
//   if (!ConfirmOverwrite(files, 3)) return 1;   // the user cancelled
#pragma once

#include "AfxString.h"

// Answers true for OK; gets the whole text of the box.
typedef bool (*OverwriteQuestionFunction)(const char* text);
// Installs the function (null: the message box again); returns the previous.
OverwriteQuestionFunction SetOverwriteQuestionFunction(OverwriteQuestionFunction function);

// The box's text for the files that exist among the paths (null or empty
// paths are skipped); empty when none exists.
CString OverwriteQuestionText(const char* const* paths, int count);
// True when none of the files exists or the user pressed OK.
bool ConfirmOverwrite(const char* const* paths, int count);
