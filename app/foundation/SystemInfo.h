#pragma once
// Readable Windows name with edition and service pack, and the installed
// DirectX version, for the start-up log line.
#include <windows.h>

#include <functional>

// The text needs up to 344 characters plus the terminator.
enum { WINDOWS_VERSION_TEXT_SIZE = 345 };

int GetWindowsVersionName(OSVERSIONINFOEXA& record, char* text, DWORD& major, DWORD& minor);
int GetWindowsVersionText(char* text);

// The registry facts the naming rules consult on old NT systems; injected by
// tests, read from HKLM otherwise.
struct WindowsVersionProbe {
    // "ProductType" of ...\Control\ProductOptions; false when it cannot be read.
    std::function<bool(char* value, DWORD size)> productType;
    // Whether the Q246009 hot-fix key (service pack 6a) exists.
    std::function<bool()> hasServicePack6a;
    static WindowsVersionProbe Registry();
};

// The naming rules alone, over a version record already read. `extended`
// says whether the record is the extended one. Returns 0 when an NT 4
// product-type look-up fails (the text is left as built so far).
int FormatWindowsVersionName(const OSVERSIONINFOEXA& record, bool extended, const WindowsVersionProbe& probe,
                             char* text);

HRESULT GetDirectXVersion(DWORD* version, char* text, int textSize);
HRESULT GetDirectXVersionViaDxDiag(DWORD* major, DWORD* minor, char* letter);
HRESULT GetDirectXVersionViaFileVersions(DWORD* major, DWORD* minor, char* letter);
HRESULT GetFileVersionNumber(const char* path, ULONGLONG* version);
int CompareVersionNumbers(ULONGLONG a, ULONGLONG b);

// The file-version table over an injected reader (name in the system folder
// -> version); a file that the reader cannot read does not count.
using FileVersionLookup = std::function<HRESULT(const char* fileName, ULONGLONG* version)>;
void DirectXVersionFromFiles(const FileVersionLookup& lookup, DWORD* major, DWORD* minor, char* letter);

// major × 65536 + minor × 256 + letter number (a..z = 1..26, else 0).
DWORD DirectXVersionNumber(DWORD major, DWORD minor, char letter);

inline ULONGLONG MakeVersionNumber(WORD a, WORD b, WORD c, WORD d)
{
    return (ULONGLONG(a) << 48) | (ULONGLONG(b) << 32) | (ULONGLONG(c) << 16) | ULONGLONG(d);
}
