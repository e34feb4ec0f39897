// nFileFilter: the file-name patterns of a dialog filter text
// ("Video|*.avi;*.mpg|All files|*||"), for filtering dropped files.
// Catch-all patterns ("*", "*.*", "*.", ".*") are left out, so a filter of
// only those lets nothing through; an empty list matches nothing.
#pragma once

#include "AfxString.h"
#include "nArray.h"

class nFileFilter : public nArray<CString> {
public:
    nFileFilter() = default;
    explicit nFileFilter(const char* filterText);

    // True when the file name of the path (the part after its folder)
    // matches one pattern (shell rules: case-insensitive).
    bool Matches(const char* path) const;
};
