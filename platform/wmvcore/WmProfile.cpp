/*
 * Serves the Windows Media profile interfaces from parsed records. A profile object keeps its own
 * copy of the whole record, and GetStream gives each stream object a copy of one stream's part, so
 * a stream object can outlive its profile. Both start with one reference, which belongs to whoever
 * receives the pointer, and the last Release deletes them. Names, descriptions and media types are
 * fetched in two calls, first with a null buffer for the size and then with a buffer of at least
 * that size.
 */
#include "WmProfile.h"

#include <amvideo.h>
#include <mmreg.h>

#include <cstring>

namespace {

// {05589F80-C356-11CE-BF01-00AA0055595A} and {05589F81-...}
const GUID kFormatVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kFormatWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const HRESULT kBufferTooSmall = HRESULT(0xC00D001EL);  // ASF_E_BUFFERTOOSMALL

// The getters of one value.
template <class T> HRESULT Give(T* out, const T& value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// CopyProfileText for the stream names, whose lengths are 16-bit.
HRESULT CopyShortText(const std::wstring& text, WCHAR* buffer, WORD* length)
{
    if (!length)
        return E_POINTER;
    DWORD n = *length;
    // The count goes back on failure too, so a caller whose buffer was too small learns the length
    // to allocate.
    const HRESULT hr = CopyProfileText(text, buffer, &n);
    *length = WORD(n);
    return hr;
}

}  // namespace

HRESULT CopyProfileText(const std::wstring& text, WCHAR* buffer, DWORD* length)
{
    if (!length)
        return E_POINTER;
    // Characters, not bytes, with the NUL: "Audio1" needs 7 and an empty text 1.
    const DWORD needed = DWORD(text.size() + 1);
    if (!buffer) {
        *length = needed;
        return S_OK;
    }
    // Nothing is copied into a short buffer, not even a cut text; only the needed length is told.
    if (*length < needed) {
        *length = needed;
        return kBufferTooSmall;
    }
    std::memcpy(buffer, text.c_str(), needed * sizeof(WCHAR));
    *length = needed;
    return S_OK;
}

STDMETHODIMP CWmStreamConfig::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // IUnknown is inherited through both interfaces, so it must come from the same base each time:
    // COM compares IUnknown pointers to tell whether two pointers are one object.
    if (riid == IID_IUnknown || riid == __uuidof(IWMStreamConfig))
        *ppv = static_cast<IWMStreamConfig*>(this);
    else if (riid == __uuidof(IWMMediaProps))
        *ppv = static_cast<IWMMediaProps*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWmStreamConfig::Release()
{
    // The count is kept in a local because m_refs is gone once the object is deleted.
    const ULONG left = --m_refs;
    if (!left)
        delete this;
    return left;
}

STDMETHODIMP CWmStreamConfig::GetStreamType(GUID* type)
{
    return Give(type, m_stream.majortype);
}

STDMETHODIMP CWmStreamConfig::GetStreamNumber(WORD* number)
{
    return Give(number, m_stream.streamNumber);
}

STDMETHODIMP CWmStreamConfig::GetStreamName(WCHAR* name, WORD* length)
{
    return CopyShortText(m_stream.streamName, name, length);
}

STDMETHODIMP CWmStreamConfig::GetConnectionName(WCHAR* name, WORD* length)
{
    return CopyShortText(m_stream.connectionName, name, length);
}

STDMETHODIMP CWmStreamConfig::GetBitrate(DWORD* bitrate)
{
    return Give(bitrate, m_stream.bitrate);
}

STDMETHODIMP CWmStreamConfig::GetBufferWindow(DWORD* window)
{
    return Give(window, m_stream.bufferWindow);
}

STDMETHODIMP CWmStreamConfig::GetMediaType(WM_MEDIA_TYPE* type, DWORD* size)
{
    if (!size)
        return E_POINTER;
    // An 18-byte WAVEFORMATEX is followed by the codec bytes: with 10 of them the block takes 28.
    const DWORD formatSize = m_stream.audio ? DWORD(sizeof(WAVEFORMATEX) + m_stream.codecData.size())
                                            : DWORD(sizeof(VIDEOINFOHEADER));
    const DWORD needed = DWORD(sizeof(WM_MEDIA_TYPE)) + formatSize;
    if (!type) {
        *size = needed;
        return S_OK;
    }
    if (*size < needed) {
        *size = needed;
        return kBufferTooSmall;
    }
    // Clearing all of it leaves the fields not set below, such as pUnk and biSizeImage, at zero.
    std::memset(type, 0, needed);
    type->majortype = m_stream.majortype;
    type->subtype = m_stream.subtype;
    type->bFixedSizeSamples = m_stream.fixedSizeSamples;
    type->bTemporalCompression = m_stream.temporalCompression;
    type->lSampleSize = m_stream.sampleSize;
    type->cbFormat = formatSize;
    // The format block starts right behind the structure in the caller's buffer, so it is not
    // freed on its own, and pbFormat goes stale if the bytes are moved elsewhere.
    type->pbFormat = reinterpret_cast<BYTE*>(type + 1);
    if (m_stream.audio) {
        type->formattype = kFormatWaveFormatEx;
        WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(type->pbFormat);
        wf->wFormatTag = m_stream.formatTag;
        wf->nChannels = m_stream.channels;
        wf->nSamplesPerSec = m_stream.samplesPerSec;
        wf->nAvgBytesPerSec = m_stream.avgBytesPerSec;
        wf->nBlockAlign = m_stream.blockAlign;
        wf->wBitsPerSample = m_stream.bitsPerSample;
        wf->cbSize = WORD(m_stream.codecData.size());
        // data() of an empty vector may be null, which memcpy must not be given even for zero
        // bytes.
        if (!m_stream.codecData.empty())
            std::memcpy(wf + 1, m_stream.codecData.data(), m_stream.codecData.size());
    } else {
        type->formattype = kFormatVideoInfo;
        VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
        // The rectangles are rebuilt as the full frame; those in the profile text are checked by
        // the parser but not kept.
        vih->rcSource = {0, 0, m_stream.width, m_stream.height};
        vih->rcTarget = vih->rcSource;
        vih->dwBitRate = m_stream.bitrate;
        vih->AvgTimePerFrame = m_stream.avgTimePerFrame;
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = m_stream.width;
        vih->bmiHeader.biHeight = m_stream.height;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = m_stream.bitCount;
        vih->bmiHeader.biCompression = m_stream.compression;
    }
    *size = needed;
    return S_OK;
}

STDMETHODIMP CWmProfile::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IWMProfile)) {
        *ppv = static_cast<IWMProfile*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CWmProfile::Release()
{
    const ULONG left = --m_refs;
    if (!left)
        delete this;
    return left;
}

STDMETHODIMP CWmProfile::GetVersion(WMT_VERSION* version)
{
    return Give(version, WMT_VERSION(m_profile.version));
}

STDMETHODIMP CWmProfile::GetName(WCHAR* name, DWORD* length)
{
    return CopyProfileText(m_profile.name, name, length);
}

STDMETHODIMP CWmProfile::GetDescription(WCHAR* description, DWORD* length)
{
    return CopyProfileText(m_profile.description, description, length);
}

STDMETHODIMP CWmProfile::GetStreamCount(DWORD* count)
{
    return Give(count, DWORD(m_profile.streams.size()));
}

STDMETHODIMP CWmProfile::GetStream(DWORD index, IWMStreamConfig** config)
{
    if (!config)
        return E_POINTER;
    *config = nullptr;
    // The index counts from 0 in the record's order and is not the stream number: in a system
    // profile index 0 is stream 1.
    if (index >= m_profile.streams.size())
        return E_INVALIDARG;
    *config = new (std::nothrow) CWmStreamConfig(m_profile.streams[index]);
    return *config ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CWmProfile::GetStreamByNumber(WORD number, IWMStreamConfig** config)
{
    if (!config)
        return E_POINTER;
    // With a repeated number the first stream in the record is taken.
    for (DWORD i = 0; i < m_profile.streams.size(); ++i)
        if (m_profile.streams[i].streamNumber == number)
            return GetStream(i, config);
    *config = nullptr;
    return E_INVALIDARG;
}

STDMETHODIMP CWmProfile::GetMutualExclusionCount(DWORD* count)
{
    // Agrees with GetMutualExclusion, which refuses every index.
    return Give(count, DWORD(0));
}
