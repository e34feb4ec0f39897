// Media types, class ids and live-object counters of the test filter kit.
#pragma once

#include "DShowBase.h"

#include <atomic>

namespace kit {

// A major type and subtypes no real filter handles, so that a graph never
// inserts anything between kit filters.
extern const GUID MEDIATYPE_KitTest;
extern const GUID MEDIASUBTYPE_KitA;
extern const GUID MEDIASUBTYPE_KitB;

extern const CLSID CLSID_KitPushSource;
extern const CLSID CLSID_KitCaptureSink;
extern const CLSID CLSID_KitByteTransform;
extern const CLSID CLSID_KitAsyncPuller;

// A test type: major MEDIATYPE_KitTest, the given subtype, fixed-size
// samples of sampleSize bytes and an optional format block of formatBytes
// bytes counting up from formatSeed.
CMediaType MakeType(const GUID& subtype, ULONG sampleSize = 1, ULONG formatBytes = 0, BYTE formatSeed = 0);

// An audio type with a WAVEFORMATEX block of that tag, channel count,
// sample rate and average byte rate (16 bits, two bytes a channel a block).
CMediaType MakeWaveType(WORD formatTag, int channels, int samplesPerSec, int avgBytesPerSec);

// Kit objects alive in this module; each kit filter counts itself on
// construction and destruction, so a test can prove a graph released all.
long LiveObjects();

// Runs a constructor that reports through an HRESULT: the object, or null
// (and the reason in *phr) when allocation or construction failed.
template <class T, class Make> T* CreateChecked(HRESULT* phr, Make make)
{
    HRESULT hr = S_OK;
    T* p = make(&hr);
    if (p && FAILED(hr)) {
        delete p;
        p = nullptr;
    }
    if (phr)
        *phr = p ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return p;
}
void CountConstruction();
void CountDestruction();

}  // namespace kit
