// Encodes the host-made PCM files of the fixture folder through the
// registered encoder and leaves each payload (out_<case>.mp2) with its
// sample times (out_<case>.times: start, stop, sync per line) for
// check_outputs.sh. Exit code 0 when every case ran.
#include <windows.h>

#include <stdio.h>

#include <string>

#include <TestFiles.h>

#include "EncodeGraph.h"

namespace {

// The name goes into the input file name (in_ plus name) as well as the output names, so it must
// match a fixture and be unique.
struct Case {
    const char* name;
    DWORD rate;
    WORD channels;
    bool bigEndian;
    EncodeOptions options;
};

// Byte order shows only in the subtype; the wave format is the same for both. Sizes follow from
// the channels: 48000 Hz stereo gives blocks of 4 bytes and 192000 bytes per second, 32000 Hz mono
// gives 2 and 64000.
CMediaType Pcm(DWORD rate, WORD channels, bool bigEndian)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(bigEndian ? &MEDIASUBTYPE_DVD_LPCM_AUDIO : &MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wf = {};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = channels;
    wf.nSamplesPerSec = rate;
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = (WORD)(channels * 2);
    wf.nAvgBytesPerSec = rate * wf.nBlockAlign;
    // SetFormat copies the block into the media type, so the local structure may go out of scope.
    mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    return mt;
}

}  // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EncodeOptions plain;
    EncodeOptions mono;
    mono.channelMode = 3;
    EncodeOptions to44100;
    // Paired below with a 16000 Hz mono source, so this case asks for a rate other than the
    // input's.
    to44100.forcedRate = 44100;
    to44100.resampling = 1;
    const Case cases[] = {
        {"s48000", 48000, 2, false, plain}, {"s44100", 44100, 2, false, plain}, {"m32000", 32000, 1, false, mono},
        {"s22050", 22050, 2, false, plain}, {"m16000", 16000, 1, false, to44100}, {"be48000", 48000, 2, true, plain},
    };
    int failures = 0;
    // A failing case is counted and skipped, and the later ones still run.
    for (const Case& c : cases) {
        const std::string in = mvxtest::fixturePath("mpaudenc", std::string("in_") + c.name + ".pcm");
        const std::vector<uint8_t> pcm = mvxtest::readWholeFile(in);
        if (pcm.empty()) {
            printf("%s: no input %s\n", c.name, in.c_str());
            ++failures;
            continue;
        }
        const EncodeResult r =
            EncodeThroughGraph(std::vector<BYTE>(pcm.begin(), pcm.end()), Pcm(c.rate, c.channels, c.bigEndian), c.options);
        if (FAILED(r.hr) || r.payload.empty()) {
            printf("%s: encoding failed (0x%08lx, %u bytes)\n", c.name, (unsigned long)r.hr, (unsigned)r.payload.size());
            ++failures;
            continue;
        }
        const std::string base = mvxtest::fixturePath("mpaudenc", std::string("out_") + c.name);
        // Binary mode keeps 0x0A bytes of the stream from being expanded to CR LF; the times are
        // text.
        FILE* f = fopen((base + ".mp2").c_str(), "wb");
        FILE* t = fopen((base + ".times").c_str(), "w");
        if (!f || !t) {
            ++failures;
            continue;
        }
        fwrite(r.payload.data(), 1, r.payload.size(), f);
        // Each line has five columns: start, stop, whether the sample had a time, sync flag and
        // size in bytes.
        for (const EncodedSample& s : r.samples)
            fprintf(t, "%lld %lld %d %d %u\n", (long long)s.start, (long long)s.stop, s.hasTime ? 1 : 0, s.sync ? 1 : 0,
                    (unsigned)s.bytes);
        fclose(f);
        fclose(t);
        // Points into r.outputType, so it is valid only while r lives. A type without a format
        // block gives null and is printed as 0 Hz, 0 channels.
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(r.outputType.Format());
        printf("%s: %u bytes in %u samples, output type %lu Hz %u channels\n", c.name, (unsigned)r.payload.size(),
               (unsigned)r.samples.size(), wf ? (unsigned long)wf->nSamplesPerSec : 0ul, wf ? wf->nChannels : 0);
    }
    CoUninitialize();
    return failures ? 1 : 0;
}
