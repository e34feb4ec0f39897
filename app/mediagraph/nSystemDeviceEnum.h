// nSystemDeviceEnum: a cache of the system device enumerator. Each filter
// category (video compressors, audio capture devices, ...) is read once, on
// its first lookup, into a list model of its devices sorted by friendly
// name; later lookups answer from the cache, so devices that appear
// afterwards are not seen.
//
//   DirectShow::nSystemDeviceEnum devices;
//   devices.Create();
//   int n = devices.GetDeviceCount(CLSID_VideoCompressorCategory);
//   int i = devices.FindDevice(CLSID_VideoCompressorCategory, nullptr, "DV Video Encoder", nullptr);
//   const char* name = devices.GetDisplayName(CLSID_VideoCompressorCategory, i);
//   list.AttachTo(devices.GetDeviceList(CLSID_VideoCompressorCategory, name));
#pragma once

#include <windows.h>
#include <objidl.h>
#include <strmif.h>

#include "AfxString.h"
#include "iDisplayItem.h"
#include "iMapServer.h"
#include "nMap.h"
#include "nNotifyMap.h"

namespace DirectShow {

class nSystemDeviceEnum {
public:
    // One device of a category: a list row whose text in every column is
    // the friendly name, so sorting by any column sorts by friendly name.
    class DEVICE : public iDisplayItem {
    public:
        DEVICE() = default;
        DEVICE(const DEVICE& other);
        DEVICE& operator=(const DEVICE& other);
        ~DEVICE() override;

        const char* GetText(int column) override;
        // Takes over one reference of the moniker (the previous one is
        // given back).
        void SetMoniker(IMoniker* moniker);

        CString friendlyName;         // "FriendlyName" of the property bag
        CString devicePath;           // "DevicePath"; empty when the device has none
        CString displayName;          // the moniker's display name, the key in its list
        IMoniker* moniker = nullptr;  // one reference owned
    };
    typedef nNotifyMap<CString, const char*, DEVICE, DEVICE&> DeviceList;

    nSystemDeviceEnum();
    ~nSystemDeviceEnum();
    nSystemDeviceEnum(const nSystemDeviceEnum&) = delete;
    nSystemDeviceEnum& operator=(const nSystemDeviceEnum&) = delete;

    // Creates the platform's system device enumerator; true on success.
    bool Create();
    bool IsCreated() const { return m_pDevEnum != nullptr; }

    // Reads the category's devices once (nothing without an enumerator, or
    // when the category was read before). An empty category leaves no entry.
    void FetchCategory(const GUID& category);

    // 0 without an enumerator or when the category has no devices.
    int GetDeviceCount(const GUID& category);
    // Display name of the device at that position of the sorted list; null
    // without an enumerator or outside 0..count-1.
    const char* GetDisplayName(const GUID& category, int index);
    // Position of the first device whose device path, friendly name or
    // display name equals the given text (each may be null; exact,
    // case-sensitive); -1 when none matches.
    int FindDevice(const GUID& category, const char* devicePath, const char* friendlyName, const char* displayName);
    // The category's list model (an empty one for a category without
    // devices); with a display name, that device becomes the current row.
    iMapServer* GetDeviceList(const GUID& category, const char* displayName = nullptr);
    // The device at that position, or null.
    DEVICE* GetDevice(const GUID& category, int index);

private:
    typedef nMap<GUID, const GUID&, DeviceList, DeviceList&> CategoryMap;
    // The category's list, made empty when asked for with make and absent.
    DeviceList* Category(const GUID& category, bool make);

    CategoryMap m_Devices;
    ICreateDevEnum* m_pDevEnum = nullptr;
};

}  // namespace DirectShow
