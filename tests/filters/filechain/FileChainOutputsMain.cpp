// Writes what the multiple-file source delivers for the host checks of
// check_outputs.sh, into $MVX_FIXTURE_DIR/filechain_out:
//   one_audio.vob   PGC 1 in read mode 1 with one audio entry (MPEG audio
//                   stream 1), pulled as the splitter pulls
#include "FilterHandle.h"

#include <SourceMessage.h>
#include <TestFiles.h>

#include <cstdio>
#include <fstream>

namespace {

void Print(const char* text, const char* title, UINT)
{
    std::printf("message: %s (%s)\n", text, title);
}

}  // namespace

int main()
{
    SetSourceMessageFn(Print);
    const std::string out = mvxtest::fixtureDir() + "filechain_out";
    CreateDirectoryA(out.c_str(), nullptr);
    const std::string list = out + "\\title.lst";
    std::ofstream(list, std::ios::binary) << mvxtest::fixturePath("filechain", "dvd/VIDEO_TS/VTS_01_1.VOB") << "\r\n";

    FilterHandle f;
    if (f.load(list) != S_OK)
        return 1;
    f.pin()->SetSettingsKey("Software\\MvxTest\\filechain_outputs");
    f.source()->ResetStreams();
    f.source()->SetTitle(1);
    f.source()->SetPgc(1);
    f.source()->SetReadMode(1);
    f.source()->AddAudioStream(nullptr, 2, 1);
    if (f.connectCheck() != S_OK)
        return 1;
    const std::vector<std::uint8_t> delivered = ReadAligned(f.reader(), 65536);
    std::ofstream(out + "\\one_audio.vob", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(delivered.data()), std::streamsize(delivered.size()));
    f.pin()->Inactive();
    std::printf("wrote %s\\one_audio.vob\n", out.c_str());
    return 0;
}
