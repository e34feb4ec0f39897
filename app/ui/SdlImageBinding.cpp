/*
 * Loads the image library at the first request and binds its three functions into one shared
 * table; a failed attempt returns null and is made again at the next call.
 */
#include "SdlImageBinding.h"

#include <windows.h>

#include <string>

#include "ExportBinding.h"

namespace {

const char* const kDefaultLibrary = "sdlimage.dll";
std::string g_Library = kDefaultLibrary;
HMODULE g_Module = nullptr;
SdlImageCalls g_Calls = {};
bool g_Bound = false;

}  // namespace

const SdlImageCalls* BindSdlImage()
{
    if (g_Bound)
        return &g_Calls;
    if (!g_Module)
        g_Module = ::LoadLibraryA(g_Library.c_str());
    if (!g_Module)
        return nullptr;
    g_Calls.load = BindExport<decltype(g_Calls.load)>(g_Module, "IMG_Load");
    g_Calls.convert = BindExport<decltype(g_Calls.convert)>(g_Module, "SDL_ConvertSurface");
    g_Calls.free = BindExport<decltype(g_Calls.free)>(g_Module, "SDL_FreeSurface");
    g_Bound = g_Calls.load && g_Calls.convert && g_Calls.free;
    return g_Bound ? &g_Calls : nullptr;
}

void SetSdlImageLibrary(const char* name)
{
    // A library loaded before stays loaded: surfaces it made may live on.
    g_Module = nullptr;
    g_Bound = false;
    // BindSdlImage hands out the address of this table, so callers still holding it see null
    // entries until the next binding.
    g_Calls = {};
    g_Library = name ? name : kDefaultLibrary;
}
