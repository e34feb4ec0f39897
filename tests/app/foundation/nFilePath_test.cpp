/*
 * Covers nFilePath from text handling to disk access, then the free folder functions, the stored
 * form and nFileFilter. The text tests run on tables and rest on one limit: a path holds at most
 * 255 characters, and most operations that would exceed it leave an empty path instead of a
 * shortened one. Name and Extension are pointers into the path's own text, so they are checked
 * again after changes, copies and loads. The disk tests build their files below the folder that
 * CaseFolder returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <shlobj.h>

#include "FoundationTestFiles.h"
#include "nArchive.h"
#include "nFileFilter.h"
#include "nFilePath.h"
#include "nNotifyMap.h"

namespace {

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The error value has all bits set, so the directory bit alone would make a missing path look
    // like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ModuleFileName()
{
    char name[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, name, MAX_PATH);
    return name;
}

}  // namespace

TEST(nFilePath, CombineAppendsBelowOrReplaces)
{
    struct Case {
        const char* base;
        const char* part;
        const char* result;
    };
    // A leading slash or backslash does not lead back to the root: the part still goes below the
    // base. Only a part with its own drive replaces the base. "..", forward slashes and a
    // backslash at the end of the base are tidied up in the result.
    const Case cases[] = {
        {"C:\\Video", "\\sub\\a.avi", "C:\\Video\\sub\\a.avi"},
        {"C:\\Video", "sub\\a.avi", "C:\\Video\\sub\\a.avi"},
        {"C:\\Video\\", "sub\\a.avi", "C:\\Video\\sub\\a.avi"},
        {"C:\\Video", "D:\\x.avi", "D:\\x.avi"},
        {"C:\\Video", "..\\x.avi", "C:\\x.avi"},
        {"C:\\Video", "/out.mpg", "C:\\Video\\out.mpg"},
        {"C:\\Video", "", "C:\\Video"},
        {"", "a.avi", "a.avi"},
    };
    for (const Case& c : cases) {
        nFilePath combined = nFilePath(c.base).Combine(c.part);
        EXPECT_STREQ(combined, c.result) << c.base << " + " << c.part;
        // Name must match what follows the last backslash, or the whole text where there is none,
        // as for "a.avi".
        EXPECT_STREQ(combined.Name, std::strrchr(c.result, '\\') ? std::strrchr(c.result, '\\') + 1 : c.result);
    }
    EXPECT_STREQ(nFilePath("C:\\Video").Combine(CString("sub")), "C:\\Video\\sub");
}

TEST(nFilePath, NameExtensionTitleAndFolders)
{
    nFilePath film("C:\\a\\film.mpeg");
    EXPECT_STREQ(film.Name, "film.mpeg");
    EXPECT_STREQ(film.Extension, ".mpeg");
    CString title;
    EXPECT_TRUE(film.GetTitle(title));
    EXPECT_STREQ(title, "film");
    EXPECT_STREQ(film.GetFolder(), "C:\\a");
    EXPECT_STREQ(film.GetRoot(), "C:\\");

    nFilePath bare("C:\\a\\film");
    EXPECT_STREQ(bare.Extension, "");
    // Without an extension the pointer stands on the closing NUL of the text, not on null, so it
    // can be used as a string without a test.
    EXPECT_EQ(bare.Extension, static_cast<const char*>(bare) + bare.GetLength());

    struct Case {
        const char* path;
        const char* parent;
    };
    for (Case c : {Case{"C:\\a\\b\\c.mpg", "b"}, Case{"C:\\c.mpg", "C:"}, Case{"c.mpg", ""}}) {
        EXPECT_STREQ(nFilePath(c.path).GetParentFolderName(), c.parent) << c.path;
    }

    nFilePath moved("C:\\in\\clip.mpg");
    // The new folder is longer than the old one, so the name moves within the buffer and its
    // pointer has to be set anew.
    moved.SetFolder("D:\\out");
    EXPECT_STREQ(moved, "D:\\out\\clip.mpg");
    EXPECT_STREQ(moved.Name, "clip.mpg");

    nFilePath copy = film;  // pointers are recomputed, never copied
    EXPECT_STREQ(copy.Name, "film.mpeg");
    EXPECT_GE(copy.Name, static_cast<const char*>(copy));
    EXPECT_TRUE(copy == film);
    EXPECT_TRUE(copy != "c:\\a\\film.mpeg");  // case-sensitive
}

TEST(nFilePath, RenameExtensionWithOrWithoutDot)
{
    for (const char* extension : {"m2v", ".m2v"}) {
        nFilePath p("C:\\a\\film.mpg");
        EXPECT_TRUE(p.RenameExtension(extension));
        EXPECT_STREQ(p, "C:\\a\\film.m2v");
        EXPECT_STREQ(p.Extension, ".m2v");
    }
    // With no extension to replace, the new one is appended.
    nFilePath bare("C:\\a\\film");
    EXPECT_TRUE(bare.RenameExtension("m2v"));
    EXPECT_STREQ(bare, "C:\\a\\film.m2v");
}

TEST(nFilePath, DefaultExtensionOnlyWhenNoneWasTyped)
{
    struct Case {
        const char* typed;
        const char* result;
    };
    for (Case c :
         {Case{"movie", "movie.mpg"}, Case{"movie.ts", "movie.ts"}, Case{"C:\\x\\movie", "C:\\x\\movie.mpg"}}) {
        nFilePath p(c.typed);
        // TRUE also when nothing was added, as for "movie.ts"; the result tells that the path is
        // usable, not that it changed.
        EXPECT_TRUE(p.AddDefaultExtension("mpg"));
        EXPECT_STREQ(p, c.result);
    }
}

TEST(nFilePath, CompareTitleIgnoresFolderAndExtension)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // The sign follows the character codes: "movie" comes after "Movie" because small letters have
    // the higher codes. ".avi" has an empty title, so "x" is greater.
    const Case cases[] = {
        {"a\\Movie.mpg", "b\\Movie.vob", 0},
        {"Movie", "Movie2", -1},
        {"Movie2", "Movie", 1},
        {"movie", "Movie", 1},
        {"", "", 0},
        {"", "x", -1},
        {"x.avi", ".avi", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nFilePath(c.a).CompareTitle(nFilePath(c.b)), c.result) << c.a << " vs " << c.b;
}

TEST(nFilePath, LongTextsNeverEnterAPath)
{
    // The longest text that fits: 255 characters and the NUL fill the 256 bytes. One more already
    // gives an empty path.
    const std::string longest(255, 'a');
    const std::string tooLong(300, 'a');
    EXPECT_STREQ(nFilePath(longest.c_str()), longest.c_str());
    EXPECT_TRUE(nFilePath(tooLong.c_str()).IsEmpty());
    EXPECT_TRUE(nFilePath(std::string(256, 'a').c_str()).IsEmpty());

    nFilePath kept("C:\\x.mpg");
    kept.SetPath(tooLong.c_str());
    EXPECT_TRUE(kept.IsEmpty());
    EXPECT_STREQ(kept.Name, "");

    nFilePath appended(longest.substr(0, 250).c_str());
    appended.Append(".mpg");
    EXPECT_EQ(appended.GetLength(), 254);
    // 254 + 4 = 258 is too long, and the text that was there before is lost as well.
    appended.Append(".mpg");
    EXPECT_TRUE(appended.IsEmpty());

    // 243 characters. With a backslash, "short.mpg" makes 253 and fits; "a-long-file-name.mpg"
    // makes 264 and does not.
    const std::string folder = "C:\\" + std::string(240, 'f');
    EXPECT_TRUE(nFilePath(folder.c_str()).Combine("a-long-file-name.mpg").IsEmpty());
    EXPECT_TRUE(nFilePath(folder.c_str()).Combine(tooLong.c_str()).IsEmpty());
    EXPECT_FALSE(nFilePath(folder.c_str()).Combine("short.mpg").IsEmpty());

    nFilePath renamed((folder + "\\" + std::string(8, 'n')).c_str());  // 252 characters
    // The title of 252 characters and ".mpeg" make 257. The failure empties the path, so a caller
    // must not go on using it.
    EXPECT_FALSE(renamed.RenameExtension("mpeg"));
    EXPECT_TRUE(renamed.IsEmpty());

    nFilePath typed(std::string(252, 'm').c_str());
    // Here the failure leaves the typed text alone, unlike RenameExtension.
    EXPECT_FALSE(typed.AddDefaultExtension("mpg"));  // 256 would not fit
    EXPECT_EQ(typed.GetLength(), 252);
}

TEST(nFilePath, CreateDirectoryTreeResultCodes)
{
    std::string folder = CaseFolder();
    std::string deep = folder + "\\new\\deep\\";
    // Only 0 means that creation failed. The other codes do not promise a folder: 1 stands for an
    // existing folder or an empty path, 2 for a file of that name, 3 for a text without a
    // backslash. CreateDirectoryPath turns this into a plain yes or no.
    EXPECT_NE(CreateDirectoryTree(deep.c_str()), 0);
    EXPECT_TRUE(IsFolder(folder + "\\new"));
    EXPECT_TRUE(IsFolder(folder + "\\new\\deep"));
    EXPECT_EQ(CreateDirectoryTree(deep.c_str()), 1);  // exists now
    EXPECT_EQ(CreateDirectoryTree(""), 1);

    std::string file = folder + "\\file.txt";
    ASSERT_TRUE(WriteTextFile(file, "x"));
    EXPECT_EQ(CreateDirectoryTree(file.c_str()), 2);
    EXPECT_EQ(CreateDirectoryTree("no-backslash-here"), 3);
    EXPECT_FALSE(IsFolder("no-backslash-here"));
    EXPECT_EQ(CreateDirectoryTree((file + "\\below").c_str()), 0);  // a file is in the way

    EXPECT_TRUE(CreateDirectoryPath((folder + "\\made").c_str()));
    EXPECT_FALSE(CreateDirectoryPath(file.c_str()));  // code 2, but no folder
    EXPECT_TRUE(nFilePath((folder + "\\p\\q").c_str()).CreateDirectory());
    EXPECT_TRUE(IsFolder(folder + "\\p\\q"));
}

TEST(nFilePath, EnsureFolderIsFalseWhenAFileStandsInTheWay)
{
    std::string folder = CaseFolder();
    ASSERT_TRUE(WriteTextFile(folder + "\\blocker", "x"));
    EXPECT_FALSE(nFilePath((folder + "\\blocker\\out.mpg").c_str()).EnsureFolder());
    // Creates the levels above the file name, here a and b, so that the file can be written
    // afterwards.
    EXPECT_TRUE(nFilePath((folder + "\\a\\b\\out.mpg").c_str()).EnsureFolder());
    EXPECT_TRUE(IsFolder(folder + "\\a\\b"));
    EXPECT_TRUE(nFilePath(folder.c_str()).EnsureFolder());  // names a folder itself
    EXPECT_FALSE(nFilePath("plain.mpg").EnsureFolder());    // no folder part
}

TEST(nFilePath, FilesFoldersAndSizes)
{
    std::string folder = CaseFolder();
    std::string file = folder + "\\data.bin";
    ASSERT_TRUE(WriteTextFile(file, std::string(1234, 'z')));
    nFilePath p(file.c_str());
    EXPECT_TRUE(p.Exists());
    EXPECT_TRUE(p.IsFile());
    {
        TraceCapture trace;
        EXPECT_EQ(p.GetSize(), 1234);
        // Exactly one trace line is expected, with the path and the size, so its wording is part
        // of the test.
        EXPECT_EQ(trace.Lines(), std::vector<std::string>{"nFilePath::GetSize " + file + ", 1234"});
    }
    int icon = p.GetIconIndex();
    EXPECT_GE(icon, 0);
    // Asking again must give the same index.
    EXPECT_EQ(p.GetIconIndex(), icon);
    nFilePath dir(folder.c_str());
    EXPECT_TRUE(dir.Exists());
    EXPECT_FALSE(dir.IsFile());
    nFilePath pattern((folder + "\\*.bin").c_str());
    EXPECT_FALSE(pattern.IsFile());  // a pattern is no file name
    // The pattern would match data.bin in a FindFirstFile search; a size of 0 shows that it is not
    // resolved that way.
    EXPECT_EQ(pattern.GetSize(), 0);
    nFilePath missing((folder + "\\missing.bin").c_str());
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetSize(), 0);
    // -1 marks a missing file or an empty path, as 0 is a valid index.
    EXPECT_EQ(missing.GetIconIndex(), -1);
    EXPECT_EQ(nFilePath().GetIconIndex(), -1);
}

TEST(nFilePath, FreeDiskSpaceAsksTheNearestExistingFolder)
{
    std::string folder = CaseFolder();
    // The test counts on the machine: drive Z: has to exist and have free space, and Q: must not
    // exist.
    EXPECT_GT(nFilePath("Z:\\").GetFreeDiskSpace(), 0);
    EXPECT_GT(nFilePath((folder + "\\file.vob").c_str()).GetFreeDiskSpace(), 0);
    // The folder is missing: the first level below the root answers.
    EXPECT_GT(nFilePath((folder + "\\missing\\deeper\\file.vob").c_str()).GetFreeDiskSpace(), 0);
    // A negative result means that no folder on the way could answer, which keeps it apart from a
    // full disk.
    EXPECT_LT(nFilePath("Q:\\nothing\\here\\file.vob").GetFreeDiskSpace(), 0);
}

TEST(nFilePath, ProgramFolderAndSpecialFolders)
{
    std::string module = ModuleFileName();
    std::string folder = module.substr(0, module.rfind('\\'));
    // -1 selects the folder of the running program, without a closing backslash; other numbers are
    // CSIDL values.
    EXPECT_STREQ(nFilePath(-1), folder.c_str());
    EXPECT_STREQ(GetApplicationFolder("", false), folder.c_str());
    // With true the ending replaces ".exe" in the full program name; with false and an empty
    // ending only the folder is left.
    std::string running = module.substr(0, module.rfind('.')) + ".running";
    EXPECT_STREQ(GetApplicationFolder(".running", true), running.c_str());

    char documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, TRUE));
    EXPECT_STREQ(nFilePath(CSIDL_PERSONAL), documents);
    EXPECT_STREQ(nFilePath(0xFE), documents);  // unknown id: the documents folder

    CString stamp = GetTimestampSuffix();
    // One underscore, eight characters, another underscore and six more make 16.
    ASSERT_EQ(stamp.GetLength(), 16);
    EXPECT_EQ(stamp[0], '_');
    EXPECT_EQ(stamp[9], '_');
}

TEST(nFilePath, ExtractFileNameSplitsAtEitherSeparator)
{
    EXPECT_EQ(ExtractFileName("C:/a/b.txt"), "b.txt");
    EXPECT_EQ(ExtractFileName("C:\\a/b\\c.txt"), "c.txt");
    // Without a separator the result is empty, while nFilePath::Name would give the whole text.
    EXPECT_EQ(ExtractFileName("b.txt"), "");
}

TEST(nFilePath, StoredAsThePathChild)
{
    nArchive* ar = CreateArchive();
    ar->SetStoring(1);
    nFilePath stored("C:\\Video & more\\a.mpg");
    ar->SerializeItem("source", &stored);
    ar->SetStoring(0);
    nFilePath back;
    ar->SerializeItem("source", &back);
    EXPECT_STREQ(back, "C:\\Video & more\\a.mpg");
    EXPECT_STREQ(back.Name, "a.mpg");
    // An absent item must not clear the path that was set beforehand.
    nFilePath kept("C:\\kept.avi");
    ar->SerializeItem("absent", &kept);
    EXPECT_STREQ(kept, "C:\\kept.avi");
    ar->Release();
}

TEST(nFilePath, StoredKeyImageHoldsTheText)
{
    class Media : public iDisplayItem {};
    nNotifyMap<nFilePath, const char*, Media, Media&> media;
    // Indexing with an unknown key is enough to add it. Positions follow the order of adding, so
    // "a.mpg" gets 1 and is stored as Key_1.
    media["C:\\b.avi"];
    media["C:\\a.mpg"];
    EXPECT_TRUE(media.Lookup("C:\\a.mpg"));
    EXPECT_FALSE(media.Lookup("c:\\a.mpg"));
    EXPECT_EQ(media.FindPosition("C:\\a.mpg"), 1);

    nArchive* ar = CreateArchive();
    ar->SetStoring(1);
    media.Serialize(ar);
    TiXmlElement* key = ar->GetCurrentElement()->FirstChildElement("NotifyMap")->FirstChildElement("Key_1");
    ASSERT_NE(key, nullptr);
    // The key is stored as raw bytes, 280 of them or 560 hex digits. Size and position of the text
    // are thereby part of the file format, and a changed member layout would change the files.
    EXPECT_STREQ(key->Attribute("Size"), "280");
    std::string hex = key->GetText();
    EXPECT_EQ(hex.size(), 560u);
    // Four bytes are eight hex digits, hence the start at 8; eight characters and the NUL take 18
    // digits.
    EXPECT_EQ(hex.substr(8, 18), "433A5C612E6D706700");  // C:\a.mpg and its NUL at byte 4

    // Damaged image: no terminator within the text bytes.
    ar->SetStoring(0);
    nNotifyMap<nFilePath, const char*, Media, Media&> back;
    back.Serialize(ar);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(*back.GetKeyAt(0), "C:\\b.avi");
    // Name is a pointer, so it cannot come from the stored bytes and has to be worked out again
    // after loading.
    EXPECT_STREQ(back.GetKeyAt(1)->Name, "a.mpg");
    EXPECT_TRUE(back.Lookup("C:\\b.avi"));
    TiXmlText* text = key->FirstChild()->ToText();
    // Every byte becomes 0x44, the letter D, so the text has no end of its own. Loading has to set
    // the NUL in the last of the 256 bytes, which leaves 255 characters.
    text->SetValue(std::string(560, '4').c_str());
    back.Serialize(ar);
    EXPECT_EQ(back.GetKeyAt(1)->GetLength(), 255);  // cut at its own 256 bytes
    ar->Release();
}

TEST(nFileFilter, PatternsFromTheDialogForm)
{
    // Parts between the bars alternate between a description and its patterns, which are split at
    // semicolons. The description gives no pattern, even if it lists some in brackets.
    nFileFilter video("Video|*.avi;*.mpg|");
    EXPECT_EQ(video.GetSize(), 2);
    EXPECT_TRUE(video.Matches("x.avi"));
    EXPECT_TRUE(video.Matches("C:\\in\\y.MPG"));
    EXPECT_FALSE(video.Matches("z.wav"));

    // Patterns that accept everything are left out, so such a filter is empty, and an empty filter
    // matches nothing.
    EXPECT_EQ(nFileFilter("All files|*.*||").GetSize(), 0);
    EXPECT_FALSE(nFileFilter("All files|*.*||").Matches("x.avi"));
    EXPECT_FALSE(nFileFilter("").Matches("x.avi"));
    EXPECT_EQ(nFileFilter("Video|*.avi").GetSize(), 0);  // the last part is not followed by a bar

    nFileFilter main(
        "Video files (*.avi, *.vob, *.mp* *.mov, *wmv, av*.dat)|*.avi;*.mp*;*.vob;*.mov;*.wmv;*.m2v;*.asf;av*.dat|"
        "AVI-files|*.avi|MPEG-files|*.mp*|Quicktime-files|*.mov|(S)VCD-files|av*.dat|All files|*||");
    const char* expected[] = {"*.avi", "*.mp*",   "*.vob", "*.mov", "*.wmv", "*.m2v",
                              "*.asf", "av*.dat", "*.avi", "*.mp*", "*.mov", "av*.dat"};
    // Eight patterns from the first group and one from each of the next four; duplicates stay, and
    // the final "*" is dropped.
    ASSERT_EQ(main.GetSize(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(main[i], expected[i]) << i;
    EXPECT_TRUE(main.Matches("D:\\MPEGAV\\AVSEQ01.DAT"));  // the name, not the whole path
    // The folder starts with "av" but the name does not, so a match against the whole path would
    // go wrong here.
    EXPECT_FALSE(main.Matches("D:\\av\\music.dat"));
}
