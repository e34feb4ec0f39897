// For the host-side checks: creates one host filter (which writes its
// parameters to win.ini) and prints the processor flags plug-ins get.
#include <stdio.h>

#include "CVdubwrap.h"
#include "CpuFlags.h"

int main()
{
    HRESULT hr = S_OK;
    CUnknown* filter = CVdubwrap::CreateInstance(nullptr, &hr);
    if (!filter || FAILED(hr))
        return 1;
    filter->NonDelegatingAddRef();
    filter->NonDelegatingRelease();
    printf("%ld\n", HostCpuFlags());
    return 0;
}
