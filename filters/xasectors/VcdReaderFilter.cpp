/*
 * Connects the sector stream to DirectShow as a file source and writes the registry entries by
 * which it is chosen. Load opens stream_, which probes the payload, and then publishes the subtype
 * found in m_mt; GetCurFile hands back the name kept by the last successful Load. The two
 * registration functions work on one subkey of the stream type and need no filter object.
 */
#include "VcdReaderFilter.h"

#include <cstring>
#include <new>

namespace {

const char kStreamTypes[] = "Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}";
// Serves as subkey name and as "Source Filter" value, so it must spell the same GUID as
// CLSID_VcdReader.
const char kReaderKey[] = "{159A5422-81EA-4077-8396-F919E2EEC624}";
// Two groups of offset, count, mask and value: "RIFF" at 0 and "CDXA" at 8, with empty masks so
// that every bit counts.
const char kCdxaCheckBytes[] = "0,4,,52494646,8,4,,43445841";

}  // namespace

CUnknown* WINAPI VcdReaderFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    VcdReaderFilter* f = new (std::nothrow) VcdReaderFilter(outer, phr);
    if (!f && phr)
        *phr = E_OUTOFMEMORY;
    return f;
}

// The framework only keeps the stream's address while constructing.
VcdReaderFilter::VcdReaderFilter(LPUNKNOWN outer, HRESULT* phr)
    : CAsyncReader("(S)VCD Reader", outer, &stream_, phr, CLSID_VcdReader)
{}

STDMETHODIMP VcdReaderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CAsyncReader::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP VcdReaderFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(&m_csFilter);
    // Cleared before opening, so a failed Load does not leave the previous file's type on offer.
    m_mt = CMediaType();
    if (!stream_.Open(fileName))
        return E_FAIL;
    name_ = fileName;
    CMediaType offered;
    offered.SetType(&MEDIATYPE_Stream);
    offered.SetSubtype(&stream_.Subtype());
    m_mt = offered;
    return S_OK;
}

STDMETHODIMP VcdReaderFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    // Room for the terminating zero is included; the caller frees the copy with CoTaskMemFree.
    // Before a first Load it is an empty string.
    const size_t bytes = (name_.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, name_.c_str(), bytes);
    return S_OK;
}

void RegisterCdxaFileType()
{
    HKEY table = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kStreamTypes, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &table, nullptr) !=
        ERROR_SUCCESS)
        return;
    HKEY ours = nullptr;
    if (RegCreateKeyExA(table, kReaderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &ours, nullptr) == ERROR_SUCCESS) {
        // For both values sizeof counts the terminating zero, which REG_SZ data must include.
        RegSetValueExA(ours, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(kCdxaCheckBytes), sizeof kCdxaCheckBytes);
        RegSetValueExA(ours, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(kReaderKey), sizeof kReaderKey);
        RegCloseKey(ours);
    }
    RegCloseKey(table);
}

void UnregisterCdxaFileType()
{
    HKEY table = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kStreamTypes, 0, KEY_ALL_ACCESS, &table) != ERROR_SUCCESS)
        return;
    // RegDeleteKeyA removes a key only when it has no subkeys; registration puts just values in
    // this one.
    RegDeleteKeyA(table, kReaderKey);
    RegCloseKey(table);
}
