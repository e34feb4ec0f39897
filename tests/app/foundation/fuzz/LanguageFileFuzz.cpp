// Damage target: language files ("english.txt", "german.txt") loaded into
// the menu translation the way the program loads them at start-up. Seeds
// are language files written here.
#include "support/fuzz/FuzzTarget.h"

#include "CInternational.h"

#include <string>

namespace {

// Failures are told in a message box; here they are only counted.
class QuietInternational : public CInternational {
protected:
    void ShowMessage(const CString&) override {}
};

void MakeLanguageSeeds(mvxfuzz::SeedList& seeds)
{
    const std::string text = "Version 22.06.2004\r\n"
                             "// File menu\r\n"
                             "IDR_MAINFRAME, \"&Datei\"\r\n"
                             "IDR_MAINFRAME, \"&Open\\n&Oeffnen\"\r\n"
                             "IDR_MAINFRAME, \"Separator\"\r\n"
                             ",\"Speichern &unter...\"\r\n"
                             "1273, \"IDS_DEFAULT_FOLDER\", \"Konvertierte Videos\"\r\n"
                             "IDR_POPUP_LIST, \"&Entfernen\\nEntfernen\"\r\n"
                             "\r\n";
    seeds.push_back(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

MVX_FUZZ_SEEDS(MakeLanguageSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("english.txt");
    if (!file.write(data, size))
        return 0;
    QuietInternational international;
    international.m_strLanguageFile = file.path();
    international.LoadTranslation();
    // Every line as the loader splits it, also outside of a whole file.
    CString field1, field2, field3;
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            CInternational::SplitLine(CString(line.c_str()), field1, field2, field3);
            line.clear();
        } else if (data[i]) {
            line += char(data[i]);
        }
    }
    return 0;
}
