/*
 * Answers questions about a media file's streams through the platform's media detector. Open
 * creates the detector on first use and keeps it for later files; the queries all go to that one
 * object, which also holds the current stream. The searches for audio and for the picture size
 * move the current stream as they go, so a frame rate or media type asked afterwards is that of
 * the stream they stopped at.
 */
#include "nMediaDet.h"

#include "nMediaType.h"

#include <vector>

namespace DES {

nMediaDet::~nMediaDet()
{
    if (m_pDet)
        m_pDet->Release();
}

bool nMediaDet::Open(const char* file)
{
    if (!m_pDet && FAILED(CoCreateInstance(CLSID_MediaDetector, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                           reinterpret_cast<void**>(&m_pDet))))
        m_pDet = nullptr;
    m_strFile = file ? file : "";
    if (!m_pDet || !file)
        return false;
    // With -1 as source length the result counts the terminating null. If the conversion fails,
    // the one zeroed element left in the buffer makes an empty name.
    int length = MultiByteToWideChar(CP_ACP, 0, file, -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? length : 1);
    MultiByteToWideChar(CP_ACP, 0, file, -1, wide.data(), static_cast<int>(wide.size()));
    BSTR name = SysAllocString(wide.data());
    HRESULT hr = m_pDet->put_Filename(name);
    SysFreeString(name);
    return SUCCEEDED(hr);
}

long nMediaDet::GetOutputStreams()
{
    long count = 0;
    if (!m_pDet || FAILED(m_pDet->get_OutputStreams(&count)))
        return 0;
    return count;
}

bool nMediaDet::SetCurrentStream(long index)
{
    return m_pDet && m_pDet->put_CurrentStream(index) == S_OK;
}

bool nMediaDet::GetStreamMediaType(DirectShow::nMediaType& type)
{
    if (!m_pDet)
        return false;
    AM_MEDIA_TYPE raw = {};
    if (m_pDet->get_StreamMediaType(&raw) != S_OK)
        return false;
    type = &raw;
    // The detector's copy: its format block and pUnk are ours to free.
    if (raw.cbFormat && raw.pbFormat)
        CoTaskMemFree(raw.pbFormat);
    if (raw.pUnk)
        raw.pUnk->Release();
    return true;
}

double nMediaDet::GetFrameRate()
{
    double rate = 0.0;
    if (!m_pDet || FAILED(m_pDet->get_FrameRate(&rate)))
        return 0.0;
    return rate;
}

bool nMediaDet::SelectAudioStream()
{
    // On success the audio stream stays current. On failure the last stream that could be selected
    // does, not the one that was current before the call.
    for (long i = 0; i < GetOutputStreams(); ++i) {
        GUID type = GUID_NULL;
        if (SetCurrentStream(i) && SUCCEEDED(m_pDet->get_StreamType(&type)) && type == MEDIATYPE_Audio)
            return true;
    }
    return false;
}

SIZE nMediaDet::GetImageSize()
{
    // The count is asked again after each stream, as a detector may learn
    // of streams while it looks at them.
    for (long i = 0; i < GetOutputStreams(); ++i) {
        DirectShow::nMediaType type;
        if (SetCurrentStream(i) && GetStreamMediaType(type) && type.majortype == MEDIATYPE_Video)
            return type.GetImageSize();
    }
    return SIZE{0, 0};
}

}  // namespace DES
