/*
 * Decides once per stream whether to deinterlace, then applies that choice to each sample.
 * StartStreaming reads two registry values into m_deinterlace, and Process returns at once while
 * it is false. CheckInputType accepts just the types DescribeVideoFrame can lay out, and Process
 * asks for the same layout again to find the planes.
 */
#include "ImageTransformFilter.h"

#include "FieldBlend.h"

#include <VideoFrameLayout.h>

namespace {

const char kSettingsKey[] = "Software\\GNU\\ffdshow\\default";

// A value of another type or size counts as missing, so the caller's default is no substitute for
// it.
bool ReadDword(HKEY key, const char* name, DWORD* value)
{
    DWORD type = 0, size = sizeof *value;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof *value;
}

}  // namespace

ImageTransformFilter::ImageTransformFilter(LPUNKNOWN outer)
    : CSameTypeTransform(NAME("Image Transform Filter"), outer, CLSID_ImageTransform)
{}

HRESULT ImageTransformFilter::CheckInputType(const CMediaType* mtIn)
{
    VideoFrameLayout layout;
    return DescribeVideoFrame(mtIn, &layout) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ImageTransformFilter::StartStreaming()
{
    m_deinterlace = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD on = 0, method = 1;
        // Both values must be present and match; a missing method leaves deinterlacing off.
        m_deinterlace = ReadDword(key, "isDeinterlace", &on) && on == 1 &&
                        ReadDword(key, "deinterlaceMethod", &method) && method == 0;
        RegCloseKey(key);
    }
    DbgLog((LOG_TRACE, 1, "Image transform: deinterlacing %s", m_deinterlace ? "on" : "off"));
    return S_OK;
}

HRESULT ImageTransformFilter::Process(IMediaSample* pIn, BYTE* data, long length)
{
    if (!m_deinterlace)
        return S_OK;
    VideoFrameLayout layout;
    BYTE* src = nullptr;
    // A frame shorter than its type passes unblended rather than read past its end.
    if (!DescribeVideoFrame(&InputPin()->CurrentMediaType(), &layout) || length < layout.frameBytes ||
        FAILED(pIn->GetPointer(&src)))
        return S_OK;
    // Reads the input sample rather than data, because a row's neighbours must still be unblended
    // when it is computed.
    BlendFields(layout, src, data);
    return S_OK;
}
