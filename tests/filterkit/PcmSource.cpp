/*
 * Builds a whole script in memory, one PCM type plus a list of timed sine samples, for a push
 * source to play later; no state is kept between calls.
 */
#include "PcmSource.h"

#include <mmreg.h>

#include <algorithm>
#include <cmath>

namespace kit {

PushSourceConfig PcmSourceConfig(int rate, int channels, double seconds, int framesPerSample)
{
    PushSourceConfig c;
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wf = {};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = WORD(channels);
    wf.nSamplesPerSec = DWORD(rate);
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = WORD(2 * channels);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    mt.SetSampleSize(wf.nBlockAlign);
    c.types.push_back(mt);
    c.bufferSize = framesPerSample * wf.nBlockAlign;
    const int total = int(rate * seconds);
    // The last sample may be shorter: 8000 Hz, 0.5 s and 3000 frames a sample give 3000 frames,
    // then 1000. framesPerSample must be positive, or the loop does not advance.
    for (int at = 0; at < total; at += framesPerSample) {
        const int n = std::min(framesPerSample, total - at);
        SampleScript s;
        s.data.resize(size_t(n) * wf.nBlockAlign);
        int16_t* p = reinterpret_cast<int16_t*>(s.data.data());
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < channels; ++ch)
                p[k * channels + ch] =
                    int16_t(7000 * std::sin(2 * 3.14159265358979 * (440 + 220 * ch) * (at + k) / rate));
        // Times come from the frame index, not from summed durations, so rounding does not build
        // up and each stop equals the next start.
        s.start = REFERENCE_TIME(at) * 10000000 / rate;
        s.stop = REFERENCE_TIME(at + n) * 10000000 / rate;
        s.sync = true;
        c.samples.push_back(std::move(s));
    }
    return c;
}

}  // namespace kit
