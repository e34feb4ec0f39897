/*
 * Saves and loads an object as a version number followed by the data of WriteToStream and
 * ReadFromStream, which by default handle none. WriteInt and ReadInt carry the version and must
 * agree on the text form. The dirty flag is cleared only after the whole operation has succeeded.
 */
#include "PersistStream.h"

#include <climits>
#include <cstdio>

CPersistStream::CPersistStream(IUnknown*, HRESULT*) : mPS_fDirty(FALSE), mPS_dwFileVersion(0) {}

CPersistStream::~CPersistStream() = default;

STDMETHODIMP CPersistStream::IsDirty()
{
    return mPS_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm)
{
    if (!pStm)
        return E_POINTER;
    HRESULT hr = S_OK;
    // The version is stored before ReadFromStream runs, so an override can choose its layout by
    // it. A failed read leaves it 0.
    mPS_dwFileVersion = static_cast<DWORD>(ReadInt(pStm, hr));
    if (FAILED(hr))
        return hr;
    hr = ReadFromStream(pStm);
    if (SUCCEEDED(hr))
        mPS_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty)
{
    if (!pStm)
        return E_POINTER;
    // A version above INT_MAX is written as a negative number, and the cast in Load turns it back
    // into the same DWORD.
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr))
        return hr;
    if (fClearDirty)
        mPS_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize)
{
    if (!pcbSize)
        return E_POINTER;
    pcbSize->QuadPart = static_cast<ULONGLONG>(SizeMax()) + 12 * sizeof(WCHAR);
    return S_OK;
}

HRESULT CPersistStream::WriteToStream(IStream*)
{
    return S_OK;
}

HRESULT CPersistStream::ReadFromStream(IStream*)
{
    return S_OK;
}

HRESULT WriteInt(IStream* pIStream, int n)
{
    if (!pIStream)
        return E_POINTER;
    char text[16];
    // The width of 11 includes the sign: 42 gives "00000000042 " and -5 gives "-0000000005 ".
    // INT_MIN also takes 11 characters, so the text is 12 long for any int, and the terminator is
    // not written.
    snprintf(text, sizeof text, "%011d ", n);
    WCHAR wide[12];
    for (int i = 0; i < 12; i++)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    ULONG written = 0;
    HRESULT hr = pIStream->Write(wide, sizeof wide, &written);
    if (SUCCEEDED(hr) && written != sizeof wide)
        hr = STG_E_MEDIUMFULL;
    return hr;
}

int ReadInt(IStream* pIStream, HRESULT& hr)
{
    hr = S_OK;
    if (!pIStream) {
        hr = E_POINTER;
        return 0;
    }
    bool negative = false;
    int digits = 0;
    LONGLONG value = 0;
    // Reading stops right after the blank, so "7 " uses up two characters, not twelve. Characters
    // read before a failure are not put back.
    for (int i = 0; i < 12; i++) {
        WCHAR c = 0;
        ULONG read = 0;
        HRESULT hrRead = pIStream->Read(&c, sizeof c, &read);
        if (FAILED(hrRead)) {
            hr = hrRead;
            return 0;
        }
        if (read != sizeof c) {
            hr = VFW_E_FILE_TOO_SHORT;
            return 0;
        }
        if (c == L' ') {
            if (digits == 0)
                break;
            // Eleven digits can exceed an int but not a LONGLONG, so the range is checked once,
            // after the sign is applied.
            LONGLONG v = negative ? -value : value;
            if (v < INT_MIN || v > INT_MAX)
                break;
            return static_cast<int>(v);
        }
        if (c == L'-' && digits == 0 && !negative) {
            negative = true;
            continue;
        }
        if (c < L'0' || c > L'9' || digits == 11)
            break;
        value = value * 10 + (c - L'0');
        digits++;
    }
    // Reached by a break or when twelve characters held no blank.
    hr = VFW_E_INVALID_FILE_FORMAT;
    return 0;
}
