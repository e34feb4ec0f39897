/*
 * Holds the state that the stream classes share across the process: pack alignment, progress, the
 * last system header and a copy buffer. One critical section guards it, and since Windows lets the
 * owning thread enter again, the accessors also work inside a longer Lock.
 */
#include "snipwise/StreamState.h"

#include "snipwise/SystemHeader.h"

#include <windows.h>

namespace qorv {

namespace {

struct SharedState {
    SharedState() : alignment(0), progress(0) { InitializeCriticalSection(&lock); }
    ~SharedState() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    unsigned char copyBuffer[StreamState::CopyBufferSize];
    int alignment;
    int progress;
    SystemHeader systemHeader;
};

SharedState& shared()
{
    // Built on first use, so the critical section exists before the first Lock enters it.
    static SharedState state;
    return state;
}

}  // namespace

StreamState::Lock::Lock()
{
    EnterCriticalSection(&shared().lock);
}
StreamState::Lock::~Lock()
{
    LeaveCriticalSection(&shared().lock);
}

int StreamState::packAlignment()
{
    Lock lock;
    return shared().alignment;
}

void StreamState::setPackAlignment(int alignment)
{
    Lock lock;
    shared().alignment = alignment;
}

int StreamState::lastProgress()
{
    Lock lock;
    return shared().progress;
}

void StreamState::setLastProgress(int percent)
{
    Lock lock;
    shared().progress = percent;
}

void StreamState::getSystemHeader(SystemHeader* out)
{
    Lock lock;
    if (out)
        out->copy(&shared().systemHeader);
}

void StreamState::setSystemHeader(const SystemHeader* header)
{
    Lock lock;
    if (header)
        shared().systemHeader.copy(header);
}

unsigned char* StreamState::copyBuffer()
{
    // The pointer outlives this call, so the caller must hold a Lock for as long as it uses the
    // buffer.
    return shared().copyBuffer;
}

}  // namespace qorv
