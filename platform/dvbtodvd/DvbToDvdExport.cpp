// The one export of dvbtodvd.dll: the check of a file's start and the
// in-place patch of its faulty header fields.
#include <windows.h>

#include <cstdio>

#define DVB_TO_DVD_BUILDING
#include <dvbtodvd.h>

#include "DvdHeaderScan.h"

namespace {

class FileReader {
public:
    explicit FileReader(HANDLE file) : file_(file) {}
    std::size_t operator()(std::uint64_t offset, std::uint8_t* data, std::size_t size) const
    {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        if (!SetFilePointerEx(file_, at, 0, FILE_BEGIN) || !ReadFile(file_, data, DWORD(size), &got, 0))
            return 0;
        return got;
    }

private:
    HANDLE file_;
};

std::uint64_t FileSize(HANDLE file)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? std::uint64_t(size.QuadPart) : 0;
}

void Trace(const char* path, const dvbtodvd::ScanResult& r)
{
    char line[600];
    snprintf(line, sizeof line, "dvbtodvd: %s: %llu packs, %llu sequence headers, %u edits%s%s\n", path,
             static_cast<unsigned long long>(r.packs), static_cast<unsigned long long>(r.sequenceHeaders),
             unsigned(r.edits.size()), r.reason.empty() ? "" : ", unfit: ", r.reason.c_str());
    OutputDebugStringA(line);
}

int Check(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return DVB_CHECK_UNFIT;
    dvbtodvd::ScanResult r = dvbtodvd::ScanProgramStream(FileReader(file), dvbtodvd::kCheckBytes);
    CloseHandle(file);
    Trace(path, r);
    if (r.verdict == dvbtodvd::Verdict::Ready)
        return DVB_CHECK_READY;
    return r.verdict == dvbtodvd::Verdict::Patchable ? DVB_CHECK_PATCHABLE : DVB_CHECK_UNFIT;
}

// The check decides on the file's start; the patch then gathers the edits
// of the whole file, and only when that whole walk finds nothing but header
// faults does it write, so a file is either fully mended or left as it was.
int Patch(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return DVB_PATCH_IO_ERROR;
    FileReader reader(file);
    dvbtodvd::ScanResult start = dvbtodvd::ScanProgramStream(reader, dvbtodvd::kCheckBytes);
    if (start.verdict != dvbtodvd::Verdict::Patchable) {
        CloseHandle(file);
        return start.verdict == dvbtodvd::Verdict::Ready ? DVB_PATCH_DONE : DVB_PATCH_REFUSED;
    }
    dvbtodvd::ScanResult whole = dvbtodvd::ScanProgramStream(reader, FileSize(file));
    Trace(path, whole);
    if (whole.verdict == dvbtodvd::Verdict::Unfit) {
        CloseHandle(file);
        return DVB_PATCH_REFUSED;
    }
    int rc = DVB_PATCH_DONE;
    for (const dvbtodvd::ByteEdit& e : whole.edits) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(e.offset);
        DWORD written = 0;
        if (!SetFilePointerEx(file, at, 0, FILE_BEGIN) || !WriteFile(file, &e.after, 1, &written, 0) || written != 1) {
            rc = DVB_PATCH_IO_ERROR;
            break;
        }
    }
    if (!CloseHandle(file))
        rc = DVB_PATCH_IO_ERROR;
    return rc;
}

}  // namespace

extern "C" int __cdecl DvbToDvdFile(const char* path, int mode)
{
    if (!path || !*path)
        return mode == DVB_MODE_CHECK ? DVB_CHECK_UNFIT : DVB_BAD_MODE;
    switch (mode) {
    case DVB_MODE_CHECK:
        return Check(path);
    case DVB_MODE_PATCH:
        return Patch(path);
    default:
        return DVB_BAD_MODE;
    }
}
