// Media-type GUIDs of MPEG splitting beyond those of dshow_subtypes.h.
#pragma once

#include "dshow_subtypes.h"
#include "selectany_guid.h"

// The subtitle form of private stream 1 whose payload begins FF 90.
MVX_SELECTANY_GUID(MEDIASUBTYPE_FF90_SUBTITLE, 0x4F3D3D21, 0x6D7C, 0x4F73, 0xAA, 0x05, 0xE3, 0x97, 0xB5, 0xEA, 0xE0,
                   0xAA);
