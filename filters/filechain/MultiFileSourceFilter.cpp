/*
 * Owns the chain that the source reads through: a stored list name, the parsed list, the reader
 * that borrows the list, and the pin that borrows the reader. Load fills the chain, Stop empties
 * it but keeps the name, and Pause or Run rebuilds it from that name. The pin shares the filter's
 * lock, so state changes and reads exclude each other.
 */
#include "MultiFileSourceFilter.h"

#include <DebugTrace.h>

#include <cstring>
#include <new>

CUnknown* WINAPI MultiFileSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    MultiFileSourceFilter* f = new (std::nothrow) MultiFileSourceFilter(outer, phr);
    if (!f && phr)
        *phr = E_OUTOFMEMORY;
    return f;
}

MultiFileSourceFilter::MultiFileSourceFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("MultiFileSource", outer, &lock_, CLSID_MultiFileSource, phr), CPersistStream(outer, phr)
{
    HRESULT hr = S_OK;
    pin_ = new (std::nothrow) OutputPin(this, &lock_, &files_, &hr);
    if (phr && (!pin_ || FAILED(hr)))
        *phr = pin_ ? hr : E_OUTOFMEMORY;
    DbgLog((LOG_TRACE, 1, "\n%s %s %s\n", "MultiSource", __DATE__, __TIME__));
}

MultiFileSourceFilter::~MultiFileSourceFilter()
{
    // Torn down from user to used: the pin points at files_, and files_ points at list_.
    delete pin_;
    files_.close();
    list_.Clear();
}

STDMETHODIMP MultiFileSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    // The pin implements this one, and it can be reached here even while GetPinCount is 0.
    if (riid == IID_IMultiFileSource && pin_)
        return pin_->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int MultiFileSourceFilter::GetPinCount()
{
    return list_.Count() > 0 ? 1 : 0;
}

CBasePin* MultiFileSourceFilter::GetPin(int n)
{
    return (GetPinCount() == 1 && n == 0) ? pin_ : nullptr;
}

void MultiFileSourceFilter::ReopenList(const char* why)
{
    list_.Parse(listName_);
    if (list_.Count() == 0)
        DbgLog((LOG_ERROR, 1, "%s: the list %s names no file any more", why, listName_));
    else if (files_.open(&list_) != S_OK)
        DbgLog((LOG_ERROR, 1, "%s: a file of the list %s cannot be opened", why, listName_));
    // open() puts the stream at 0, so the pin's idea of its position must follow. Had the last
    // read ended at 4096, the next request for 4096 would otherwise skip its seek and deliver byte
    // 0.
    pin_->ReadersAtStart();
}

STDMETHODIMP MultiFileSourceFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&lock_);
    ReopenList("Run");
    return CBaseFilter::Run(start);
}

STDMETHODIMP MultiFileSourceFilter::Pause()
{
    CAutoLock lock(&lock_);
    // The splitter pulls as soon as it is paused, before any Run reaches
    // us: a stopped filter gets its list back here already.
    if (IsStopped() && list_.Count() == 0 && listName_[0])
        ReopenList("Pause");
    return CBaseFilter::Pause();
}

STDMETHODIMP MultiFileSourceFilter::Stop()
{
    CAutoLock lock(&lock_);
    // The base class reaches the pin through GetPinCount to make it inactive, and that is 0 once
    // the list is cleared, so this comes first.
    const HRESULT hr = CBaseFilter::Stop();
    files_.close();
    list_.Clear();
    return hr;
}

STDMETHODIMP MultiFileSourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(&lock_);
    if (!fileName || wcslen(fileName) > size_t(kMaxName))
        return E_FAIL;
    char name[kMaxName + 1] = {};
    // Converted into a local buffer so that a failure leaves listName_ as it was. The length check
    // counts characters, yet 600 double-byte ones need 1201 bytes and fail here.
    if (*fileName && WideCharToMultiByte(CP_ACP, 0, fileName, -1, name, kMaxName + 1, nullptr, nullptr) == 0)
        return E_FAIL;
    std::memcpy(listName_, name, sizeof listName_);
    list_.Parse(listName_);
    if (list_.Count() == 0)
        return E_FAIL;
    return files_.open(&list_);
}

STDMETHODIMP MultiFileSourceFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&lock_);
    // The count includes the terminator: "a.lst" gives 6, hence 12 bytes, which the caller frees
    // with CoTaskMemFree.
    const int n = MultiByteToWideChar(CP_ACP, 0, listName_, -1, nullptr, 0);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR) * size_t(n > 0 ? n : 1)));
    if (!*fileName)
        return E_OUTOFMEMORY;
    (*fileName)[0] = 0;
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, listName_, -1, *fileName, n);
    return S_OK;
}

HRESULT MultiFileSourceFilter::WriteToStream(IStream* stream)
{
    return stream->Write(&pin_->Settings(), sizeof(DvdSourceSettings), nullptr);
}

HRESULT MultiFileSourceFilter::ReadFromStream(IStream* stream)
{
    DvdSourceSettings& s = pin_->Settings();
    const HRESULT hr = stream->Read(&s, sizeof s, nullptr);
    // The name is a C string wherever the block came from.
    s.audioFile[sizeof s.audioFile - 1] = 0;
    return FAILED(hr) ? hr : S_OK;
}
