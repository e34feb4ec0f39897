// IPersistStream for filters: the stream starts with the object's version,
// written as text like every integer of this format (eleven decimal digits,
// zero-padded, and a blank: 12 UTF-16 characters, 24 bytes), followed by
// what WriteToStream writes.
#pragma once

#include "ComBase.h"

class CPersistStream : public IPersistStream {
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream();

    // IPersist's GetClassID is left to the object (a filter answers with
    // its CBaseFilter::GetClassID).
    STDMETHODIMP IsDirty() override;
    // Reads the version into mPS_dwFileVersion, then ReadFromStream.
    STDMETHODIMP Load(LPSTREAM pStm) override;
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    // SizeMax() plus the 24 bytes of the version.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    HRESULT SetDirty(BOOL fDirty)
    {
        mPS_fDirty = fDirty;
        return S_OK;
    }

protected:
    virtual HRESULT WriteToStream(IStream* pStream);
    virtual HRESULT ReadFromStream(IStream* pStream);
    virtual int SizeMax() { return 0; }
    // The version this object writes; a loaded stream's is in mPS_dwFileVersion.
    virtual DWORD GetSoftwareVersion() { return 0; }

    BOOL mPS_fDirty;
    DWORD mPS_dwFileVersion;
};

// One integer in the text form above. Reading accepts an optional minus
// sign and up to eleven digits ended by the blank; anything else is
// VFW_E_INVALID_FILE_FORMAT, a short stream VFW_E_FILE_TOO_SHORT.
HRESULT WriteInt(IStream* pIStream, int n);
int ReadInt(IStream* pIStream, HRESULT& hr);
