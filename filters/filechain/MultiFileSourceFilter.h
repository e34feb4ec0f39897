// The multiple-file source: a list of files, or one PGC of a DVD title, as
// one MPEG-2 program stream on its only pin (OutputPin).
#pragma once

#include "MultipleFileInputer.h"
#include "OutputPin.h"
#include "SourceFileList.h"

#include <BaseFilter.h>
#include <CritSec.h>
#include <PersistStream.h>

class MultiFileSourceFilter : public CBaseFilter, public CPersistStream, public IFileSourceFilter {
public:
    static constexpr int kMaxName = 1023;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~MultiFileSourceFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // One pin while the list names a file; none before Load and after Stop.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IFileSourceFilter. The media type is not used.
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* pmt) override;

    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }

    OutputPin* Pin() { return pin_; }
    MultipleFileInputer& Files() { return files_; }

protected:
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override { return int(sizeof(DvdSourceSettings)); }

private:
    MultiFileSourceFilter(LPUNKNOWN outer, HRESULT* phr);
    // Parses the stored list again and reopens the reader at position 0.
    void ReopenList(const char* why);

    CCritSec lock_;
    char listName_[kMaxName + 1] = {};
    SourceFileList list_;
    MultipleFileInputer files_;
    OutputPin* pin_ = nullptr;
};
