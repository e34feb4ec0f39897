// Class ids of the filters the conversion graphs create by id that come
// from other makers or from platform parts Wine does not register; our own
// modules stand in under these ids.
#pragma once

#include "selectany_guid.h"

// The stream file writer: any input, stored unchanged (IFileSinkFilter).
// {DA67A541-8FEA-11D4-A908-00105A6758CF}
MVX_SELECTANY_GUID(CLSID_StreamFileWriter, 0xDA67A541, 0x8FEA, 0x11D4, 0xA9, 0x08, 0x00, 0x10, 0x5A, 0x67, 0x58, 0xCF);
// The offline program-stream multiplexer (IMux).
// {BD447736-0D1B-4D5D-B187-4277ADF412AE}
MVX_SELECTANY_GUID(CLSID_OfflineMuxer, 0xBD447736, 0x0D1B, 0x4D5D, 0xB1, 0x87, 0x42, 0x77, 0xAD, 0xF4, 0x12, 0xAE);
// The other program-stream multiplexer of the same maker, used unconfigured.
// {69D17471-8579-11D4-8825-00E018A8539A}
MVX_SELECTANY_GUID(CLSID_VexaMultiplexer, 0x69D17471, 0x8579, 0x11D4, 0x88, 0x25, 0x00, 0xE0, 0x18, 0xA8, 0x53, 0x9A);
// The platform's MPEG-2 Splitter.
// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}
MVX_SELECTANY_GUID(CLSID_PlatformMpeg2Splitter, 0x3AE86B20, 0x7BE8, 0x11D1, 0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3,
                   0x75);
// The audio null transform placed in front of the platform's MPEG audio decoder.
// {F40B07D5-017C-4778-B71C-7B07EC01A193}
MVX_SELECTANY_GUID(CLSID_AudioNull, 0xF40B07D5, 0x017C, 0x4778, 0xB7, 0x1C, 0x7B, 0x07, 0xEC, 0x01, 0xA1, 0x93);
// The MPEG audio (layers I to III) decoder of another maker.
// {D2CA75C2-05A1-4915-88A8-D433F876D186}
MVX_SELECTANY_GUID(CLSID_MpaDecoder, 0xD2CA75C2, 0x05A1, 0x4915, 0x88, 0xA8, 0xD4, 0x33, 0xF8, 0x76, 0xD1, 0x86);
// The AC-3 decoder of another maker.
// {65729E6C-78DE-449C-AAA7-2BEA14D6CB61}
MVX_SELECTANY_GUID(CLSID_Ac3Decoder, 0x65729E6C, 0x78DE, 0x449C, 0xAA, 0xA7, 0x2B, 0xEA, 0x14, 0xD6, 0xCB, 0x61);
// The push source of bare MPEG video elementary streams (".m2v" files).
// {798A92F7-0527-479E-B430-7E56DB8EB4EB}
MVX_SELECTANY_GUID(CLSID_M2vSource, 0x798A92F7, 0x0527, 0x479E, 0xB4, 0x30, 0x7E, 0x56, 0xDB, 0x8E, 0xB4, 0xEB);
