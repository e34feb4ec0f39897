// Registry values through which outside DirectShow components are steered.
// Each function opens or creates its key, writes, closes it and reports by
// its result whether the key could be had; nothing is kept between calls.
#pragma once

// Turns the outside MPEG splitter's fast seeking off: the DWORD value
// "FastSeeking" = 0 under HKEY_CURRENT_USER
// "Software\MainConcept\DirectShow\MPEGSplitter" (key created when
// missing). False, writing nothing, when the key cannot be created or
// opened.
bool SetSplitterFastSeeking();
