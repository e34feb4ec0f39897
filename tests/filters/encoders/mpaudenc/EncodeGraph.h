// PCM through the registered encoder in Wine's graph: kit source, encoder
// (by class id, as the program adds it), kit sink; the output samples
// joined into the payload, with their times.
#pragma once

#include <DShowBase.h>

#include <mpaudenc.h>

#include <vector>

struct EncodeOptions {
    int forcedRate = 0;
    int resampling = 0;
    int channelMode = 0;
    int bitrate = 224;
};

struct EncodedSample {
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool hasTime;
    bool sync;
    size_t bytes;
};

struct EncodeResult {
    HRESULT hr = E_FAIL;
    std::vector<BYTE> payload;
    std::vector<EncodedSample> samples;
    CMediaType outputType;
};

// chunk: bytes per source sample.
EncodeResult EncodeThroughGraph(const std::vector<BYTE>& pcm, const CMediaType& type, const EncodeOptions& options,
                                int chunk = 4000);
