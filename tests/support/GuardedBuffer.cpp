/*
 * Reserves one page more than the data needs and commits all but that last page. The data is
 * pushed up against it, so the start of the buffer is generally not aligned.
 */
#include "GuardedBuffer.h"

#include <windows.h>

#include <cstring>

namespace mvxtest {

namespace {

std::size_t pageSize()
{
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwPageSize;
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t size) : base_(nullptr), reserved_(0), data_(nullptr), size_(size)
{
    const std::size_t page = pageSize();
    // Rounds up: with 4,096-byte pages, 5,000 bytes take two, and the data starts 3,192 bytes in.
    // Size 0 takes none, so nothing is committed.
    const std::size_t dataPages = (size + page - 1) / page;
    reserved_ = (dataPages + 1) * page;
    base_ = VirtualAlloc(nullptr, reserved_, MEM_RESERVE, PAGE_NOACCESS);
    if (!base_) {
        std::fprintf(stderr, "GuardedBuffer: cannot reserve %u bytes\n", unsigned(reserved_));
        std::abort();
    }
    if (dataPages && !VirtualAlloc(base_, dataPages * page, MEM_COMMIT, PAGE_READWRITE)) {
        std::fprintf(stderr, "GuardedBuffer: cannot commit %u bytes\n", unsigned(dataPages * page));
        std::abort();
    }
    // The page after the data stays reserved and inaccessible.
    data_ = static_cast<std::uint8_t*>(base_) + dataPages * page - size;
}

GuardedBuffer::GuardedBuffer(const void* data, std::size_t size) : GuardedBuffer(size)
{
    // An empty vector may hand over a null pointer, which memcpy must not get.
    if (size)
        std::memcpy(data_, data, size);
}

GuardedBuffer::GuardedBuffer(const std::vector<std::uint8_t>& bytes) : GuardedBuffer(bytes.data(), bytes.size()) {}

GuardedBuffer::~GuardedBuffer()
{
    // MEM_RELEASE requires size 0 and frees the whole reservation.
    if (base_)
        VirtualFree(base_, 0, MEM_RELEASE);
}

bool GuardedBuffer::guardIsInaccessible() const
{
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualQuery(data_ + size_, &mbi, sizeof mbi))
        return false;
    // Protect is undefined for reserved pages, so State is tested first.
    return mbi.State == MEM_RESERVE || (mbi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0;
}

}  // namespace mvxtest
