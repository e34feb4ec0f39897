// Dies of an access violation at once: proves that a crashing program is
// reported as a failure rather than hanging on a debugger.
#include <windows.h>

int main()
{
    SetErrorMode(0);
    volatile int* p = nullptr;
    p += GetCurrentProcessId() & 0;  // keeps the compiler from seeing the fault
    *p = 1;
    return 0;
}
