/*
 * Fills one process-wide table of function pointers from a DLL when a caller first asks for it,
 * and hands the same table back on later calls. g_Bound turns true only once every pointer was
 * found; until then each call tries the load again, so a failure is not remembered. Setting a name
 * clears the flag and the table, which makes the next call bind afresh.
 */
#include "VcdImageLibrary.h"

#include <cstring>
#include <string>

#include "ExportBinding.h"

namespace {

const char* const kDefaultName = "vexaBurnVCD.dll";
std::string g_Name = kDefaultName;
VcdImageLibrary g_Library = {};
bool g_Bound = false;

}  // namespace

const VcdImageLibrary* BindVcdImageLibrary()
{
    if (g_Bound)
        return &g_Library;
    HMODULE module = ::LoadLibraryA(g_Name.c_str());
    if (!module)
        return nullptr;
    VcdImageLibrary& l = g_Library;
    // decltype takes the pointer type from the field itself, so a signature is changed in the
    // header alone.
    l.InitVideoCD = BindExport<decltype(l.InitVideoCD)>(module, "InitVideoCD");
    l.AddTracks = BindExport<decltype(l.AddTracks)>(module, "AddTracks");
    l.SetCuefile = BindExport<decltype(l.SetCuefile)>(module, "SetCuefile");
    l.SetBinfile = BindExport<decltype(l.SetBinfile)>(module, "SetBinfile");
    l.SetVolumeName = BindExport<decltype(l.SetVolumeName)>(module, "SetVolumeName");
    l.SetType = BindExport<decltype(l.SetType)>(module, "SetType");
    l.SetCDSize = BindExport<decltype(l.SetCDSize)>(module, "SetCDSize");
    l.SetMenufile = BindExport<decltype(l.SetMenufile)>(module, "SetMenufile");
    l.SetEnableMenu = BindExport<decltype(l.SetEnableMenu)>(module, "SetEnableMenu");
    l.SetLog = BindExport<decltype(l.SetLog)>(module, "SetLog");
    l.Create = BindExport<decltype(l.Create)>(module, "Create");
    l.ReleaseVideoCD = BindExport<decltype(l.ReleaseVideoCD)>(module, "ReleaseVideoCD");
    ::GetModuleFileNameA(module, l.fileName, sizeof(l.fileName));
    g_Bound = l.InitVideoCD && l.AddTracks && l.SetCuefile && l.SetBinfile && l.SetVolumeName && l.SetType &&
              l.SetCDSize && l.SetMenufile && l.SetEnableMenu && l.SetLog && l.Create && l.ReleaseVideoCD;
    return g_Bound ? &g_Library : nullptr;
}

void SetVcdImageLibraryName(const char* name)
{
    g_Bound = false;
    // The table is cleared in place: a pointer handed out earlier now sees null entries.
    g_Library = VcdImageLibrary();
    g_Name = name ? name : kDefaultName;
}
