// AM_MEDIA_TYPE as a value class, and the free functions that allocate and
// free media types across COM boundaries (all memory from the task
// allocator, so that any module can free what another made).
#pragma once

#include "ComBase.h"

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);

class CMediaType : public AM_MEDIA_TYPE {
public:
    // A new type: all GUIDs null, fixed-size samples of 1 byte, no format.
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt, HRESULT* phr = nullptr);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    CMediaType& operator=(const CMediaType& rt);
    // Equal major type, subtype, format type and format block.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);
    BOOL IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    ULONG FormatLength() const { return cbFormat; }
    BYTE* Format() const { return pbFormat; }

    void SetType(const GUID* ptype) { majortype = *ptype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
    void SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }

    // Replaces the format block with a copy of the given bytes.
    BOOL SetFormat(const BYTE* pFormat, ULONG length);
    // A zero-filled format block of the given length (the old one is freed);
    // null when it cannot be allocated.
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the format block, keeping its leading bytes (new bytes zero).
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();
    // Back to a new type (frees the format block and the pUnk reference).
    void InitMediaType();

    // A type with a null major type, subtype or format type matches any value there.
    BOOL IsPartiallySpecified() const;
    BOOL MatchesPartial(const CMediaType* ppartial) const;

private:
    BYTE* ResizeFormatBuffer(ULONG length, bool keep);
};
