// Class ids of the test filter module.
#pragma once

#include <guiddef.h>

// The inverting transform of the registered test module.
// {F370DB71-F601-4B87-A3CC-D92BCC4C1B9A}
static const GUID CLSID_TestInvertFilter = {
    0xF370DB71, 0xF601, 0x4B87, {0xA3, 0xCC, 0xD9, 0x2B, 0xCC, 0x4C, 0x1B, 0x9A}};
// The same filter in the module that the registration round trip
// registers and unregisters. {28FE3003-7DC0-4A23-A15B-D8152BE92FDC}
static const GUID CLSID_TestInvertFilterCycle = {
    0x28FE3003, 0x7DC0, 0x4A23, {0xA1, 0x5B, 0xD8, 0x15, 0x2B, 0xE9, 0x2F, 0xDC}};
// The property page registered as a plain COM class. {5515D0CA-0463-4E25-A1C7-AF2B682626CA}
static const GUID CLSID_TestPropertyPage = {
    0x5515D0CA, 0x0463, 0x4E25, {0xA1, 0xC7, 0xAF, 0x2B, 0x68, 0x26, 0x26, 0xCA}};
