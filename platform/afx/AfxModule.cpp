/*
 * Resolves the resource handle, falling back to the instance handle and then to the containing
 * module while they are null.
 */
#include "AfxModule.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
HINSTANCE g_instance = NULL;
HINSTANCE g_resources = NULL;
HINSTANCE ThisModule()
{
    // The linker places __ImageBase at the module's load address, which is its HINSTANCE.
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
}  // namespace

HINSTANCE AfxGetInstanceHandle()
{
    return g_instance ? g_instance : ThisModule();
}
void AfxSetInstanceHandle(HINSTANCE instance)
{
    g_instance = instance;
}
HINSTANCE AfxGetResourceHandle()
{
    return g_resources ? g_resources : AfxGetInstanceHandle();
}
void AfxSetResourceHandle(HINSTANCE resources)
{
    g_resources = resources;
}
