// Writes a settings-like archive file and an item file into the folder
// named on the command line (a Windows path), for the host-side xmllint
// check. Exit code 0 when both were written.
#include <cstdio>
#include <string>

#include "ArchiveItemFile.h"
#include "nArchive.h"
#include "nFilePath.h"
#include "nNotifyMap.h"

namespace {

// The value type of the playlist map in main: each path key there maps to one size and one nested
// file item.
class Media : public iDisplayItem {
public:
    void Serialize(iArchive* ar) override
    {
        SerializeBinary(ar, "size", size);
        ar->SerializeItem("file", &file);
    }
    long long size = 0;
    nFilePath file;
};

class Options : public iArchiveItem {
public:
    void Serialize(iArchive* ar) override
    {
        SerializeBinary(ar, "width", width);
        SerializeBinary(ar, "DeleteTempFiles", deleteTemp);
        SerializeString(ar, "title", title);
        ar->SerializeItem("outputFolder", &folder);
    }
    int width = 720;
    bool deleteTemp = true;
    // The ampersand, angle brackets and quotes have meaning in XML, so this title is readable to a
    // parser only when the writer escapes it.
    CString title = "Tom & Jerry <\"DVD\">";
    nFilePath folder = "C:\\Videos\\out";
};

class Track : public iArchiveItem {
public:
    void Serialize(iArchive* ar) override { SerializeBinary(ar, "bitrate", bitrate); }
    int bitrate = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 without a folder argument, 1 when either file fails, 0 when both are written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: xml_writer FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    CreateDirectoryTree((folder + "\\").c_str());

    Options options;
    nNotifyMap<nFilePath, const char*, Media, Media&> playlist;
    // This size needs more than 32 bits, while the next one fits in a byte.
    playlist["C:\\Videos\\a.mpg"].size = 1234567890123LL;
    playlist["C:\\Videos\\b.avi"].size = 42;
    nArray<Track> tracks;
    tracks.SetSize(2);
    // Track 0 keeps its default bitrate of 0, so the array holds one untouched and one set
    // element.
    tracks[1].bitrate = 8000;

    nArchive* ar = CreateArchive();
    // Storing has to be chosen before the items are handed over, because the same Serialize
    // methods serve both directions.
    ar->SetStoring(1);
    ar->WriteString("versionString", "2.0.1");
    ar->WriteString("owner", "M\xfcller");  // the ANSI code page's u-umlaut
    ar->SerializeItem("Options", &options);
    ar->SerializeItem("playlist", &playlist);
    SerializeArray(ar, "ConvertModule", tracks);
    // The result is kept instead of returned at once, so that the archive is still released and
    // the item file still tried.
    bool settings = ar->Save((folder + "\\settings.xml").c_str());
    ar->Release();

    Options profile;
    bool item = ArchiveItemPath(&profile, false, (folder + "\\profile.pro.qzpf").c_str(), ITEMFILE_PROFILE_TAG);
    if (!settings || !item) {
        std::fprintf(stderr, "xml_writer: settings %d, item file %d\n", settings, item);
        return 1;
    }
    return 0;
}
