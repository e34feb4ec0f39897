// Path parts, the file wrappers with 64-bit positions and sizes, the
// language table, error texts and traced events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "FileHelpers.h"
#include "FoundationTestFiles.h"
#include "LanguageTable.h"
#include "nEvent.h"

TEST(PathParts, FolderAndFileName)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"}, {"b.txt", "", "b.txt"},         {"C:/a/", "C:/a", ""},
        {"C:\\a\\", "C:\\a", ""},           {"C:\\a/b\\c", "C:\\a/b", "c"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a path without a folder passes only if an empty string is
        // really written.
        char folder[MAX_PATH] = "junk";
        // The returned length leaves out the closing null. The cut is at the last separator of
        // either kind: "C:\a/b\c" gives "C:\a/b", length 6.
        EXPECT_EQ(GetFolderPart(c.path, folder), static_cast<int>(std::strlen(c.folder))) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(GetFileNamePart(c.path), c.name) << c.path;
    }
}

TEST(PathParts, NamesFromOutsideStayOneEntryOfTheirFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    // Each forbidden character becomes one underscore, so the length stays the same; only device
    // names grow, by an underscore in front. "CON:" becomes "CON_", which is no device name any
    // more and gets no prefix.
    const Case cases[] = {
        // Safe names come back as they are, spaces, dots and accents too.
        {"clip", "clip"},
        {"My Movie (2004) - Part 1.avi", "My Movie (2004) - Part 1.avi"},
        {"a..b", "a..b"},
        {".hidden", ".hidden"},
        {"name.", "name."},
        {"Gr\xfc\xdf" "e caf\xe9", "Gr\xfc\xdf" "e caf\xe9"},
        {"DVD_in_D", "DVD_in_D"},
        {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"},
        {"LPT0.txt", "LPT0.txt"},
        {"xCON", "xCON"},
        {"", ""},
        // Separators, drive letters and climbing out.
        {"..\\..\\Windows\\win.ini", ".._.._Windows_win.ini"},
        {"../../etc", ".._.._etc"},
        {"C:\\temp\\x", "C__temp_x"},
        {"D:movie", "D_movie"},
        {"\\\\server\\share", "__server_share"},
        {"..", "__"},
        {".", "_"},
        {"...", "___"},
        {" . ", "___"},
        {"  ", "__"},
        // The other characters names cannot hold.
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"tab\there\r\n", "tab_here__"},
        {"\x01\x1f", "__"},
        // Device names, any case, with an extension and trailing spaces.
        {"CON", "_CON"},
        {"nul", "_nul"},
        {"Prn.mpg", "_Prn.mpg"},
        {"aux.tar.gz", "_aux.tar.gz"},
        {"com1", "_com1"},
        {"COM9.avi", "_COM9.avi"},
        {"lpt5", "_lpt5"},
        {"NUL .txt", "_NUL .txt"},
        {"con ", "_con "},
        {"CONOUT$", "_CONOUT$"},
        {"c:on", "c_on"},
        {"CON:", "CON_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
    // Null counts as an empty name.
    EXPECT_EQ(SafeFileName(nullptr), "");
}

TEST(PathParts, ModuleFolderIsTheProgramsFolder)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    char folder[MAX_PATH] = {};
    // Success is 0 here, not the length that GetFolderPart returns.
    EXPECT_EQ(GetModuleFolder(nullptr, folder, MAX_PATH), 0);
    EXPECT_EQ(std::string(folder) + "\\" + GetFileNamePart(program), program);
    // A buffer too small for the folder gets no cut folder.
    char tiny[4] = "xyz";
    GetModuleFolder(nullptr, tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "");
}

TEST(LargeFiles, SizeAndPositionPastTwoAndFourGiB)
{
    std::string file = CaseFolder() + "\\sparse.bin";
    HANDLE h = FileCreate(file.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(FileWrite(h, "abcd", 4, &written));
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(Seek64(h), 4);
    // Past 2 GiB the whole position is reported, not its low 32 bits.
    LARGE_INTEGER target;
    // 3 GiB is 3221225472, above the largest signed 32-bit value, 2147483647, so a position kept
    // in an int would come out negative.
    target.QuadPart = 3LL << 30;
    ASSERT_TRUE(SetFilePointerEx(h, target, nullptr, FILE_BEGIN));
    EXPECT_EQ(Seek64(h), 3LL << 30);
    ASSERT_TRUE(FileWrite(h, "e", 1, &written));
    EXPECT_EQ(Seek64(h), (3LL << 30) + 1);
    // A sparse 5 GiB file.
    target.QuadPart = 5LL << 30;
    // Moving the pointer past the end does not change the file; SetEndOfFile then makes that
    // position the new size.
    ASSERT_TRUE(SetFilePointerEx(h, target, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    LONGLONG byHandle = 0;
    // The size comes back both as the result and through the pointer. Cut to 32 bits, it would be
    // 5368709120 - 4294967296 = 1073741824.
    EXPECT_EQ(GetFileSizeByHandle(h, &byHandle), 5368709120LL);
    EXPECT_EQ(byHandle, 5368709120LL);
    EXPECT_TRUE(FileClose(h));

    LONGLONG size = 0;
    EXPECT_EQ(GetFileSize64(file.c_str(), &size), 5368709120LL);
    EXPECT_EQ(size, 5368709120LL);
    // Cleared, so the next check cannot pass on the value left by GetFileSize64.
    size = 0;
    EXPECT_EQ(GetFileSizeByStream(file.c_str(), &size), 5368709120LL);
    EXPECT_EQ(size, 5368709120LL);
    DeleteFileA(file.c_str());
}

TEST(LargeFiles, MissingFilesAndBadHandles)
{
    std::string missing = CaseFolder() + "\\missing.vob";
    // A marker value: the failing calls by path must return -1 and leave it alone.
    LONGLONG size = 77;
    EXPECT_EQ(GetFileSize64(missing.c_str(), &size), -1);
    EXPECT_EQ(GetFileSizeByStream(missing.c_str(), &size), -1);
    EXPECT_EQ(size, 77);
    // The two kinds of bad handle give different codes, and the one for null is positive, so a
    // test for negative results does not catch it.
    EXPECT_EQ(GetFileSizeByHandle(nullptr, &size), 1);
    EXPECT_EQ(GetFileSizeByHandle(INVALID_HANDLE_VALUE, &size), -2);
    EXPECT_EQ(Seek64(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(FileCreate((ReadOnlyFolder() + "\\x.bin").c_str()), INVALID_HANDLE_VALUE);
}

TEST(LargeFiles, CanReadUnlessHeldExclusively)
{
    std::string file = CaseFolder() + "\\held.txt";
    ASSERT_TRUE(WriteTextFile(file, "x"));
    EXPECT_TRUE(FileCanRead(file.c_str()));
    EXPECT_FALSE(FileCanRead((file + ".none").c_str()));
    // Share mode 0 refuses every other open until this handle is closed, which is why the file can
    // be read again at the end.
    HANDLE exclusive = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FileCanRead(file.c_str()));
    CloseHandle(exclusive);
    EXPECT_TRUE(FileCanRead(file.c_str()));
}

TEST(SystemErrorText, KnownCodesHaveTrimmedTexts)
{
    CString text;
    ASSERT_TRUE(GetSystemErrorText(ERROR_FILE_NOT_FOUND, text));
    EXPECT_FALSE(text.IsEmpty());
    char last = text[text.GetLength() - 1];
    EXPECT_TRUE(last != ' ' && last != '\n' && last != '\r') << static_cast<const char*>(text);
    // For a code without a message the text must be emptied, not left with the message from the
    // call above.
    EXPECT_FALSE(GetSystemErrorText(0x2FEDCBA9, text));
    EXPECT_TRUE(text.IsEmpty());
}

namespace {

// Changes ASCII letters only and ignores the locale, so the byte \xfc in "Volap\xfck" stays as it
// is.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

TEST(LanguageTable, RowsFollowTheIsoList)
{
    const LanguageRow* rows = GetLanguageTable();
    int count = GetLanguageTableSize();
    ASSERT_GT(count, 480);
    // The table ends with a row of empty strings that is included in the count, so the last real
    // row is at count - 2.
    const LanguageRow& lastRow = rows[count - 1];
    EXPECT_STREQ(lastRow.name, "");
    EXPECT_STREQ(lastRow.code3, "");
    EXPECT_STREQ(lastRow.code2, "");
    // Gives the first row with exactly this name, or -1.
    auto find = [&](const char* name) -> int {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(rows[i].name, name) == 0)
                return i;
        return -1;
    };
    struct Sample {
        const char* name;
        const char* code3;
        const char* code2;
    };
    // A language with two names has a row for each order, both with the same codes. Without a
    // two-letter code the field is empty, not null.
    const Sample samples[] = {
        {"Abkhazian", "abk", "ab"},
        {"Achinese", "ace", ""},
        {"Albanian", "alb", "sq"},
        {"Dutch; Flemish", "dut", "nl"},
        {"Flemish; Dutch", "dut", "nl"},
        {"English", "eng", "en"},
        {"French", "fre", "fr"},
        {"Greek, Modern (1453-)", "gre", "el"},
        {"Spanish; Castilian", "spa", "es"},
        {"Zulu", "zul", "zu"},
        {"Deutsch", "ger", "de"},
        {"Volap\xfck", "vol", "vo"},
    };
    for (const Sample& s : samples) {
        int i = find(s.name);
        ASSERT_GE(i, 0) << s.name;
        EXPECT_STREQ(rows[i].code3, s.code3) << s.name;
        EXPECT_STREQ(rows[i].code2, s.code2) << s.name;
    }
    // This language is listed as "Deutsch", with the codes "ger" and "de".
    EXPECT_EQ(find("German"), -1);
    // The terminology code follows in a nameless row.
    int albanian = find("Albanian");
    // The samples above have already asserted that Albanian is found, so the index is not -1.
    EXPECT_STREQ(rows[albanian + 1].name, "");
    EXPECT_STREQ(rows[albanian + 1].code3, "sqi");
    EXPECT_STREQ(rows[albanian + 1].code2, "sq");
    // Alphabetical by name (the nameless rows aside).
    const char* previous = "";
    for (int i = 0; i < count - 1; ++i) {
        if (!rows[i].name[0])
            continue;
        // "Deutsch" is passed over without becoming previous, so the rows around it are compared
        // with each other.
        if (std::strcmp(rows[i].name, "Deutsch") != 0) {
            EXPECT_LE(Lower(previous), Lower(rows[i].name)) << previous << " / " << rows[i].name;
            previous = rows[i].name;
        }
    }
}

TEST(LanguageTable, NamesByTwoLetterCode)
{
    struct Case {
        const char* code;
        const char* name;
    };
    // The case of a code is ignored, and "eng" works as well as "en". A name is cut at its first
    // semicolon: "nl" finds "Dutch; Flemish" and gives "Dutch", while the comma in the Greek name
    // stays.
    const Case cases[] = {
        {"en", "English"}, {"EN", "English"}, {"eng", "English"}, {"nl", "Dutch"},
        {"es", "Spanish"}, {"de", "Deutsch"}, {"sq", "Albanian"}, {"el", "Greek, Modern (1453-)"},
        {"xx", ""},        {"", ""},
    };
    for (const Case& c : cases) {
        // Starts as junk to show that an unknown or empty code clears the name.
        CString name = "junk";
        GetLanguageName(name, c.code);
        EXPECT_STREQ(name, c.name) << c.code;
    }
    CString name = "junk";
    GetLanguageName(name, nullptr);
    EXPECT_STREQ(name, "");
}

TEST(Events, ManualStaysSetAutomaticReleasesOne)
{
    nEvent manual(true);
    // A timeout of 0 only asks for the state. Two successful waits in a row below show that
    // waiting does not reset a manual event.
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_TRUE(manual.Set());
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Reset());
    EXPECT_FALSE(manual.Wait(10));

    nEvent automatic(false);
    automatic.Set();
    EXPECT_TRUE(automatic.Wait(0));
    // The wait before this one used up the signal.
    EXPECT_FALSE(automatic.Wait(0));
}

namespace {

DWORD WINAPI SetLater(void* event)
{
    // Gives the test time to start waiting. The result does not depend on it, as an event set
    // early stays set until a wait takes it.
    Sleep(20);
    static_cast<nEvent*>(event)->Set();
    return 0;
}

}  // namespace

TEST(Events, SignalledFromAnotherThread)
{
    nEvent ready(false);
    HANDLE thread = CreateThread(nullptr, 0, SetLater, &ready, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(ready.Wait(5000));
    // The thread uses an event on this function's stack, so it must have ended before the function
    // returns.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(Events, UseIsTraced)
{
    TraceCapture trace({{"LOCKING", 3}});
    unsigned int handle;
    {
        // The inner scope ends the event's life before the trace is read, so that the "Destroyed"
        // line is in it.
        nEvent event(true);
        handle = static_cast<unsigned int>(reinterpret_cast<UINT_PTR>(event.GetHandle()));
        event.Set();
        event.Wait(0);
        event.Reset();
    }
    // The trace shows the handle as an unsigned decimal with an "l" behind it, so handle 84 reads
    // "84l".
    std::string h = std::to_string(handle) + "l";
    std::vector<std::string> expected = {"nEvent Created " + h, "nEvent Set " + h, "nEvent Wait " + h,
                                         "nEvent Reset " + h, "nEvent Destroyed " + h};
    EXPECT_EQ(trace.Lines(), expected);
}

TEST(Events, OnlyLockingLevelTwoShowsLifeNotUse)
{
    TraceCapture trace({{"LOCKING", 2}});
    {
        // The temporary is destroyed at the end of this statement. At level 2 its Set leaves no
        // line, so two remain.
        nEvent(false).Set();
    }
    std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix;
    // the handle that follows is not known here.
    EXPECT_EQ(lines[0].rfind("nEvent Created ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("nEvent Destroyed ", 0), 0u);
}
