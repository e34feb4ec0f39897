// The constants of each multiplexing standard.
#pragma once

#include "MuxInterfaces.h"

enum class MuxRules { Dvd, Vcd, Svcd };

struct MuxStandardInfo {
    int standard;
    bool mpeg2;
    int packSize;
    MuxRules rules;
    int videoPstd;  // bytes
    int audioPstd;
    int videoPayload;  // largest payload of one packet
    int audioPayload;
    int ac3Payload;
    int maxRate;           // bit/s, the limit without Force
    const char* rateName;  // how the log names the limit
};

// The row of a standard, or null for an unknown one.
const MuxStandardInfo* FindMuxStandard(int standard);
