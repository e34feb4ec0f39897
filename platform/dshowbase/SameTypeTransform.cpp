/*
 * Copies each input sample to the output buffer and lets Process work on the copy, so the input
 * data is left alone. OutputTypeFor derives the single output type from the input type;
 * GetMediaType offers it and CheckTransform accepts nothing that differs from it. DecideBufferSize
 * makes the output buffers large enough for the copy, and CopySample checks this again for each
 * sample.
 */
#include "SameTypeTransform.h"

#include "DShowUtil.h"

#include <algorithm>
#include <cstring>

namespace {
const long kCompressedSampleFloor = 1024 * 1024;
}

CSameTypeTransform::CSameTypeTransform(const char* pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CTransformFilter(pName, pUnk, clsid)
{}

HRESULT CSameTypeTransform::OutputTypeFor(const CMediaType& in, CMediaType* out)
{
    return out->Set(in);
}

HRESULT CSameTypeTransform::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    CMediaType expected;
    if (FAILED(OutputTypeFor(*mtIn, &expected)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Lengths are compared first, so the memcmp below reads equally long blocks. Sample size and
    // the compression flag are not compared.
    if (!IsEqualGUID(expected.majortype, mtOut->majortype) || !IsEqualGUID(expected.subtype, mtOut->subtype) ||
        !IsEqualGUID(expected.formattype, mtOut->formattype) || expected.cbFormat != mtOut->cbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (expected.cbFormat && std::memcmp(expected.pbFormat, mtOut->pbFormat, expected.cbFormat) != 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CSameTypeTransform::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return OutputTypeFor(m_pInput->CurrentMediaType(), pMediaType);
}

HRESULT CSameTypeTransform::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    // As large as the largest input buffer can be: the type's sample size,
    // the picture size, or what the upstream allocator hands out.
    const CMediaType& in = m_pInput->CurrentMediaType();
    // This is 0 for a variable-size type, so one of the later maxima decides. With no picture size
    // and an upstream buffer of 4096 bytes, the result is the floor, 1048576.
    long size = static_cast<long>(in.GetSampleSize());
    const BITMAPINFOHEADER* bih = GetBitmapHeader(&in);
    if (bih && bih->biSizeImage)
        size = std::max(size, static_cast<long>(bih->biSizeImage));
    else
        // A compressed stream (an MPEG elementary stream, say) names no
        // picture size, and its sample size of 1 means "variable": a coded
        // picture may be hundreds of kilobytes.
        size = std::max(size, kCompressedSampleFloor);
    // The upstream size can only raise the result; without an allocator, or when the query fails,
    // the size found so far stands.
    ALLOCATOR_PROPERTIES upstream = {};
    if (IMemAllocator* a = m_pInput->Allocator())
        if (SUCCEEDED(a->GetProperties(&upstream)))
            size = std::max(size, upstream.cbBuffer);
    return SetBufferSize(pAllocator, pprop, size);
}

// Copies the data and its length only, not times or flags. Returns false before writing anything
// when a pointer is unavailable or the data does not fit.
bool CSameTypeTransform::CopySample(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)))
        return false;
    const long length = pIn->GetActualDataLength();
    if (length > pOut->GetSize())
        return false;
    std::memcpy(dst, src, static_cast<size_t>(length));
    pOut->SetActualDataLength(length);
    return true;
}

HRESULT CSameTypeTransform::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    if (!CopySample(pIn, pOut))
        return E_FAIL;
    BYTE* data = nullptr;
    pOut->GetPointer(&data);
    // Process gets the length just copied, not the capacity of the buffer, and its result becomes
    // the result of Transform.
    return Process(pIn, data, pOut->GetActualDataLength());
}
