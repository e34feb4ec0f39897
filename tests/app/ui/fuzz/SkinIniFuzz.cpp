// Damage target: a skin's descriptions read the way the skin engine reads
// them: the damaged bytes are the skin's "skin.ini" (colours, levels and
// fonts, read when the skin is loaded and when windows ask for the default
// font and text colours) and its "skinpos.ini" (the places of the
// controls, in the small and the large layout). Seeds are the program's
// own skins' files.
#include "support/fuzz/FuzzTarget.h"

#include "SkinManager.h"

#include <string>

namespace {

const char* const kSkinFiles[] = {"skin.ini", "skinpos.ini"};

void MakeSkinSeeds(mvxfuzz::SeedList& seeds)
{
    for (const char* skin : {"english_pro_tv", "german_pro_tv"})
        for (const char* file : kSkinFiles) {
            std::string path = std::string(MVX_SKIN_SOURCE_DIR "/") + skin + "/" + file;
#ifdef _WIN32
            path = "Z:" + path;
#endif
            std::vector<std::uint8_t> bytes = mvxfuzz::readFile(path);
            if (!bytes.empty())
                seeds.push_back(std::move(bytes));
        }
}

// A skins folder with one skin, found by the engine once; every input is
// written into that skin.
struct FuzzSkin {
    std::string folder;
    SkinManager skins;
    FuzzSkin()
    {
        const mvxfuzz::ScratchFile base("skins");
        folder = base.path();
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "\\fuzz").c_str(), nullptr);
        Write("skin.ini", nullptr, 0);
        skins.Init(folder.c_str());
    }
    bool Write(const char* name, const std::uint8_t* data, std::size_t size) const
    {
        FILE* f = std::fopen((folder + "\\fuzz\\" + name).c_str(), "wb");
        if (!f)
            return false;
        const bool whole = !size || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && whole;
    }
};

// The controls the program places: the main window's, its pages' and
// their panels' (the page rows share 1201).
const UINT kControls[] = {1201, 1202, 1282, 1382, 8005, 7376, 0, 4294967295u};

}  // namespace

MVX_FUZZ_SEEDS(MakeSkinSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSkin skin;
    for (const char* file : kSkinFiles)
        if (!skin.Write(file, data, size))
            return 0;
    skin.skins.SetLargeLayoutAllowed(size % 2 == 1);
    if (!skin.skins.LoadSkin("fuzz"))
        return 0;
    CString face;
    int height = 0;
    skin.skins.GetDefaultFont(face, height);
    COLORREF text = 0, disabled = 0;
    skin.skins.GetDefaultTextColors(text, disabled);
    for (UINT control : kControls)
        skin.skins.ApplyPosition(nullptr, control);
    return 0;
}
