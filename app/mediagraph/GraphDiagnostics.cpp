/*
 * Saves a filter graph to a graph file, traces media types and parses GUID text. A save first
 * turns the name into a full path, putting a relative one under a process-wide folder that is
 * worked out on demand. It then writes a temporary storage file beside the target and moves it
 * into place. The folder is kept as ANSI and as wide text, and the two must change together. The
 * tracing and the GUID parsing use none of this state.
 */
#include "GraphDiagnostics.h"

#include <cstring>
#include <cwchar>

#include <amvideo.h>
#include <mmreg.h>
#include <shlobj.h>

#include "DebugTrace.h"
#include "FileHelpers.h"
#include "GuidNames.h"
#include "WrappersGraph.h"
#include "nFilePath.h"

namespace {

// The sizes include the terminator. The longest folder, 199 characters, still leaves room for a
// name of 56 in a path: 199 + 56 + 1 = 256.
const int kFolderSize = 200;
const int kPathSize = 256;

// Process-wide, written on the first relative save (on the owner's thread).
char g_GraphFolder[kFolderSize] = "C:\\";
wchar_t g_GraphFolderWide[kFolderSize] = L"C:\\";

// A leading backslash or a colon in second place counts as absolute. An empty name is relative,
// and its second character is not read.
bool IsAbsoluteName(const wchar_t* name)
{
    return name[0] == L'\\' || (name[0] != 0 && name[1] == L':');
}

// Any value other than "C:\" means the folder is already settled. When the lookup fails or the
// folder is too long, the default stays and the next relative name tries again.
void EnsureGraphFolder()
{
    if (std::strcmp(g_GraphFolder, "C:\\") != 0)
        return;
    nFilePath documents(CSIDL_PERSONAL);
    CString folder = CString(documents.GetPath()) + "\\Tervalis\\";
    if (documents.IsEmpty() || folder.GetLength() >= kFolderSize)
        return;  // keeps "C:\"
    std::strcpy(g_GraphFolder, folder);
    MultiByteToWideChar(CP_ACP, 0, g_GraphFolder, -1, g_GraphFolderWide, kFolderSize);
    ::CreateDirectoryA(g_GraphFolder, nullptr);  // an existing folder is fine
}

// Any other character counts as 0, so "4G" is read as 0x40.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

}  // namespace

namespace DirectShow {

// Gives "C:\" until a relative name has settled the folder. The pointer is to the static buffer,
// whose text changes in place.
const char* GetGraphFileFolder()
{
    return g_GraphFolder;
}

// pathSize counts characters with the terminator: "C:\" and "a.grf" need 3 + 5 + 1 = 9. When that
// does not fit, path is left untouched.
bool MakeGraphFilePath(const wchar_t* fileName, wchar_t* path, int pathSize)
{
    if (!fileName || !path || pathSize <= 0)
        return false;
    const wchar_t* folder = L"";
    if (!IsAbsoluteName(fileName)) {
        EnsureGraphFolder();
        folder = g_GraphFolderWide;
    }
    size_t need = std::wcslen(folder) + std::wcslen(fileName) + 1;
    if (need > static_cast<size_t>(pathSize))
        return false;
    std::wcscpy(path, folder);
    std::wcscat(path, fileName);
    return true;
}

// Uses the pointer already held and makes no lazy query, so a wrapper that is attached but has not
// queried yet gives false. Failure codes end as false whatever the throw switch says.
bool iGraphBuilder::SaveGraphFile(const wchar_t* fileName)
{
    IGraphBuilder* graph = m_pHeld;
    if (!graph)
        return false;
    wchar_t path[kPathSize];
    if (!MakeGraphFilePath(fileName, path, kPathSize))
        return false;
    // The graph goes into a file beside the target, which replaces the
    // target only when it was written whole: a failed save never leaves an
    // empty graph file in place of a good one.
    std::string suffix = TemporaryFileSuffix();
    // A path has at most 255 characters, so at least 49 places remain behind it for the suffix, of
    // which the conversion may fill 48.
    wchar_t temporary[kPathSize + 48];
    std::wcscpy(temporary, path);
    MultiByteToWideChar(CP_ACP, 0, suffix.c_str(), -1, temporary + std::wcslen(temporary), 48);

    IStorage* storage = nullptr;
    HRESULT hr =
        StgCreateDocfile(temporary, STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
    if (FAILED(hr))
        return false;
    IStream* stream = nullptr;
    // The stream name is part of the graph file format: GraphEdit looks for the graph under it.
    hr = storage->CreateStream(L"ActiveMovieGraph", STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (SUCCEEDED(hr)) {
        IPersistStream* persist = nullptr;
        hr = graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
        if (SUCCEEDED(hr)) {
            hr = persist->Save(stream, TRUE);
            persist->Release();
        }
        stream->Release();
    }
    // The storage is transacted, so nothing written counts until this commit. After a failure it
    // is skipped and the release discards the changes.
    if (SUCCEEDED(hr))
        hr = storage->Commit(STGC_DEFAULT);
    // The storage is open for exclusive use and has to be closed before the file can be moved or
    // deleted.
    storage->Release();
    if (SUCCEEDED(hr) && !MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING))
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr))
        DeleteFileW(temporary);
    return SUCCEEDED(hr);
}

}  // namespace DirectShow

void DisplayType(const char* label, const AM_MEDIA_TYPE* type)
{
    // Leaves before any name is looked up when the trace level is off.
    if (!DbgCheckModuleLevel(LOG_TRACE, 5))
        return;
    if (!type) {
        DbgLog((LOG_TRACE, 5, "%s (no media type)", label ? label : ""));
        return;
    }
    char subtype[DirectShow::GuidNameBufferSize];
    GetMediaSubtypeName(subtype, type->subtype);
    DbgLog((LOG_TRACE, 5, "%s  M type %s  S type %s", label ? label : "", DirectShow::GuidName(type->majortype),
            DirectShow::GuidName(type->subtype)));
    DbgLog((LOG_TRACE, 5, "Subtype description %s", subtype));
    DbgLog((LOG_TRACE, 5, "%s", type->bTemporalCompression ? "Temporally compressed" : "Not temporally compressed"));
    if (type->bFixedSizeSamples)
        DbgLog((LOG_TRACE, 5, "Sample size %lu", static_cast<unsigned long>(type->lSampleSize)));
    else
        DbgLog((LOG_TRACE, 5, "Variable size samples"));

    // The format block is read as a structure only if both the format type and the byte count fit
    // it; a shorter block would be read past its end.
    if (IsEqualGUID(type->formattype, FORMAT_VideoInfo) && type->pbFormat &&
        type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
        const BITMAPINFOHEADER& bmi = info->bmiHeader;
        DbgLog((LOG_TRACE, 5, "Bit rate %lu, frame time %I64d", static_cast<unsigned long>(info->dwBitRate),
                static_cast<LONGLONG>(info->AvgTimePerFrame)));
        DbgLog((LOG_TRACE, 5, "Source (%ld,%ld,%ld,%ld) target (%ld,%ld,%ld,%ld)", info->rcSource.left,
                info->rcSource.top, info->rcSource.right, info->rcSource.bottom, info->rcTarget.left,
                info->rcTarget.top, info->rcTarget.right, info->rcTarget.bottom));
        DbgLog((LOG_TRACE, 5, "Size %lu width %ld height %ld planes %u bits %u compression 0x%08lx image %lu",
                static_cast<unsigned long>(bmi.biSize), bmi.biWidth, bmi.biHeight, bmi.biPlanes, bmi.biBitCount,
                static_cast<unsigned long>(bmi.biCompression), static_cast<unsigned long>(bmi.biSizeImage)));
    } else if (IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) && type->pbFormat &&
               type->cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD)) {
        // The size test above leaves out the trailing cbSize, so a 16-byte block without that
        // field is accepted (18 - 2 = 16). For this reason cbSize must not be read here.
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        DbgLog((LOG_TRACE, 5, "Tag 0x%04x channels %u rate %lu bytes/s %lu align %u bits %u", wave->wFormatTag,
                wave->nChannels, static_cast<unsigned long>(wave->nSamplesPerSec),
                static_cast<unsigned long>(wave->nAvgBytesPerSec), wave->nBlockAlign, wave->wBitsPerSample));
    }
}

// Reads "{", sixteen pairs of hex digits, with one dash allowed before each pair, and "}"; text
// after the closing brace is ignored. Without the opening brace guid is left untouched, while a
// later error sets it to zeros.
HRESULT CGuidToString::StringToGuid(const wchar_t* text, GUID* guid)
{
    if (!text || !guid)
        return E_POINTER;
    char ansi[64];
    // One byte is held back for the terminator, and characters the code page lacks become dashes.
    // A usual GUID of 38 characters gives n = 39, its terminator included.
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof(ansi) - 1, "-", nullptr);
    if (n <= 0) {
        // Longer than 63 characters: the first 63 are what counts.
        n = WideCharToMultiByte(CP_ACP, 0, text, 63, ansi, sizeof(ansi) - 1, "-", nullptr);
        if (n < 0)
            n = 0;
    }
    ansi[n < 63 ? n : 63] = 0;
    if (ansi[0] != '{')
        return E_FAIL;

    BYTE bytes[16];
    const char* p = ansi + 1;
    for (int i = 0; i < 16; ++i) {
        if (*p == '-')
            ++p;
        // The first character is tested before the second, so text that ends early is never read
        // past its terminator.
        if (!p[0] || !p[1]) {
            std::memset(guid, 0, sizeof(GUID));
            return E_FAIL;
        }
        bytes[i] = static_cast<BYTE>(HexDigit(p[0]) * 16 + HexDigit(p[1]));
        p += 2;
    }
    GUID result;
    // The first three fields are built with the first pair highest, so "12345678" gives 0x12345678
    // whatever the byte order in memory. Data4 is a byte array and keeps the order of the text.
    result.Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                   (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    result.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    result.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(result.Data4, bytes + 8, 8);
    if (*p != '}') {
        std::memset(guid, 0, sizeof(GUID));
        return E_FAIL;
    }
    *guid = result;
    return S_OK;
}
