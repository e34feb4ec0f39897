/*
 * Mirrors and turns RGB frames by quarter turns, copying from input to output in the same pixel
 * format. The setters change m_turn under m_csFilter; Transform takes a copy under that lock and
 * leaves the pixels to PictureTurn. Mirroring keeps the size and may change while streaming. A new
 * angle needs a stopped filter, because 90 and 270 degrees swap width and height and with them the
 * output type and its buffers.
 */
#include "FlipFilter.h"

#include <dvdmedia.h>
#include <uuids.h>

FlipFilter::FlipFilter(LPUNKNOWN outer) : CTransformFilter(NAME("FlipFilter"), outer, CLSID_FlipFilter) {}

STDMETHODIMP FlipFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // The cast picks the IFlipFilter part of the object, which lies at another address than the
    // filter base; GetInterface adds the caller's reference.
    if (riid == IID_IFlipFilter)
        return GetInterface(static_cast<IFlipFilter*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FlipFilter::GetMirror(BOOL* horizontal, BOOL* vertical)
{
    if (!horizontal || !vertical)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *horizontal = m_turn.mirrorHorizontal;
    *vertical = m_turn.mirrorVertical;
    return S_OK;
}

STDMETHODIMP FlipFilter::SetMirrorHorizontal(BOOL on)
{
    CAutoLock lock(&m_csFilter);
    m_turn.mirrorHorizontal = on != FALSE;
    return S_OK;
}

STDMETHODIMP FlipFilter::SetMirrorVertical(BOOL on)
{
    CAutoLock lock(&m_csFilter);
    m_turn.mirrorVertical = on != FALSE;
    return S_OK;
}

STDMETHODIMP FlipFilter::GetAngle(int* degrees)
{
    if (!degrees)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *degrees = m_turn.degrees;
    return S_OK;
}

STDMETHODIMP FlipFilter::GetOutputSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // The same error also stands for a connected input whose type cannot be described as a frame.
    return OutputSize(width, height) ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP FlipFilter::SetAngle(int degrees)
{
    // Angles are not wrapped round: 360 and -90 are refused.
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    if (m_State != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const bool swapBefore = m_turn.SwapsSize();
    // Stored before GetMediaType is asked below, so the proposed type already has the new size.
    // Going from 0 to 180 or from 90 to 270 swaps nothing and leaves the connection alone.
    m_turn.degrees = degrees;
    if (swapBefore == m_turn.SwapsSize() || !OutputPin() || !OutputPin()->IsConnected())
        return S_OK;
    // A connected output gets the turned size, or is let go when
    // downstream refuses it.
    CMediaType proposed;
    if (GetMediaType(0, &proposed) != S_OK)
        return E_FAIL;
    return ReconnectOrRelease(OutputPin(), &proposed);
}

bool FlipFilter::OutputSize(int* width, int* height)
{
    // A 640 × 480 input turned by 90 degrees gives 480 × 640. Both results stay untouched on
    // failure.
    VideoFrameLayout in;
    if (!InputPin() || !InputPin()->IsConnected() || !DescribeVideoFrame(&InputPin()->CurrentMediaType(), &in))
        return false;
    *width = m_turn.SwapsSize() ? in.height : in.width;
    *height = m_turn.SwapsSize() ? in.width : in.height;
    return true;
}

HRESULT FlipFilter::CheckInputType(const CMediaType* mtIn)
{
    // A single plane is required because PictureTurn moves whole packed pixels; a planar format
    // would need its planes turned one by one.
    VideoFrameLayout l;
    return DescribeVideoFrame(mtIn, &l) && l.planeCount == 1 &&
                   (IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_RGB555) ||
                    IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_RGB565) || IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_RGB24) ||
                    IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(mtIn->subtype, MEDIASUBTYPE_ARGB32))
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FlipFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    VideoFrameLayout in, out;
    // The subtypes have to match since pixels are copied byte for byte, without conversion.
    if (!DescribeVideoFrame(mtIn, &in) || !DescribeVideoFrame(mtOut, &out) ||
        !IsEqualGUID(mtIn->subtype, mtOut->subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool swap = m_turn.SwapsSize();
    const int w = swap ? in.height : in.width, h = swap ? in.width : in.height;
    return out.width == w && out.height == h ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FlipFilter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    const CMediaType& in = InputPin()->CurrentMediaType();
    int w = 0, h = 0;
    if (!OutputSize(&w, &h))
        return E_UNEXPECTED;
    *pMediaType = MakeVideoInfoType(in.subtype, w, h, AvgTimePerFrameOf(&in));
    return S_OK;
}

HRESULT FlipFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    // Measured on the output, because a turn can change the row padding: RGB24 at 101 × 100 takes
    // 304 × 100 = 30,400 bytes, turned 300 × 101 = 30,300.
    VideoFrameLayout out;
    if (!DescribeVideoFrame(&OutputPin()->CurrentMediaType(), &out))
        return E_UNEXPECTED;
    return SetBufferSize(pAllocator, pprop, out.frameBytes);
}

HRESULT FlipFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    // Both layouts are read from the connected types, so the two sides may differ in row order.
    VideoFrameLayout in, out;
    if (!DescribeVideoFrame(&InputPin()->CurrentMediaType(), &in) ||
        !DescribeVideoFrame(&OutputPin()->CurrentMediaType(), &out))
        return E_UNEXPECTED;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)))
        return E_POINTER;
    // A short frame is damaged input: dropped rather than read past its end.
    if (pIn->GetActualDataLength() < in.frameBytes || pOut->GetSize() < out.frameBytes)
        return S_FALSE;
    // With a copy, one frame is drawn with one setting throughout, and a setter need not wait for
    // the pixel loop; its change shows from the next frame on.
    PictureTurn turn;
    {
        CAutoLock lock(&m_csFilter);
        turn = m_turn;
    }
    turn.Apply(in, src, out, dst);
    pOut->SetActualDataLength(out.frameBytes);
    return S_OK;
}
