// Damage target of the IFO reader: an image read as a title set and as the
// video manager, into the parsed views, the editable model, the title
// information the conversion asks for, the VOBU maps and the dumps.
#include "support/fuzz/FuzzTarget.h"

#include "DvdTitleInfo.h"
#include "IfoModel.h"
#include "IfoPrint.h"
#include "IfoReader.h"

#include <sstream>

using namespace qorv;
using namespace qorv::ifo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Images larger than this are refused by the callers before parsing.
    if (size > 4 * 1024 * 1024)
        return 0;
    const u32 length = u32(size);
    {
        Vtsi vtsi;
        vtsi.parse(data, length);
        vtsi.titleVobus();
        vtsi.menuVobus();
        DvdTitleInfo title;
        fillTitleInfo(vtsi, &title);
    }
    {
        Vmgi vmgi;
        vmgi.parse(data, length);
        vmgi.menuVobus();
    }
    VtsInfo vts;
    loadVtsInfo(data, int(length), &vts);
    VmgInfo vmg;
    loadVmgInfo(data, int(length), &vmg);
    std::ostringstream dump;
    printVtsInfo(dump, &vts);
    printVmgInfo(dump, &vmg);
    // The conversion's entry reads the file by its name.
    static const mvxfuzz::ScratchFile file("title.ifo");
    if (file.write(data, size)) {
        DvdTitleInfo info;
        dvdtrackinfo(file.path(), &info);
    }
    return 0;
}
