// A header reader over bytes in memory, with its fake input kept beside it.
#pragma once

#include "MemoryAsyncReader.h"

#include <MpegHeaderReader.h>

struct ReaderOver {
    explicit ReaderOver(std::vector<BYTE> bytes, int cacheSize = 2048)
        : source(std::move(bytes)), reader(&source, hr, cacheSize, false)
    {}
    MemoryAsyncReader source;
    HRESULT hr = E_FAIL;
    MpegHeaderReader reader;
};
