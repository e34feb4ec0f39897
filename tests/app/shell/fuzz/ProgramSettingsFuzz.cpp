// Damage target: the program's settings file read the way the program
// reads it at start-up: options (and the folders they name), playlist,
// convert module with its list and profile, timeline and window layout.
// Seeds are settings files saved here, empty and with a list.
#include "support/fuzz/FuzzTarget.h"

#include "ShellDoubles.h"
#include "kstOptions.h"
#include "nLogger.h"

namespace {

// Boxes are only answered: the fuzzing loop has no one to click them.
class FuzzApp : public TestApp {
public:
    FuzzApp()
    {
        nLogger::SetErrorPresenter([](const char*) {});
        m_pConvertModule = CreateConvertModule();
        m_pEditModule = CreateEditModule();
    }
    // The next program started in this prefix is a new user again.
    ~FuzzApp() override
    {
        DeleteFileA(SettingsFile());
        DeleteFileA(SettingsFile() + ".damaged");
        DeleteFileA(CrashMarker());
    }
    int DoMessageBox(LPCSTR, UINT, UINT) override { return IDOK; }
    // The file the program reads, without the crash marker of the last
    // input (which would have it thrown away unread) or the copy a damaged
    // file leaves.
    bool Load(const std::uint8_t* data, std::size_t size)
    {
        DeleteFileA(CrashMarker());
        DeleteFileA(SettingsFile() + ".damaged");
        CreateDirectoryA(SettingsFolder(), nullptr);
        FILE* f = std::fopen(SettingsFile(), "wb");
        if (!f)
            return false;
        const bool whole = !size || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !whole)
            return false;
        LoadSaveSettings(true);
        DeleteFileA(CrashMarker());
        // The log of every input would fill the memory in a long run.
        nLogger::RemoveAll();
        return true;
    }
};

FuzzApp& App()
{
    static FuzzApp app;
    return app;
}

void MakeSettingsSeeds(mvxfuzz::SeedList& seeds)
{
    FuzzApp& app = App();
    g_Options.SetDefaults();
    app.m_Playlist["C:\\clips\\a.mpg"].SetPath("C:\\clips\\a.mpg");
    for (bool withList : {false, true}) {
        if (withList)
            app.m_pConvertModule->AddFile("C:\\clips\\missing.mpg");
        app.LoadSaveSettings(false);
        seeds.push_back(mvxfuzz::readFile(static_cast<const char*>(kstApp::SettingsFile())));
    }
}

}  // namespace

MVX_FUZZ_SEEDS(MakeSettingsSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    App().Load(data, size);
    return 0;
}
