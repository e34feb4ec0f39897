/*
 * Lists the platform's devices per filter category and keeps what it read. Every lookup passes
 * through FetchCategory, which asks the enumerator made by Create, stores one DEVICE record per
 * moniker under its display name and sorts the finished list; the lookups then answer by position
 * or text from m_Devices. Create has to succeed first, since without an enumerator nothing is
 * read. The records own their monikers, and pointers handed out point into the cache.
 */
#include "nSystemDeviceEnum.h"

#include <uuids.h>

#include "CaptureDevices.h"
#include "DSIntWrapper.h"
#include "iDirectShowLog.h"

namespace DirectShow {

// ---- DEVICE ------------------------------------------------------------------------

nSystemDeviceEnum::DEVICE::DEVICE(const DEVICE& other)
    : iDisplayItem(other), friendlyName(other.friendlyName), devicePath(other.devicePath),
      displayName(other.displayName), moniker(other.moniker)
{
    // The copy holds a reference of its own, because each record gives one back in its destructor.
    if (moniker)
        moniker->AddRef();
}

nSystemDeviceEnum::DEVICE& nSystemDeviceEnum::DEVICE::operator=(const DEVICE& other)
{
    if (this != &other) {
        friendlyName = other.friendlyName;
        devicePath = other.devicePath;
        displayName = other.displayName;
        // The new reference is taken before SetMoniker drops the old one. If both records share
        // one moniker, releasing first could destroy it while it is still needed.
        if (other.moniker)
            other.moniker->AddRef();
        SetMoniker(other.moniker);
    }
    return *this;
}

nSystemDeviceEnum::DEVICE::~DEVICE()
{
    SetMoniker(nullptr);
}

const char* nSystemDeviceEnum::DEVICE::GetText(int)
{
    return friendlyName;
}

// Takes the caller's reference without adding one, so a caller that wants to keep its own must
// AddRef first. The member is changed before the old moniker is released, so the record never
// points at a released object. Null just empties the record.
void nSystemDeviceEnum::DEVICE::SetMoniker(IMoniker* newMoniker)
{
    IMoniker* old = moniker;
    moniker = newMoniker;
    ReleaseInterface(old);
}

// ---- the cache -----------------------------------------------------------------------

namespace {

// A string property of a device's bag; false (text unchanged) when the bag
// has no such value or it is not text.
bool ReadBagString(IPropertyBag* bag, LPCOLESTR name, CString& text)
{
    VARIANT value;
    VariantInit(&value);
    // The type set before Read tells the bag which type is wanted; the type is checked again
    // afterwards because bstrVal may be read only for a string.
    value.vt = VT_BSTR;
    bool ok = SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR;
    // A null BSTR stands for an empty string, so it still counts as a value that was found.
    if (ok)
        text = CString(value.bstrVal ? value.bstrVal : L"");
    VariantClear(&value);
    return ok;
}

}  // namespace

nSystemDeviceEnum::nSystemDeviceEnum() : m_Devices(10) {}

nSystemDeviceEnum::~nSystemDeviceEnum()
{
    m_Devices.RemoveAll();
    ReleaseInterface(m_pDevEnum);
    m_pDevEnum = nullptr;
}

// May be called again: the previous enumerator is released first. Lists already read stay in the
// cache and are not read anew.
bool nSystemDeviceEnum::Create()
{
    ReleaseInterface(m_pDevEnum);
    m_pDevEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&m_pDevEnum));
    if (FAILED(hr))
        m_pDevEnum = nullptr;
    return CheckResult(hr);
}

nSystemDeviceEnum::DeviceList* nSystemDeviceEnum::Category(const GUID& category, bool make)
{
    if (DeviceList* list = m_Devices.LookupValue(category))
        return list;
    // The map's index operator adds an empty list for a missing key, which is why it is used only
    // when make is set. FetchCategory takes such an entry as a category already read.
    return make ? &m_Devices[category] : nullptr;
}

void nSystemDeviceEnum::FetchCategory(const GUID& category)
{
    if (!m_pDevEnum || m_Devices.Lookup(category))
        return;
    if (g_Log)
        g_Log->Log("DeviceEnum::FetchCategory", 0, 0);

    IBindCtx* context = nullptr;
    if (FAILED(CreateBindCtx(0, &context)))
        context = nullptr;
    IEnumMoniker* monikers = nullptr;
    HRESULT hr = m_pDevEnum->CreateClassEnumerator(category, &monikers, 0);
    // The test is for S_OK and not for SUCCEEDED, because S_FALSE is a success code that comes
    // without an enumerator. Leaving here adds no entry, so the next fetch asks the system again.
    if (hr != S_OK || !monikers) {
        // S_FALSE: the category has no devices.
        ReleaseInterface(monikers);
        ReleaseInterface(context);
        CheckResult(hr);
        return;
    }

    DeviceList& list = m_Devices[category];
    monikers->Reset();
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK && moniker) {
        LPOLESTR wideName = nullptr;
        if (FAILED(moniker->GetDisplayName(context, nullptr, &wideName)))
            wideName = nullptr;
        CString name(wideName ? wideName : L"");
        // Two monikers with the same display name share one record; the later one replaces the
        // moniker, and SetMoniker releases the earlier.
        DEVICE& device = list[name];
        device.SetMoniker(moniker);  // the record keeps the enumerator's reference
        device.displayName = name;
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(moniker->BindToStorage(context, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) &&
            bag) {
            ReadBagString(bag, L"FriendlyName", device.friendlyName);
            ReadBagString(bag, L"DevicePath", device.devicePath);
            bag->Release();
        }
        if (wideName)
            CoTaskMemFree(wideName);
        // The reference now belongs to the record, so it is not released here. Clearing the
        // pointer keeps the loop's test from seeing the old moniker.
        moniker = nullptr;
    }
    monikers->Release();
    ReleaseInterface(context);
    // Sorting waits until the loop is done, because a record enters the list before its friendly
    // name is known.
    list.Sort(0);
}

int nSystemDeviceEnum::GetDeviceCount(const GUID& category)
{
    if (!m_pDevEnum)
        return 0;
    FetchCategory(category);
    // Asking without make keeps a mere count from leaving an empty entry for a category without
    // devices.
    DeviceList* list = Category(category, false);
    return list ? list->GetCount() : 0;
}

nSystemDeviceEnum::DEVICE* nSystemDeviceEnum::GetDevice(const GUID& category, int index)
{
    if (!m_pDevEnum)
        return nullptr;
    FetchCategory(category);
    DeviceList* list = Category(category, true);
    return list->GetAtIndex(index);
}

// The text belongs to the cached record; the caller must not free it or use it after this object
// is gone.
const char* nSystemDeviceEnum::GetDisplayName(const GUID& category, int index)
{
    DEVICE* device = GetDevice(category, index);
    return device ? static_cast<const char*>(device->displayName) : nullptr;
}

int nSystemDeviceEnum::FindDevice(const GUID& category, const char* devicePath, const char* friendlyName,
                                  const char* displayName)
{
    if (!m_pDevEnum)
        return -1;
    FetchCategory(category);
    DeviceList* list = Category(category, true);
    for (int i = 0; i < list->GetCount(); ++i) {
        DEVICE* device = list->GetAtIndex(i);
        // Position decides, not the kind of text: if device 0 matches by friendly name and device
        // 2 by path, the answer is 0.
        if ((devicePath && device->devicePath == devicePath) ||
            (friendlyName && device->friendlyName == friendlyName) ||
            (displayName && device->displayName == displayName))
            return i;
    }
    return -1;
}

iMapServer* nSystemDeviceEnum::GetDeviceList(const GUID& category, const char* displayName)
{
    FetchCategory(category);
    DeviceList* list = Category(category, true);
    if (displayName) {
        // An unknown display name leaves the current row as it was.
        int position = list->FindPosition(displayName);
        if (position >= 0)
            list->SetCurrentIndex(position, nullptr);
    }
    return list;
}

}  // namespace DirectShow
