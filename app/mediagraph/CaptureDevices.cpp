/*
 * Adds the property set and channel range to the tuner wrapper, and reads, chooses and sets
 * formats on a capture pin. SetAudioFormat turns each capability into plain facts, lets
 * ChooseAudioCapability pick an index from those alone, then fetches that capability again and
 * sets it. A media type obtained from the pin belongs to the method that asked for it, which hands
 * it to DeleteMediaType when done. Sizes reported by the pin are checked against a fixed limit
 * before a buffer is made from them.
 */
#include "CaptureDevices.h"

#include <cstring>

#include "nMediaType.h"

namespace DirectShow {

// ---- the TV tuner ---------------------------------------------------------------------

iAMTVTuner::iAMTVTuner(IUnknown* owner)
    : Base(owner), m_ChannelNames(10), m_pPropertySet(nullptr), m_MinChannel(0), m_MaxChannel(0)
{}

iAMTVTuner::~iAMTVTuner()
{
    ReleaseInterface(m_pPropertySet);
    m_pPropertySet = nullptr;
    m_ChannelNames.RemoveAll();
}

bool iAMTVTuner::QueryInterface()
{
    if (!Base::QueryInterface())
        return false;
    // Asked for only while none is held, so a repeated query does not overwrite a counted pointer.
    // A tuner without this interface still counts as a success, so GetPropertySet can return null.
    if (!m_pPropertySet)
        GetInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&m_pPropertySet));
    // When the range cannot be read, the members keep their earlier values, 0 and 0 at first.
    long low = 0, high = 0;
    if (SUCCEEDED(m_pHeld->ChannelMinMax(&low, &high))) {
        m_MinChannel = low;
        m_MaxChannel = high;
    }
    return true;
}

bool iAMTVTuner::Release()
{
    // Noted before the pointer is cleared. Base::Release has a statement of its own because inside
    // the || it could be skipped when the property set was held.
    bool heldSet = m_pPropertySet != nullptr;
    ReleaseInterface(m_pPropertySet);
    m_pPropertySet = nullptr;
    bool heldTuner = Base::Release();
    return heldTuner || heldSet;
}

// ---- choosing an audio capability ------------------------------------------------------------

AudioCapability ReadAudioCapability(const AM_MEDIA_TYPE* type)
{
    AudioCapability cap;
    // The fields read end with wBitsPerSample at byte 16; a shorter block
    // (or one of another kind) has no audio facts.
    if (!type || type->formattype != FORMAT_WaveFormatEx || !type->pbFormat ||
        type->cbFormat < offsetof(WAVEFORMATEX, cbSize))
        return cap;
    // Only the first 16 bytes are copied, so a block without cbSize is accepted and cbSize stays 0
    // here.
    WAVEFORMATEX format = {};
    std::memcpy(&format, type->pbFormat, offsetof(WAVEFORMATEX, cbSize));
    cap.hasFormat = true;
    cap.channels = format.nChannels;
    cap.samplesPerSec = format.nSamplesPerSec;
    cap.avgBytesPerSec = format.nAvgBytesPerSec;
    cap.bitsPerSample = format.wBitsPerSample;
    return cap;
}

namespace {

bool FitsPass(int pass, const AudioCapability& cap, int channels, int samplesPerSec, int avgBytesPerSec)
{
    if (!cap.hasFormat || cap.channels != channels || (cap.bitsPerSample != 16 && cap.bitsPerSample != 0))
        return false;
    // Widened to 64 bits because subtracting in DWORD would wrap: 32000 against 44100 has to give
    // 12100. For a wanted 44100, 48000 is 3900 away and fits pass 3, while 39000 is 5100 away and
    // has to wait for pass 4.
    LONGLONG rateDiff = static_cast<LONGLONG>(cap.samplesPerSec) - samplesPerSec;
    if (rateDiff < 0)
        rateDiff = -rateDiff;
    bool sameRate = rateDiff == 0;
    bool sameBytes = static_cast<LONGLONG>(cap.avgBytesPerSec) == avgBytesPerSec;
    switch (pass) {
    case 1:
        return sameRate && sameBytes;
    case 2:
        return sameRate;
    case 3:
        return rateDiff < 4000 && sameBytes;
    case 4:
        return rateDiff < 6000 && sameBytes;
    case 5:
        return sameBytes;
    default:
        return true;
    }
}

// What a stream configuration may claim before it counts as broken: no
// device has anywhere near this many formats or capability bytes.
const int kMaxCapabilities = 65536;
const int kMaxCapsSize = 65536;

// A capability block of the size the pin reports, never smaller than the
// structures pins write into it.
std::vector<BYTE> CapsBlock(int size)
{
    // A reported size of 0 or less still gives the larger of the two structures. Callers turn down
    // sizes above kMaxCapsSize before they come here.
    size_t bytes = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    if (sizeof(AUDIO_STREAM_CONFIG_CAPS) > bytes)
        bytes = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    if (size > 0 && static_cast<size_t>(size) > bytes)
        bytes = static_cast<size_t>(size);
    return std::vector<BYTE>(bytes, 0);
}

// The lengths are compared before memcmp, which keeps it inside both blocks. A 16-byte and an
// 18-byte format block with equal fields therefore count as different.
bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
           a.cbFormat == b.cbFormat &&
           (a.cbFormat == 0 || (a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0));
}

}  // namespace

int ChooseAudioCapability(const std::vector<AudioCapability>& capabilities, int channels, int samplesPerSec,
                          int avgBytesPerSec)
{
    // The passes form the outer loop so that a close match late in the list beats a loose one
    // early on. For 2 channels, 44100 and 176400, a 16-bit stereo 48000/192000 at index 1 would
    // fit pass 6, but an exact match at index 2 is taken in pass 1.
    for (int pass = 1; pass <= 6; ++pass)
        for (size_t i = 1; i < capabilities.size(); ++i)
            if (FitsPass(pass, capabilities[i], channels, samplesPerSec, avgBytesPerSec))
                return static_cast<int>(i);
    return -1;
}

// ---- format operations of iAMStreamConfig ----------------------------------------------------

bool iAMStreamConfig::GetFormat(nMediaType& type)
{
    AM_MEDIA_TYPE* current = nullptr;
    if (!Call([&](IAMStreamConfig* p) { return p->GetFormat(&current); }))
        return false;
    type = current;
    DeleteMediaType(current);
    return true;
}

bool iAMStreamConfig::SetSubtype(const GUID& subtype)
{
    AM_MEDIA_TYPE* current = nullptr;
    if (!Call([&](IAMStreamConfig* p) { return p->GetFormat(&current); }) || !current)
        return false;
    // Only the subtype changes; the major type and the format block go back to the pin as they
    // came.
    current->subtype = subtype;
    bool ok = SetFormat(current);
    DeleteMediaType(current);
    return ok;
}

bool iAMStreamConfig::SetFormatByIndex(int index)
{
    int count = 0, size = 0;
    if (!GetNumberOfCapabilities(&count, &size))
        return false;
    // An index outside the list leaves the format alone and still gives true, so true does not
    // prove that a format was set.
    if (index < 0 || index >= count)
        return true;
    if (size > kMaxCapsSize)
        return Fail(E_UNEXPECTED);
    std::vector<BYTE> caps = CapsBlock(size);
    AM_MEDIA_TYPE* type = nullptr;
    HRESULT hr = m_pHeld->GetStreamCaps(index, &type, caps.data());
    bool ok = CheckResult(hr);
    // Compared with S_OK and not tested with SUCCEEDED, because GetStreamCaps answers an index
    // that is too high with S_FALSE, which is a success code.
    if (hr == S_OK && type)
        ok = SetFormat(type);
    DeleteMediaType(type);
    return ok;
}

bool iAMStreamConfig::SetAudioFormat(int channels, int samplesPerSec, int avgBytesPerSec)
{
    int count = 0, size = 0;
    if (!GetNumberOfCapabilities(&count, &size) || count < 2)
        return false;
    if (count > kMaxCapabilities || size > kMaxCapsSize)
        return Fail(E_UNEXPECTED);
    std::vector<BYTE> caps = CapsBlock(size);
    // One slot for each capability, so a position here is also the pin's index. Slot 0 and those
    // that could not be read keep hasFormat false, which FitsPass rejects.
    std::vector<AudioCapability> capabilities(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        HRESULT hr = m_pHeld->GetStreamCaps(i, &type, caps.data());
        if (hr == S_OK && type)
            capabilities[static_cast<size_t>(i)] = ReadAudioCapability(type);
        else
            CheckResult(hr);
        DeleteMediaType(type);
    }
    int chosen = ChooseAudioCapability(capabilities, channels, samplesPerSec, avgBytesPerSec);
    if (chosen < 0)
        return false;
    // Fetched a second time because the loop kept only the facts and freed the types.
    AM_MEDIA_TYPE* type = nullptr;
    if (m_pHeld->GetStreamCaps(chosen, &type, caps.data()) == S_OK && type)
        SetFormat(type);  // taken whatever the pin answers
    DeleteMediaType(type);
    return true;
}

// True means only that the interface is held: the list may still be empty or incomplete when the
// pin's answers fail.
bool iAMStreamConfig::GetAudioFormats(AudioFormatList& formats, bool clear)
{
    if (!IsValid())
        return false;
    if (clear)
        formats.RemoveAll();
    nMediaType current;
    GetFormat(current);
    int count = 0, size = 0;
    if (!GetNumberOfCapabilities(&count, &size))
        return true;
    if (count > kMaxCapabilities || size > kMaxCapsSize) {
        Fail(E_UNEXPECTED);
        return true;
    }
    std::vector<BYTE> caps = CapsBlock(size);
    int currentRow = -1;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        HRESULT hr = m_pHeld->GetStreamCaps(i, &type, caps.data());
        if (hr != S_OK || !type) {
            CheckResult(hr);
            DeleteMediaType(type);
            continue;
        }
        nWaveFormatEx* entry = formats.AddNew(i);  // tells the views
        if (entry && type->pbFormat) {
            WAVEFORMATEX& wave = *entry;
            // Copies no more than the entry's WAVEFORMATEX part holds, so the tail of a longer
            // block is dropped, and a shorter block leaves the remaining fields as AddNew made
            // them.
            ULONG bytes = type->cbFormat < sizeof(WAVEFORMATEX) ? type->cbFormat : sizeof(WAVEFORMATEX);
            std::memcpy(&wave, type->pbFormat, bytes);
        }
        // This is a row number, not a capability index: if capability 1 cannot be read, capability
        // 2 becomes row 1 of a cleared list. Only the first match counts.
        if (currentRow < 0 && !current.IsEmpty() && SameType(*type, current))
            currentRow = formats.GetCount() - 1;
        DeleteMediaType(type);
    }
    // Done after the loop, when the rows are complete. The two-argument form is the list model's,
    // which also activates the row.
    if (formats.GetCount() > 0 && currentRow >= 0)
        formats.SetCurrentIndex(currentRow, nullptr);
    return true;
}

}  // namespace DirectShow
