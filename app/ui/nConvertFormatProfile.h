// One line of the conversion-profile drop-down: the profile's index within
// its output format (-1 for the format's header line) and the format's code.
// The conversion engine fills the drop-down with these.
#pragma once

struct nConvertFormatProfile {
    int profileIndex = -1;
    int formatCode = 0;
};
