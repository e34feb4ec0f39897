/*
 * Binds the shared DirectShow encoder framework to MPEG-4 Part 2. The filter creates its codec and
 * settings objects while it is constructed, releases them when destroyed, and accepts and offers
 * MP4V alone as output.
 */
#include "Mpeg4Encoder.h"

#include <new>

#include <uuids.h>

#include <dshow_subtypes.h>

#include <MPEG4VideoEncoder.h>
#include <VideoInputTypes.h>

CUnknown* WINAPI CMpeg4Encoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // The non-throwing new keeps a C++ exception from crossing the COM boundary when memory runs
    // out. The caller gets null and E_OUTOFMEMORY.
    auto* filter = new (std::nothrow) CMpeg4Encoder(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CMpeg4Encoder::CMpeg4Encoder(LPUNKNOWN outer, HRESULT* phr)
    : CBaseVideoEncoder("Tervalis MPEG-4 Video Encoder", outer, CLSID_Mpeg4Encoder, phr)
{
    CreateCodec();
}

CMpeg4Encoder::~CMpeg4Encoder()
{
    ReleaseCodec();
}

HRESULT CMpeg4Encoder::CreateCodec()
{
    // Clears any earlier set, so the five pointers below can be assigned again without losing the
    // old objects.
    ReleaseCodec();
    m_pParams = new (std::nothrow) UMC::MPEG4EncoderParams;
    m_pEncoder = new (std::nothrow) UMC::MPEG4VideoEncoder;
    m_pPreproc = new (std::nothrow) UMC::VideoProcessing;
    m_pActive = new (std::nothrow) MPEG4EncoderProperties;
    m_pPending = new (std::nothrow) MPEG4EncoderProperties;
    // One missing object fails the whole call.
    return m_pParams && m_pEncoder && m_pPreproc && m_pActive && m_pPending ? S_OK : E_FAIL;
}

STDMETHODIMP CMpeg4Encoder::GetPages(CAUUID* pPages)
{
    return SinglePage(pPages, CLSID_Mpeg4EncoderPropertyPage);
}

HRESULT CMpeg4Encoder::CheckOutputType(const CMediaType* mtOut)
{
    return mtOut && mtOut->majortype == MEDIATYPE_Video && mtOut->subtype == MEDIASUBTYPE_MP4V
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

const GUID& CMpeg4Encoder::OutputSubtype() const
{
    return MEDIASUBTYPE_MP4V;
}
