#include "MPEG2DecoderPins.h"

#include <uuids.h>
#include <string.h>

#include "MPEG2Decoder.h"

MPEG2DecoderInputPin::MPEG2DecoderInputPin(MPEG2Decoder* filter, HRESULT* phr, LPCWSTR name)
    : CTransformInputPin(NAME("MPEG2DecoderInputPin"), filter, phr, name)
{}

// The typed pointer is kept beside the base class's own because CheckOutputMediaType is declared
// only in MPEG2Decoder. It holds no reference; the filter must outlive the pin.
MPEG2DecoderOutputPin::MPEG2DecoderOutputPin(MPEG2Decoder* filter, HRESULT* phr)
    : CTransformOutputPin(NAME("MPEG2DecoderOutputPin"), filter, phr, L"Output"), decoder_(filter)
{}

STDMETHODIMP MPEG2DecoderOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // Asking the pin or the filter for this interface thus leads to the same answer.
    if (riid == IID_IAMVideoAcceleratorNotify)
        return decoder_->NonDelegatingQueryInterface(riid, ppv);
    return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT MPEG2DecoderOutputPin::CheckMediaType(const CMediaType* mt)
{
    const HRESULT hr = decoder_->CheckOutputMediaType(mt);
    if (FAILED(hr))
        return hr;
    return CTransformOutputPin::CheckMediaType(mt);
}

ClosedCaptionOutputPin::ClosedCaptionOutputPin(MPEG2Decoder* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(NAME("ClosedCaptionOutputPin"), filter, lock, phr, L"~CC")
{}

STDMETHODIMP ClosedCaptionOutputPin::QueryId(LPWSTR* id)
{
    if (!id)
        return E_POINTER;
    // The array size includes the terminating zero, so the copy is a complete string. The caller
    // owns it and frees it with CoTaskMemFree.
    static const WCHAR name[] = L"~CC";
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof name));
    if (!*id)
        return E_OUTOFMEMORY;
    memcpy(*id, name, sizeof name);
    return S_OK;
}

HRESULT ClosedCaptionOutputPin::CheckMediaType(const CMediaType* mt)
{
    return *mt->Type() == MEDIATYPE_AUXLine21Data && *mt->Subtype() == MEDIASUBTYPE_Line21_GOPPacket
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ClosedCaptionOutputPin::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    // Position 0 is the only type; this success code ends the enumeration.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    mt->SetSampleSize(1);
    mt->SetType(&MEDIATYPE_AUXLine21Data);
    mt->SetSubtype(&MEDIASUBTYPE_Line21_GOPPacket);
    mt->SetFormatType(&FORMAT_None);
    return S_OK;
}

HRESULT ClosedCaptionOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    request->cBuffers = 1;
    request->cbBuffer = 2048;
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than requested, so the actual values decide.
    return actual.cBuffers < 1 || actual.cbBuffer < 2048 ? E_FAIL : S_OK;
}

STDMETHODIMP AcceleratorNotify::GetUncompSurfacesInfo(const GUID* guid, LPAMVAUncompBufferInfo info)
{
    // Without a target, this call and the two below answer E_NOTIMPL and leave the output
    // arguments untouched.
    return target ? target->GetUncompSurfacesInfo(guid, info) : E_NOTIMPL;
}
STDMETHODIMP AcceleratorNotify::SetUncompSurfacesInfo(DWORD allocated)
{
    return target ? target->SetUncompSurfacesInfo(allocated) : E_NOTIMPL;
}
STDMETHODIMP AcceleratorNotify::GetCreateVideoAcceleratorData(const GUID* guid, LPDWORD size, LPVOID* data)
{
    return target ? target->GetCreateVideoAcceleratorData(guid, size, data) : E_NOTIMPL;
}
