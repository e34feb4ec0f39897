// Damage target: convert projects (".pro.qzcp") loaded the way "File >
// Open project" loads them into the convert module, with the title menu
// the program gives the module, then every loaded track asked for what the
// list shows and where its output goes. Seeds are projects saved here with
// tracks of each output format.
#include "support/fuzz/FuzzTarget.h"

#include "app/convert/ConvertModuleSupport.h"
#include "kstArchiveMenu.h"

using namespace convertmodule;

namespace {

// The program's host makes the module a title menu, which its projects hold.
class MenuHost : public RecordingHost {
public:
    iArchiveMenu* CreateMenu() override { return kstArchiveMenu::Create(); }
};

// One host and log for the run: a damaged file is told in a message box,
// which is only answered here.
RecordingHost& quietHost()
{
    static LogLines log;
    static MenuHost host;
    host.boxes.clear();
    host.boxTypes.clear();
    return host;
}

const UINT kFormatCommands[] = {1900, 1901, 1902, 1903, 1929, 1986, 1988, 1928};

void MakeProjectSeeds(mvxfuzz::SeedList& seeds)
{
    quietHost();
    const mvxfuzz::ScratchFile file("seed.pro.qzcp");
    for (UINT command : kFormatCommands) {
        RecordingModule module;
        Command(module, command);
        for (int i = 0; i < 2; ++i) {
            kstConvertTrack track = MadeTrack(i ? "C:\\clips\\second part.mpg" : "C:\\clips\\a.avi", 5.0 + i);
            module.StoreTrack(track, track.video.file.GetPath());
        }
        if (module.LoadSaveProjectPath(false, file.path()) == 1)
            seeds.push_back(mvxfuzz::readFile(file.path()));
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeProjectSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quietHost();
    static const mvxfuzz::ScratchFile file("project.pro.qzcp");
    if (!file.write(data, size))
        return 0;
    RecordingModule module;
    if (module.LoadSaveProjectPath(true, file.path()) != 1)
        return 0;
    for (int i = 0; i < module.m_Tracks.GetCount(); ++i) {
        kstConvertTrack* track = module.m_Tracks.GetAtIndex(i);
        track->GetDestinationFileName();
        track->GetDestinationFolder();
        for (int column = 0; column < 6; ++column)
            track->GetDisplayText(column);
        for (int which = -1; which < 2; ++which)
            track->GetInfo(which);
    }
    module.m_Profile.CalcBitrate();
    return 0;
}
