#include "StructuredGuard.h"

#include <windows.h>

#include <intrin.h>

namespace {

// The layout the system's exception dispatcher walks (a registration
// record), followed by where to resume.
struct GuardFrame {
    GuardFrame* previous;
    void* handler;
    void* resume[5];
};

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*)
{
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    GuardFrame* frame = static_cast<GuardFrame*>(establisher);
    // Let the frames between the fault and us run their unwind handlers,
    // then resume after the guarded call.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(frame->resume, 1);
}

}  // namespace

bool RunStructuredGuarded(void (*fn)(void* context), void* context)
{
    static_assert(sizeof(void*) == 4, "the registration chain at fs:[0] is 32-bit");
    volatile GuardFrame frame = {};
    frame.handler = reinterpret_cast<void*>(&GuardHandler);
    if (__builtin_setjmp(const_cast<void**>(frame.resume))) {
        __writefsdword(0, reinterpret_cast<DWORD>(frame.previous));
        return false;
    }
    frame.previous = reinterpret_cast<GuardFrame*>(__readfsdword(0));
    __writefsdword(0, reinterpret_cast<DWORD>(&frame));
    fn(context);
    __writefsdword(0, reinterpret_cast<DWORD>(frame.previous));
    return true;
}
