// The image transform filter: video of the types VideoFrameLayout knows
// passes through, deinterlaced by field blend when the deinterlacing
// settings say so as the stream starts: under HKEY_CURRENT_USER
// "Software\GNU\ffdshow\default" the DWORDs "isDeinterlace" = 1 and
// "deinterlaceMethod" = 0 (the one method this filter has).
#pragma once

#include <DShowBase.h>
#include <preprocessing_filters.h>

class ImageTransformFilter : public CSameTypeTransform {
public:
    explicit ImageTransformFilter(LPUNKNOWN outer);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT StartStreaming() override;
    HRESULT Process(IMediaSample* pIn, BYTE* data, long length) override;

    bool Deinterlacing() const { return m_deinterlace; }

private:
    bool m_deinterlace = false;  // read at each stream start
};
