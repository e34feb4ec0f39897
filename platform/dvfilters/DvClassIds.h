// The platform's class ids of its DV splitter and DV video decoder, under
// which the stand-ins of this folder register.
#pragma once

#include "selectany_guid.h"

// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42}
MVX_SELECTANY_GUID(CLSID_DvSplitterStandIn, 0x4EB31670, 0x9FC6, 0x11CF, 0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A,
                   0x42);
// {B1B77C00-C3E4-11CF-AF79-00AA00B67A42}
MVX_SELECTANY_GUID(CLSID_DVVidDec, 0xB1B77C00, 0xC3E4, 0x11CF, 0xAF, 0x79, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42);
#include "dv_avi_writer.h"
