// DirectShow::nBaseFilter: a filter holder that creates its filter by class
// id, by moniker display name, from a moniker (optionally refusing filters
// of listed vendors) or from a device category, and keeps the moniker's
// friendly name, device path and description.
//
//   DirectShow::nBaseFilter renderer(CLSID_NullRenderer);
//   if (!renderer.IsValid()) ...
//   DirectShow::nBaseFilter mic;
//   mic.CreateFromCategory(CLSID_AudioInputDeviceCategory, nullptr, "Line In", -1);
//   if (mic.IsValid()) Log("%s", (const char*)mic.m_FriendlyName);
#pragma once

#include "WrappersFilter.h"

namespace DirectShow {

class nBaseFilter : public iBaseFilter {
public:
    nBaseFilter();
    explicit nBaseFilter(IUnknown* object);    // queried on first use
    explicit nBaseFilter(const CLSID& clsid);  // CreateByCLSID; test IsValid
    nBaseFilter(const nBaseFilter& other);
    ~nBaseFilter() override;
    // Shares the filter; the strings are not copied.
    nBaseFilter& operator=(const nBaseFilter& other);
    using iBaseFilter::operator=;

    // Each gives back what it held first.
    virtual bool CreateByCLSID(const CLSID& clsid);
    virtual bool CreateByDisplayName(const char* displayName);
    // Reads the moniker's properties, binds it, and with reject refuses
    // (false, the filter still held until the next creation) a filter whose
    // friendly name contains one of the listed vendor words.
    virtual bool CreateFromMoniker(IMoniker* moniker, bool reject);
    // Walks the category in the system enumerator's order and binds the
    // first moniker whose device path or friendly name equals the one given
    // (exact) or, counting down, the index-th (a negative index selects by
    // name only). True with nothing held when nothing matched.
    virtual bool CreateFromCategory(const CLSID& category, const char* devicePath, const char* friendlyName, int index);

    // The vendor words (lower case), in the order they are tested.
    static const char* const RejectedVendors[9];

    CString m_FriendlyName;  // "FriendlyName" of the moniker the filter came from
    CString m_DevicePath;    // "DevicePath"
    CString m_Description;   // "Description"

private:
    // Reads the three properties of the bag into the fields (a property
    // that cannot be read leaves its field empty).
    void ReadProperties(IPropertyBag* bag);
};

}  // namespace DirectShow
