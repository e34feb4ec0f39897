// The avccoder filter: uncompressed video into H.264 Annex B frames, on the
// shared video encoder framework.
#pragma once

#include <BaseVideoEncoder.h>

#include "H264EncoderProperties.h"

class C264Encoder : public CBaseVideoEncoder {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    C264Encoder(LPUNKNOWN outer, HRESULT* phr);
    ~C264Encoder() override;

    STDMETHODIMP GetPages(CAUUID* pPages) override;
    HRESULT CheckOutputType(const CMediaType* mtOut) override;
    const GUID& OutputSubtype() const override;
    HRESULT CreateCodec() override;
};
