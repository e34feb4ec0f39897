// Writes a new output profile as a profile file and the text of a new WMV
// profile generator into the folder named on the command line (a Windows
// path), for the host-side checks with xmllint. Exit code 0 when both were
// written.
#include <cstdio>
#include <string>

#include "WmvProfileGenerator.h"
#include "kstCompressProfile.h"
#include "kstProfileHost.h"

namespace {

class EnglishHost : public kstProfileHost {
public:
    int GetUILanguage() override { return 9; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: profile_writer FOLDER\n");
        return 2;
    }
    EnglishHost host;
    SetProfileHost(&host);
    const std::string folder = argv[1];
    kstCompressProfile profile;
    if (profile.LoadSaveProfilePath(false, (folder + "\\new.pro.qzpf").c_str()) != 1)
        return 1;
    WmvProfileGenerator generator;
    FILE* f = std::fopen((folder + "\\new.prx").c_str(), "wb");
    if (!f)
        return 1;
    CString text = generator.BuildProfile();
    bool written =
        std::fwrite(static_cast<const char*>(text), 1, text.GetLength(), f) == static_cast<size_t>(text.GetLength());
    written = std::fclose(f) == 0 && written;
    SetProfileHost(nullptr);
    return written ? 0 : 1;
}
