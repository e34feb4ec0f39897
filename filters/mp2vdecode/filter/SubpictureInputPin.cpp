/*
 * Takes sub-picture samples from the upstream filter, strips what does not belong to a unit and
 * passes the rest to the queue. Receive reads the current subtype from the pin's stored media
 * type, so a type change carried by a sample is stored before its bytes are handled. The picture
 * side asks through HasDueSubpicture and BlendDueSubpictures and meets the receiving side only in
 * the queue, which does its own locking.
 */
#include "SubpictureInputPin.h"

#include <uuids.h>

#include <dshow_subtypes.h>

#include "MPEG2Decoder.h"

// Chroma 0x80 is neutral, so all four entries are pure greys that differ in luma alone.
const SubpictureColour SubpictureInputPin::DefaultSubpictureColours[4] = {
    {0, 0x00, 0x80, 0x80}, {0, 0xE0, 0x80, 0x80}, {0, 0x80, 0x80, 0x80}, {0, 0x20, 0x80, 0x80}};

namespace {

bool IsSubpictureSubtype(const GUID& subtype)
{
    return subtype == MEDIASUBTYPE_DVD_SUBPICTURE || subtype == MEDIASUBTYPE_CVD_SUBPICTURE ||
           subtype == MEDIASUBTYPE_SVCD_SUBPICTURE;
}

}  // namespace

SubpictureInputPin::SubpictureInputPin(MPEG2Decoder* filter, HRESULT* phr)
    : MPEG2DecoderInputPin(filter, phr, L"SubPicture")
{}

HRESULT SubpictureInputPin::CheckMediaType(const CMediaType* mt)
{
    const GUID& major = *mt->Type();
    const bool majorOk = major == MEDIATYPE_DVD_ENCRYPTED_PACK || major == MEDIATYPE_MPEG2_PACK ||
                         major == MEDIATYPE_MPEG2_PES || major == MEDIATYPE_Video;
    return majorOk && IsSubpictureSubtype(*mt->Subtype()) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SubpictureInputPin::SetMediaType(const CMediaType* mt)
{
    return CBasePin::SetMediaType(mt);
}

HRESULT SubpictureInputPin::GetMediaType(int, CMediaType*)
{
    // The pin proposes no types of its own; the connecting side has to offer one that
    // CheckMediaType accepts.
    return E_UNEXPECTED;
}

STDMETHODIMP SubpictureInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    AM_MEDIA_TYPE* changed = nullptr;
    // An attached type applies from this sample on. CMediaType makes its own copy, so the sample's
    // structure can be freed before the copy is used.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        CMediaType mt(*changed);
        DeleteMediaType(changed);
        SetMediaType(&mt);
    }
    BYTE* data = nullptr;
    const HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    LONG length = sample->GetActualDataLength();
    // An empty sample counts as delivered but never reaches the queue, so it does not close the
    // open unit either.
    if (length <= 0)
        return S_OK;
    const GUID subtype = *m_mt.Subtype();
    // Every SVCD sample, continuations too, starts with 4 bytes that are
    // not part of the unit.
    if (subtype == MEDIASUBTYPE_SVCD_SUBPICTURE) {
        if (length <= 4)
            return S_OK;
        data += 4;
        length -= 4;
    }
    REFERENCE_TIME start = 0, stop = 0;
    // Only the start is passed on; a unit's end comes from its control data or from the next timed
    // sample.
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    return queue_.Receive(subtype, data, size_t(length), timed ? &start : nullptr);
}

STDMETHODIMP SubpictureInputPin::EndFlush()
{
    queue_.Clear();
    return S_OK;
}

bool SubpictureInputPin::HasDueSubpicture(REFERENCE_TIME t)
{
    return IsConnected() && queue_.HasDue(t);
}

void SubpictureInputPin::BlendDueSubpictures(REFERENCE_TIME t, uint8_t* const planes[3], int32_t pitch, int32_t height)
{
    queue_.BlendDue(t, planes, pitch, height, DefaultSubpictureColours);
}
