/*
 * Provides creators for fake filters and a fake device enumerator, each a std::function that a
 * class registration can call. The creators capture their settings by value or through a shared
 * pointer, so a test can go on reading the call log or changing the device table after the objects
 * exist. The filters connect but move no data: output pins offer fixed types and settle on a small
 * buffer, and the splitter's input swallows samples. Pins belong to their filter, which deletes
 * them, and share its lock. The enumerator builds fresh monikers from the table at each successful
 * lookup.
 */
#include "StandIns.h"

#include "FakeMoniker.h"

#include <cstdio>

namespace standin {

const CLSID CLSID_Mpeg2Demultiplexer = {0xAFB6C280, 0x2C41, 0x11D3, {0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A}};
const CLSID CLSID_Mpeg2Splitter = {0x3AE86B20, 0x7BE8, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
const CLSID CLSID_OutsideSplitter = {0x02CC5F21, 0xB683, 0x4280, {0xAC, 0xF2, 0x06, 0x92, 0x76, 0x4F, 0xA1, 0x71}};
const CLSID CLSID_MpgSplitter = {0x0994D1E8, 0xB697, 0x47DE, {0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4}};

CMediaType VideoType(const GUID& subtype)
{
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    // FORMAT_None goes with an empty format block, so two such types compare equal as soon as
    // their major type and subtype match.
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

CMediaType AudioType(const GUID& subtype)
{
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

// ---- splitter --------------------------------------------------------------------------

class Splitter::InputPin : public CBaseInputPin {
public:
    InputPin(Splitter* filter, HRESULT* phr)
        : CBaseInputPin("stand-in input", filter, &filter->m_lock, phr, L"Input"), m_filter(filter)
    {}
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // Read from the filter's configuration at each check. The subtype alone decides; the major
        // type is not looked at.
        const std::vector<GUID>& accepted = m_filter->m_config.inputSubtypes;
        if (accepted.empty())
            return S_OK;
        for (const GUID& subtype : accepted)
            if (*pmt->Subtype() == subtype)
                return S_OK;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }

private:
    Splitter* m_filter;
};

namespace {

// An output pin that offers a fixed list of types and never streams.
class TypedOutputPin : public CBaseOutputPin {
public:
    TypedOutputPin(CBaseFilter* filter, CCritSec* lock, std::vector<CMediaType> types, LPCWSTR name, HRESULT* phr)
        : CBaseOutputPin("stand-in output", filter, lock, phr, name), m_types(std::move(types))
    {}
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // CMediaType equality covers major type, subtype, format type and format block, so a
        // proposed type has to match an offered one in full.
        for (const CMediaType& type : m_types)
            if (type == *pmt)
                return S_OK;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        // VFW_S_NO_MORE_ITEMS is a success code that ends the enumeration of types. With one type
        // in the list, position 0 gives it and position 1 ends.
        if (static_cast<size_t>(iPosition) >= m_types.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = m_types[static_cast<size_t>(iPosition)];
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // The base class asks for this while it settles the allocator, and a failure here would
        // fail the connection. One small buffer is enough for a pin that sends nothing.
        request->cBuffers = 1;
        request->cbBuffer = 2048;
        ALLOCATOR_PROPERTIES actual;
        return pAlloc->SetProperties(request, &actual);
    }

private:
    std::vector<CMediaType> m_types;
};

}  // namespace

Splitter* Splitter::Create(const CLSID& clsid, const SplitterConfig& config, HRESULT* phr)
{
    return kit::CreateChecked<Splitter>(phr,
                                        [&](HRESULT* hr) { return new (std::nothrow) Splitter(clsid, config, hr); });
}

// The base class and the pins only keep the address of m_lock, which is why it can be passed on
// before the member itself is constructed.
Splitter::Splitter(const CLSID& clsid, const SplitterConfig& config, HRESULT* phr)
    : CBaseFilter("stand-in splitter", nullptr, &m_lock, clsid, phr), m_config(config)
{
    kit::CountConstruction();
    // The input pin has to go in first: GetPin numbers pins by their place in m_pins, so 0 is the
    // input and output i is pin i + 1.
    m_pins.push_back(new InputPin(this, phr));
    for (size_t i = 0; i < m_config.outputs.size(); ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"Output %u", static_cast<unsigned>(i));
        m_pins.push_back(new TypedOutputPin(this, &m_lock, m_config.outputs[i], name, phr));
    }
}

Splitter::~Splitter()
{
    // Base-class pins pass AddRef and Release on to their filter and have no lifetime of their
    // own, so the filter has to delete them.
    for (CBasePin* pin : m_pins)
        delete pin;
    kit::CountDestruction();
}

int Splitter::GetPinCount()
{
    return static_cast<int>(m_pins.size());
}

CBasePin* Splitter::GetPin(int n)
{
    return n >= 0 && n < GetPinCount() ? m_pins[static_cast<size_t>(n)] : nullptr;
}

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> SplitterCreator(const CLSID& clsid, SplitterConfig config)
{
    // The lambda holds its own copy of the configuration, so it can be called again and makes an
    // equal splitter each time.
    return [clsid, config](LPUNKNOWN, HRESULT* phr) -> CUnknown* { return Splitter::Create(clsid, config, phr); };
}

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> RefusingCreator()
{
    // Sets the error as well as returning null, so that the caller learns the reason and not just
    // that there is no object.
    return [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        *phr = REGDB_E_CLASSNOTREG;
        return nullptr;
    };
}

// ---- multiple-file source ------------------------------------------------------------------

MultiFileSource* MultiFileSource::Create(CallLog log, bool withInterface, HRESULT* phr)
{
    return kit::CreateChecked<MultiFileSource>(
        phr, [&](HRESULT* hr) { return new (std::nothrow) MultiFileSource(log, withInterface, hr); });
}

MultiFileSource::MultiFileSource(CallLog log, bool withInterface, HRESULT* phr)
    : CBaseFilter("stand-in multiple-file source", nullptr, &m_lock, CLSID_MultiFileSource, phr), m_log(std::move(log)),
      m_withInterface(withInterface), m_pPin(nullptr)
{
    kit::CountConstruction();
    CMediaType stream(&MEDIATYPE_Stream);
    stream.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
    m_pPin = new TypedOutputPin(this, &m_lock, {stream}, L"Output", phr);
}

MultiFileSource::~MultiFileSource()
{
    delete m_pPin;
    kit::CountDestruction();
}

CBasePin* MultiFileSource::GetPin(int n)
{
    return n == 0 ? m_pPin : nullptr;
}

STDMETHODIMP MultiFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // The C++ class implements IMultiFileSource in either case. Whether a client can get at it is
    // decided here, which lets a test present a source that lacks the interface.
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (riid == IID_IMultiFileSource && m_withInterface)
        return GetInterface(static_cast<IMultiFileSource*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

void MultiFileSource::Record(const std::string& line)
{
    // Guards the shared vector against calls on this filter from several threads. A null log is
    // allowed and drops the line.
    CAutoLock lock(&m_lock);
    if (m_log)
        m_log->push_back(line);
}

STDMETHODIMP MultiFileSource::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt)
{
    if (!pszFileName)
        return E_POINTER;
    m_file = pszFileName;
    char name[MAX_PATH * 2] = {};
    // The last byte of the zeroed buffer is held back from the conversion, so name stays
    // terminated.
    WideCharToMultiByte(CP_ACP, 0, pszFileName, -1, name, sizeof(name) - 1, nullptr, nullptr);
    // A media type is noted by its presence alone: "Load(C:\x.lst)" without one,
    // "Load(C:\x.lst,type)" with one.
    Record(std::string("Load(") + name + (pmt ? ",type)" : ")"));
    return S_OK;
}

STDMETHODIMP MultiFileSource::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt)
{
    if (!ppszFileName)
        return E_POINTER;
    // Counts the terminator: a two-character name takes (2 + 1) * 2 = 6 bytes. The caller owns the
    // copy and frees it with CoTaskMemFree.
    size_t bytes = (m_file.size() + 1) * sizeof(wchar_t);
    *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*ppszFileName)
        return E_OUTOFMEMORY;
    memcpy(*ppszFileName, m_file.c_str(), bytes);
    if (pmt) {
        // Zeroing leaves the format pointer null and its size 0, so the caller has no format block
        // to free.
        ZeroMemory(pmt, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = MEDIASUBTYPE_MPEG2_PROGRAM;
    }
    return S_OK;
}

namespace {
std::string Call(const char* name, const std::vector<std::string>& args)
{
    std::string line = std::string(name) + "(";
    // The comma goes before each argument but the first, so {"<null>", "0", "1"} becomes
    // "(<null>,0,1)" and an empty list "()".
    for (size_t i = 0; i < args.size(); ++i)
        line += (i ? "," : "") + args[i];
    return line + ")";
}
std::string Text(const char* file)
{
    // Building a std::string from a null pointer is undefined, and the marker also lets a test
    // tell null from an empty name.
    return file ? std::string(file) : std::string("<null>");
}
}  // namespace

STDMETHODIMP MultiFileSource::ResetStreams()
{
    Record("ResetStreams()");
    return S_OK;
}

STDMETHODIMP MultiFileSource::SetReadMode(int mode)
{
    // Kept because GetReadMode hands it back. The other setters just leave their line in the log.
    m_mode = mode;
    Record(Call("SetReadMode", {std::to_string(mode)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::SetTitle(int titleSet)
{
    Record(Call("SetTitle", {std::to_string(titleSet)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::SetPgc(int pgc)
{
    Record(Call("SetPgc", {std::to_string(pgc)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::SetAudioStream(int stream)
{
    Record(Call("SetAudioStream", {std::to_string(stream)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::SetAudioFile(const char* file)
{
    Record(Call("SetAudioFile", {Text(file)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::AddAudioStream(const char* file, int type, int stream)
{
    Record(Call("AddAudioStream", {Text(file), std::to_string(type), std::to_string(stream)}));
    return S_OK;
}

STDMETHODIMP MultiFileSource::AddSubtitleStream(const char* file, int stream)
{
    Record(Call("AddSubtitleStream", {Text(file), std::to_string(stream)}));
    return S_OK;
}

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> MultiFileSourceCreator(CallLog log, bool withInterface)
{
    return [log, withInterface](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        return MultiFileSource::Create(log, withInterface, phr);
    };
}

// ---- system device enumerator ----------------------------------------------------------------

namespace {

class MonikerList : public IEnumMoniker {
public:
    // Starts with one reference, which belongs to whoever asked for the enumerator. The list takes
    // over the references of the monikers passed in, so it adds none here and releases them in its
    // destructor.
    explicit MonikerList(std::vector<IMoniker*> monikers) : m_cRef(1), m_monikers(std::move(monikers)), m_next(0) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumMoniker)
            return GetInterface(static_cast<IEnumMoniker*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because m_cRef is gone once the object has deleted itself.
        LONG ref = InterlockedDecrement(&m_cRef);
        if (ref == 0)
            delete this;
        return static_cast<ULONG>(ref);
    }
    STDMETHODIMP Next(ULONG count, IMoniker** out, ULONG* fetched) override
    {
        // Each moniker handed out carries its own reference for the caller. S_OK means the full
        // count was delivered: with three monikers, Next(2) gives two and S_OK, and a second
        // Next(2) gives one and S_FALSE.
        ULONG n = 0;
        while (n < count && m_next < m_monikers.size()) {
            out[n] = m_monikers[m_next++];
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        // The position may pass the end; Next then finds nothing until Reset. Skipping exactly to
        // the end still counts as S_OK.
        m_next += count;
        return m_next <= m_monikers.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker**) override { return E_NOTIMPL; }

private:
    // Private, so that the list can go away through Release alone.
    virtual ~MonikerList()
    {
        for (IMoniker* moniker : m_monikers)
            moniker->Release();
    }
    LONG m_cRef;
    std::vector<IMoniker*> m_monikers;
    size_t m_next;
};

class DeviceEnum : public CUnknown, public ICreateDevEnum {
public:
    explicit DeviceEnum(std::shared_ptr<FakeDeviceTable> table, HRESULT* phr)
        : CUnknown("stand-in device enumerator", nullptr, phr), m_table(std::move(table))
    {}
    // Routes the IUnknown methods inherited through ICreateDevEnum to the owner that CUnknown
    // keeps.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnum, DWORD) override
    {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = nullptr;
        // Counted before the search, so a lookup that finds no devices counts as well. A call with
        // a null ppEnum has already returned and does not.
        InterlockedIncrement(&m_table->enumerations);
        for (const FakeCategory& c : m_table->categories) {
            // A category without devices is treated like an unknown one: S_FALSE and a null
            // enumerator, the way the system's enumerator reports an empty category. Callers must
            // test for S_OK, not for SUCCEEDED.
            if (c.category != category || c.devices.empty())
                continue;
            std::vector<IMoniker*> monikers;
            for (const FakeDevice& device : c.devices) {
                kit::PropertyBag* bag = kit::PropertyBag::Create();
                if (!device.friendlyName.empty())
                    bag->WriteString(L"FriendlyName", device.friendlyName.c_str());
                if (!device.devicePath.empty())
                    bag->WriteString(L"DevicePath", device.devicePath.c_str());
                monikers.push_back(kit::FakeMoniker::Create(bag, device.displayName.c_str()));
                // Gives up the reference that came from Create, now that the moniker has been
                // built from the bag.
                bag->Release();
            }
            *ppEnum = new MonikerList(std::move(monikers));
            return S_OK;
        }
        return S_FALSE;
    }

private:
    std::shared_ptr<FakeDeviceTable> m_table;
};

}  // namespace

std::function<CUnknown*(LPUNKNOWN, HRESULT*)> DeviceEnumCreator(std::shared_ptr<FakeDeviceTable> table)
{
    // Instances made by this creator share one table, so the enumeration count runs on across
    // them.
    return [table](LPUNKNOWN, HRESULT* phr) -> CUnknown* { return new (std::nothrow) DeviceEnum(table, phr); };
}

}  // namespace standin
