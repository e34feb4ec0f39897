// The m4vcoder filter: uncompressed video into MPEG-4 Part 2 elementary stream frames, on the
// shared video encoder framework.
#pragma once

#include <BaseVideoEncoder.h>

#include "MPEG4EncoderProperties.h"

class CMpeg4Encoder : public CBaseVideoEncoder {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    CMpeg4Encoder(LPUNKNOWN outer, HRESULT* phr);
    ~CMpeg4Encoder() override;

    STDMETHODIMP GetPages(CAUUID* pPages) override;
    HRESULT CheckOutputType(const CMediaType* mtOut) override;
    const GUID& OutputSubtype() const override;
    HRESULT CreateCodec() override;
};
