/*
 * Copies each sample to an output buffer, inverting the bytes if configured. The type checks run
 * while the pins connect: the input must be of the kit's major type, and the output must offer the
 * same type and subtype. DecideBufferSize then settles the allocator, and Transform runs once per
 * sample, with the start and stop calls counted.
 */
#include "ByteTransform.h"

namespace kit {

ByteTransform::ByteTransform(const ByteTransformConfig& config, LPUNKNOWN pUnk, const CLSID& clsid, HRESULT*)
    : CTransformFilter(NAME("Kit byte transform"), pUnk, clsid), m_config(config), m_starts(0), m_stops(0)
{
    CountConstruction();
}

ByteTransform::~ByteTransform()
{
    CountDestruction();
}

ByteTransform* ByteTransform::Create(const ByteTransformConfig& config, LPUNKNOWN pUnk, const CLSID& clsid,
                                     HRESULT* phr)
{
    return CreateChecked<ByteTransform>(
        phr, [&](HRESULT* h) { return new (std::nothrow) ByteTransform(config, pUnk, clsid, h); });
}

HRESULT ByteTransform::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_KitTest)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // An empty list places no limit on the subtype.
    if (m_config.inputSubtypes.empty())
        return S_OK;
    for (const GUID& g : m_config.inputSubtypes)
        if (*mtIn->Subtype() == g)
            return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ByteTransform::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    HRESULT hr = CheckInputType(mtIn);
    if (hr != S_OK)
        return hr;
    if (*mtOut->Type() != *mtIn->Type() || *mtOut->Subtype() != *mtIn->Subtype())
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT ByteTransform::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    // Values are only raised, so larger wishes from downstream survive: with 2 configured, a
    // request for 5 buffers stays 5.
    if (pProp->cBuffers < m_config.buffers)
        pProp->cBuffers = m_config.buffers;
    if (pProp->cbBuffer < m_config.bufferSize)
        pProp->cbBuffer = m_config.bufferSize;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked, so the result is compared.
    if (actual.cBuffers < pProp->cBuffers || actual.cbBuffer < pProp->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT ByteTransform::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    // The connected input's type is the only one offered, at position 0.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_pInput->CurrentMediaType());
}

HRESULT ByteTransform::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    HRESULT hr = pIn->GetPointer(&src);
    if (FAILED(hr))
        return hr;
    hr = pOut->GetPointer(&dst);
    if (FAILED(hr))
        return hr;
    LONG n = pIn->GetActualDataLength();
    // Checked before copying, since input and output buffers may come from allocators with
    // different sizes.
    if (n > pOut->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    for (LONG i = 0; i < n; i++)
        dst[i] = m_config.invert ? static_cast<BYTE>(~src[i]) : src[i];
    // The output buffer may be larger than the data, so the length actually filled is set.
    return pOut->SetActualDataLength(n);
}

HRESULT ByteTransform::StartStreaming()
{
    m_starts++;
    return S_OK;
}

HRESULT ByteTransform::StopStreaming()
{
    m_stops++;
    return S_OK;
}

}  // namespace kit
