/*
 * Defines the kit's ids, builds media types for tests and keeps the count of live kit objects. The
 * type makers return complete CMediaType values that own their format blocks. The counter is
 * shared by the whole module and moves only through CountConstruction and CountDestruction, which
 * have to be called in pairs.
 */
#include "KitTypes.h"

#include <cstring>

namespace kit {

const GUID MEDIATYPE_KitTest = {0xCB074DA5, 0xEC3C, 0x4F43, {0x9D, 0x5A, 0xF8, 0x1F, 0x48, 0x95, 0x81, 0x2D}};
const GUID MEDIASUBTYPE_KitA = {0xB3E01563, 0x1872, 0x43BA, {0xAB, 0xEB, 0xFA, 0x75, 0x7B, 0xBD, 0xF6, 0x46}};
const GUID MEDIASUBTYPE_KitB = {0x90E46174, 0xBB87, 0x4F80, {0xA6, 0x4F, 0x08, 0x32, 0x4B, 0x8F, 0x39, 0xD8}};

const CLSID CLSID_KitPushSource = {0xC5021628, 0x5073, 0x4882, {0xA1, 0x81, 0x21, 0xE6, 0xFB, 0x0F, 0x28, 0x74}};
const CLSID CLSID_KitCaptureSink = {0x3B1BB545, 0x7D5F, 0x4E7A, {0xB8, 0x56, 0x29, 0xFC, 0x64, 0x09, 0xAE, 0x22}};
const CLSID CLSID_KitByteTransform = {0x18FDE31F, 0xB4B2, 0x4E18, {0x9B, 0x7E, 0x43, 0xFC, 0x6A, 0xA3, 0xB6, 0xF2}};
const CLSID CLSID_KitAsyncPuller = {0x7BB049AB, 0x06DE, 0x4181, {0xAF, 0x20, 0x87, 0x4B, 0x8D, 0xE8, 0xE7, 0xA9}};

namespace {
// Atomic because objects may be created and released on different threads.
std::atomic<long> g_live{0};
}

CMediaType MakeType(const GUID& subtype, ULONG sampleSize, ULONG formatBytes, BYTE formatSeed)
{
    CMediaType mt(&MEDIATYPE_KitTest);
    mt.SetSubtype(&subtype);
    // A size of 0 marks the type as having variable-size samples.
    mt.SetSampleSize(sampleSize);
    mt.SetFormatType(&FORMAT_None);
    if (formatBytes) {
        BYTE* p = mt.AllocFormatBuffer(formatBytes);
        // The cast wraps at 256: three bytes from seed 254 are 254, 255, 0.
        for (ULONG i = 0; p && i < formatBytes; i++)
            p[i] = static_cast<BYTE>(formatSeed + i);
    }
    return mt;
}

CMediaType MakeWaveType(WORD formatTag, int channels, int samplesPerSec, int avgBytesPerSec)
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Audio);
    // The subtype stays PCM whatever formatTag says.
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX* wave = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    std::memset(wave, 0, sizeof(WAVEFORMATEX));
    wave->wFormatTag = formatTag;
    wave->nChannels = static_cast<WORD>(channels);
    wave->nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
    // Stored as given, not derived; 16-bit stereo at 48000 Hz would need 192000 to be consistent.
    wave->nAvgBytesPerSec = static_cast<DWORD>(avgBytesPerSec);
    wave->nBlockAlign = static_cast<WORD>(2 * channels);
    wave->wBitsPerSample = 16;
    return type;
}

long LiveObjects()
{
    return g_live.load();
}

void CountConstruction()
{
    ++g_live;
}

void CountDestruction()
{
    --g_live;
}

}  // namespace kit
