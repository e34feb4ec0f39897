/*
 * Binds the shared DirectShow encoder framework to H.264 by supplying the codec objects, the
 * property page and the output subtypes. Construction creates the parameters, encoder,
 * preprocessor and two settings objects in inherited members, and destruction releases them.
 */
#include "H264Encoder.h"

#include <new>

#include <uuids.h>

#include <dshow_subtypes.h>

#include <H264VideoEncoder.h>
#include <VideoInputTypes.h>

CUnknown* WINAPI C264Encoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    auto* filter = new (std::nothrow) C264Encoder(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

C264Encoder::C264Encoder(LPUNKNOWN outer, HRESULT* phr)
    : CBaseVideoEncoder("Tervalis H.264 Video Encoder", outer, CLSID_H264Encoder, phr)
{
    // Virtual calls made during construction stop at this class, so this runs the CreateCodec
    // below.
    CreateCodec();
}

C264Encoder::~C264Encoder()
{
    ReleaseCodec();
}

HRESULT C264Encoder::CreateCodec()
{
    // Releasing first lets the method run again on a filter that already holds a codec.
    ReleaseCodec();
    m_pParams = new (std::nothrow) UMC::H264EncoderParams;
    m_pEncoder = new (std::nothrow) UMC::H264VideoEncoder;
    m_pPreproc = new (std::nothrow) UMC::VideoProcessing;
    m_pActive = new (std::nothrow) H264EncoderProperties;
    m_pPending = new (std::nothrow) H264EncoderProperties;
    return m_pParams && m_pEncoder && m_pPreproc && m_pActive && m_pPending ? S_OK : E_FAIL;
}

STDMETHODIMP C264Encoder::GetPages(CAUUID* pPages)
{
    return SinglePage(pPages, CLSID_H264EncoderPropertyPage);
}

HRESULT C264Encoder::CheckOutputType(const CMediaType* mtOut)
{
    // FourCC subtypes differ by letter case, so avc1 and h264 need tests of their own.
    return mtOut && mtOut->majortype == MEDIATYPE_Video &&
                   (mtOut->subtype == MEDIASUBTYPE_AVC1 || mtOut->subtype == MEDIASUBTYPE_avc1 ||
                    mtOut->subtype == MEDIASUBTYPE_H264 ||
                    mtOut->subtype == FourCCSubtype(MAKEFOURCC('h', '2', '6', '4')))
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

const GUID& C264Encoder::OutputSubtype() const
{
    return MEDIASUBTYPE_H264;
}
