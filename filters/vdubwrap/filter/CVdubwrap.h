// The plug-in filter host: a transform filter that runs one .vdf video
// plug-in on every frame of an RGB32 stream. Its controller loads the
// plug-in by path, hands it its settings block or lets the user configure
// it, and starts it; until then frames pass unchanged. A plug-in that sizes
// its output differently gets the output pin retyped to that size.
#pragma once

#include <DShowBase.h>
#include <vdubwrap_interface.h>

#include "PluginHost.h"

// {4BEDDA03-4474-4930-94D8-08BC28ED3FEA}
MVX_SELECTANY_GUID(CLSID_VdubwrapPropertyPage, 0x4bedda03, 0x4474, 0x4930, 0x94, 0xd8, 0x08, 0xbc, 0x28, 0xed, 0x3f,
                   0xea);

class CVdubwrap : public CTransformFilter, public IVdubwrap, public ISpecifyPropertyPages, public CPersistStream {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    CVdubwrap(LPUNKNOWN outer, HRESULT* phr);
    ~CVdubwrap() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IVdubwrap
    STDMETHODIMP GetParameters(VdubwrapParameters* parameters) override;
    STDMETHODIMP SetParameters(const VdubwrapParameters* parameters) override;
    STDMETHODIMP LoadFilter(const char* path) override;
    STDMETHODIMP Configure(int useInputFormat) override;
    STDMETHODIMP StartFilter() override;
    STDMETHODIMP GetFilterName(char** buffer) override;
    STDMETHODIMP GetBlobSize(int* size) override;
    STDMETHODIMP GetBlob(void* buffer, int* size) override;
    STDMETHODIMP SetBlob(const void* blob, int size) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;
    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT StartStreaming() override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

    bool Running() const { return running_; }

protected:
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override { return 512; }
    DWORD GetSoftwareVersion() override { return 0; }

private:
    // The connected input's frame header, or null.
    const VIDEOINFOHEADER* InputVideoInfo();
    // The plug-in's bitmaps (and, unless running, the output size) from the
    // connected input; false without one.
    bool SetUpBitmapsFromInput();
    bool Stopped() const { return m_State == State_Stopped; }
    void WriteProfile() const;
    // Reconnects the output with the plug-in's frame size.
    HRESULT RetypeOutput();
    HRESULT CopySampleProperties(IMediaSample* in, IMediaSample* out);

    CCritSec lock_;
    VdubwrapParameters parameters_;
    bool running_ = false;
    long outputWidth_ = 0;
    long outputHeight_ = 0;
    long frame_ = -1;
    PluginHost plugin_;
};
