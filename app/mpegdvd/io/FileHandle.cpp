/*
 * Joins and splits 64-bit sizes and positions for platform calls that take them as two 32-bit
 * halves.
 */
#include "FileHandle.h"

#include <windows.h>

namespace qorv {
namespace filehandle {

s64 size(void* handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return -1;
    return (s64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

s64 tell(void* handle)
{
    LONG high = 0;
    const DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
    return (s64(high) << 32) | low;
}

void seek(void* handle, s64 position)
{
    LONG high = LONG(position >> 32);
    // Position 0x100000005 goes out as high half 1 and low half 5.
    SetFilePointer(handle, LONG(position & 0xFFFFFFFF), &high, FILE_BEGIN);
}

}  // namespace filehandle
}  // namespace qorv
