// Defines a GUID constant in a header: a selectany definition, so that any
// number of translation units and modules may include it.
#pragma once

#include <windows.h>

#define MVX_SELECTANY_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                            \
    extern "C" __declspec(selectany) const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
