/*
 * Creates DirectShow filters and leaves the result in the pointer held by the iBaseFilter base.
 * CreateByDisplayName only turns its text into a moniker and passes that to CreateFromMoniker with
 * rejection switched on. CreateFromMoniker and CreateFromCategory read the property bag before
 * they bind, so the name fields are filled even when binding fails. Each creation starts with
 * Release, because the COM calls write directly to the held address.
 */
#include "nBaseFilter.h"

#include <cstring>

#include "GraphUtilities.h"
#include "iDirectShowLog.h"

namespace DirectShow {

// The words must stay in lower case, as CreateFromMoniker looks for them in a lowered friendly
// name. The match may be anywhere, so a word inside a longer one counts too.
const char* const nBaseFilter::RejectedVendors[9] = {"cyberlink", "elecard", "intervideo", "ligos", "mainconcept",
                                                     "moonlight", "sony",    "ulead",      "varodv"};

namespace {

// Gives an empty string when the property is missing or is not text. The text is copied out before
// VariantClear, which frees the BSTR.
CString ReadStringProperty(IPropertyBag* bag, const wchar_t* name)
{
    CString value;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR)
        value = WideToCString(v.bstrVal);
    VariantClear(&v);
    return value;
}

}  // namespace

nBaseFilter::nBaseFilter() = default;

nBaseFilter::nBaseFilter(IUnknown* object)
{
    Attach(object);
}

nBaseFilter::nBaseFilter(const CLSID& clsid)
{
    nBaseFilter::CreateByCLSID(clsid);
}

nBaseFilter::nBaseFilter(const nBaseFilter& other)
    : iBaseFilter(other), m_FriendlyName(other.m_FriendlyName), m_DevicePath(other.m_DevicePath),
      m_Description(other.m_Description)
{}

nBaseFilter::~nBaseFilter() = default;

nBaseFilter& nBaseFilter::operator=(const nBaseFilter& other)
{
    iBaseFilter::operator=(other);
    return *this;
}

void nBaseFilter::ReadProperties(IPropertyBag* bag)
{
    m_FriendlyName = ReadStringProperty(bag, L"FriendlyName");
    m_Description = ReadStringProperty(bag, L"Description");
    m_DevicePath = ReadStringProperty(bag, L"DevicePath");
}

bool nBaseFilter::CreateByCLSID(const CLSID& clsid)
{
    Release();
    return CheckResult(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(HeldAddress())));
}

bool nBaseFilter::CreateByDisplayName(const char* displayName)
{
    Release();
    IBindCtx* context = nullptr;
    if (FAILED(CreateBindCtx(0, &context)) || !context) {
        ThrowIfSwitched(E_FAIL);
        return false;
    }
    AnsiBstr name(displayName ? displayName : "");
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    HRESULT hr = MkParseDisplayName(context, name, &eaten, &moniker);
    context->Release();
    if (FAILED(hr) || !moniker)
        return false;
    bool created = CreateFromMoniker(moniker, true);
    moniker->Release();
    return created;
}

bool nBaseFilter::CreateFromMoniker(IMoniker* moniker, bool reject)
{
    Release();
    if (!moniker)
        return CheckResult(E_POINTER);
    IPropertyBag* bag = nullptr;
    HRESULT hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
    if (FAILED(hr) || !bag) {
        if (bag)
            bag->Release();
        return CheckResult(FAILED(hr) ? hr : E_NOINTERFACE);
    }
    ReadProperties(bag);
    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(HeldAddress()));
    LogLine(0, 0, "Trying %s = %x (0=ok)", static_cast<const char*>(m_FriendlyName), static_cast<unsigned>(hr));

    if (hr == S_OK && reject) {
        CString lowered = m_FriendlyName;
        lowered.MakeLower();
        for (const char* word : RejectedVendors) {
            if (std::strstr(lowered, word)) {
                LogLine(0, 0, "Rejected %s [%s]", static_cast<const char*>(m_FriendlyName), word);
                // The bag is released first because ThrowIfSwitched may leave by an exception. As
                // the filter is still held after a rejection, callers must go by the return value,
                // not by IsValid.
                bag->Release();
                ThrowIfSwitched(static_cast<HRESULT>(-1));
                return false;
            }
        }
    }
    bag->Release();
    return CheckResult(hr);
}

bool nBaseFilter::CreateFromCategory(const CLSID& category, const char* devicePath, const char* friendlyName, int index)
{
    Release();
    ICreateDevEnum* devices = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devices));
    if (FAILED(hr) || !devices)
        return CheckResult(FAILED(hr) ? hr : E_NOINTERFACE);
    IEnumMoniker* monikers = nullptr;
    hr = devices->CreateClassEnumerator(category, &monikers, 0);
    devices->Release();
    if (hr != S_OK || !monikers) {
        // S_FALSE: the category is empty.
        if (monikers)
            monikers->Release();
        return CheckResult(hr);
    }

    bool result = true;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
        if (FAILED(hr) || !bag) {
            moniker->Release();
            result = CheckResult(FAILED(hr) ? hr : E_NOINTERFACE);
            break;
        }
        ReadProperties(bag);
        bag->Release();
        // An index of 2 is counted down past two monikers and takes the third, where it reaches 0.
        // An index of -1 only moves further from 0, so the path or the name must decide. With an
        // index above 0, a matching path or name still wins if it comes earlier.
        bool take = index == 0 || (devicePath && m_DevicePath == devicePath) ||
                    (friendlyName && m_FriendlyName == friendlyName);
        if (take) {
            hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(HeldAddress()));
            moniker->Release();
            result = CheckResult(hr);
            break;
        }
        --index;
        moniker->Release();
    }
    // When the walk ran out without a match, the three strings still describe the last moniker
    // read, although no filter is held.
    monikers->Release();
    return result;
}

}  // namespace DirectShow
