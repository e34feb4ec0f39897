// The (S)VCD reader: a file source that serves the sector payload of a
// CD-XA file through the asynchronous reader framework, with the subtype
// the payload probe found. DirectShow picks it by the check bytes
// "RIFF" ... "CDXA" that its registration binds to it.
#pragma once

#include "CdxaSectorStream.h"

#include <AsyncReader.h>
#include <selectany_guid.h>

#include <string>

// {159A5422-81EA-4077-8396-F919E2EEC624}
MVX_SELECTANY_GUID(CLSID_VcdReader, 0x159A5422, 0x81EA, 0x4077, 0x83, 0x96, 0xF9, 0x19, 0xE2, 0xEE, 0xC6, 0x24);

class VcdReaderFilter : public CAsyncReader, public IFileSourceFilter, public IAMFilterMiscFlags {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt) override;
    ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

    CdxaSectorStream& Stream() { return stream_; }

private:
    VcdReaderFilter(LPUNKNOWN outer, HRESULT* phr);

    CdxaSectorStream stream_;
    std::wstring name_;
};

// The check-byte registration of the CD-XA file type, and its removal.
void RegisterCdxaFileType();
void UnregisterCdxaFileType();
