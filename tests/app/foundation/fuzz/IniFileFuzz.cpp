// Damage target: INI files read the way the skin engine reads its
// "skin.ini": section by section, texts and numbers. Seeds are skin
// descriptions written here.
#include "support/fuzz/FuzzTarget.h"

#include "nIniFile.h"

#include <string>

namespace {

const char* const kSections[] = {"Module", "ListView", "Menu", "Common", "GroupBox", ""};
const char* const kKeys[] = {"TextColor", "BackColor", "FontName", "FontSize", "Alpha", "Width", ""};

void MakeIniSeeds(mvxfuzz::SeedList& seeds)
{
    std::string text;
    int n = 0;
    for (const char* section : kSections) {
        if (!*section)
            continue;
        text += std::string("[") + section + "]\r\n";
        // The font size grows by one per section, 8, 9, 10 and so on, so the sections differ. The
        // width of 40 nines is far beyond the range of an int.
        text += "TextColor=FF8800\r\nBackColor=0x202020\r\nFontName=Tahoma\r\nFontSize=" + std::to_string(8 + n++) +
                "\r\n; comment\r\nAlpha=-42\r\nWidth=" + std::string(40, '9') + "\r\n\r\n";
    }
    seeds.push_back(std::vector<std::uint8_t>(text.begin(), text.end()));
    // Covers a very long value, an entry without a key and a key without an equals sign, with bare
    // line feeds instead of CRLF.
    const std::string longValue = "[Module]\nTextColor=" + std::string(700, 'x') + "\n[Menu]\n=novalue\nkey only\n";
    seeds.push_back(std::vector<std::uint8_t>(longValue.begin(), longValue.end()));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeIniSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so one scratch file serves all inputs and is overwritten by each.
    static const mvxfuzz::ScratchFile file("skin.ini");
    if (!file.write(data, size))
        return 0;
    const nIniFile ini(file.path());
    for (const char* section : kSections)
        for (const char* key : kKeys) {
            // The results are dropped, as only the reading itself is exercised: each key is
            // fetched both as text and as number.
            ini[section].GetEntry(key, "default").GetString();
            ini[section](key, -1).GetInt();
        }
    return 0;
}
