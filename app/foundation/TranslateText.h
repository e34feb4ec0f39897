// TranslateText: the text of a string resource of the program's resource
// module in the thread's language (the application sets the thread locale
// to German or English at start-up); "" when the table has no such string.
//
//   CString filter = TranslateText(311);   // the video-file filter
#pragma once

#include <windows.h>

#include "AfxString.h"

CString TranslateText(UINT id);
