// The archive module's burn: through the burn library (device scan, burn
// modes, the burn log, a failed Show) and through VexaBurn.exe (its command
// line, its exit code, a missing program), on the virtual recorder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AppRegistry.h"
#include "BurnSupport.h"
#include "kstArchiveModule.h"

using namespace disctest;
using namespace burntest;

namespace {

// Swallows the message, so a burn that is meant to fail presents nothing during the run; the tests
// read the failure from the log entries instead.
void QuietErrors(const char*) {}

const char kProgramKey[] = "SOFTWARE\\Tervalis\\Morvantix-Pro";

// Switches LogBurn by presence: on writes a DWORD of 1, off deletes the value, so "unset" in these
// tests means that no value is there, not a value of 0. If the key can't be opened, the setting
// stays as it was.
void SetLogBurn(bool on)
{
    HKEY key = nullptr;
    // This call opens the key or creates it, so the tests don't depend on the program having run
    // under this account.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    DWORD one = 1;
    if (on)
        RegSetValueExA(key, REGVAL_LOG_BURN, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    else
        RegDeleteValueA(key, REGVAL_LOG_BURN);
    RegCloseKey(key);
}

// Gives each test a host named after it, a scripted recorder and a module with its defaults. A
// test describes the devices through script, puts images into the host's image folder, burns, then
// compares the names in Disc() and the log entries added since a count taken before the burn.
// Members are built in the order of declaration and destroyed in reverse, so clean outlives the
// others and module goes before host and log.
class ArchiveBurn : public testing::Test {
protected:
    void SetUp() override
    {
        nLogger::SetErrorPresenter(QuietErrors);
        // Registry values outlive the process, so the setting is cleared here as well as in
        // TearDown; an aborted run can't pass its LogBurn on to this test.
        SetLogBurn(false);
        host.m_BurnLibrary = "vexaBurn.dll";
        // DiscFolder is where the tests look for the burned files. ProgramLog receives the
        // arguments the burn program was started with, which the last test reads back.
        script.Text("", "DiscFolder", Disc());
        script.Text("", "ProgramLog", host.m_Temp + "\\args.log");
        module.InitDefaults();
    }
    void TearDown() override { SetLogBurn(false); }

    std::string Disc() const { return host.m_Temp + "\\disc"; }
    // A project's image in the images folder.
    std::string Image(int type, const std::string& name, size_t size = 64 * 2048)
    {
        ::CreateDirectoryA(host.m_Image.c_str(), nullptr);
        std::string path = host.m_Image + "\\" + name;
        scratchBytes(path, size);
        // The string lives in the fixture, so the characters behind m_ImageFile outlast this call.
        // The request is what Burn() starts from; a test that calls BurnWithDll() directly sets
        // m_ImagePath instead.
        image = path;
        module.m_Request.m_ProjectType = type;
        module.m_Request.m_ImageFile = image.c_str();
        return path;
    }
    // Fills a file with a repeatable pattern: each step advances seed modulo 2^32 and keeps its
    // top eight bits. Seed 5 becomes 1022226848, whose top byte is 60. Equal sizes and seeds give
    // equal files, and the target folder must exist because the stream creates none.
    static void scratchBytes(const std::string& path, size_t size, uint32_t seed = 5)
    {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<char>(seed >> 24);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void WriteCue(const std::string& cue, const std::string& bin)
    {
        // The sheet declares sectors of 2352 bytes, so the bin files that go with it are sized in
        // multiples of 2352. The temporary stream closes at the end of the statement, before the
        // burn opens the file.
        std::ofstream(cue, std::ios::binary) << "FILE \"" + bin + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n";
    }
    void ClearDisc()
    {
        // Deletes files only, not subfolders. Tests that burn repeatedly need this because they
        // compare the complete list of names on the disc.
        for (const std::string& name : ScratchFolder::Names(Disc()))
            ::DeleteFileA((Disc() + "\\" + name).c_str());
    }

    CleanKey clean;
    nLogger log;
    BurnHost host{GetTestName()};
    RecorderScript script;
    kstArchiveModule module;
    std::string image;

    static std::string GetTestName()
    {
        // The fixture is constructed while its test is already the current one, so the test info
        // is available even in a member initializer.
        return std::string("burn_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    }
};

}  // namespace

TEST_F(ArchiveBurn, AnEmptyBurnerTakesTheLastWriterOfTheScanAndBurnsOnItAtOnce)
{
    script.Device(0, "READER", {});
    // Too small for the image: a burn on the engine's own choice fails here.
    script.Device(1, "SMALL WRITER", {"WriteCDR"}, 16);
    script.Device(2, "DVD WRITER", {"WriteDVDR", "WriteDVDPLUSR"});
    // The default size is 64 sectors of 2048 bytes, 131072 bytes in all, against the 16 given to
    // SMALL WRITER.
    std::string path = Image(2, "image.iso");
    int first = log.GetCount();
    ASSERT_TRUE(module.Burn());
    EXPECT_EQ(host.m_Burner, "DVD WRITER");
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\image.iso") == ScratchFolder::Read(path));
    EXPECT_TRUE(FileExists(path)) << "DeleteTempImages is clear";

    std::vector<std::string> texts = LogTexts(log, first);
    EXPECT_TRUE(HasText(texts, "Warning! No Burn Device Name"));
    EXPECT_TRUE(HasText(texts, "Calling BurnDLL. Mode=0, File = " + path));
    // The device without flags: its name, then six refusals in their order.
    size_t at = 0;
    while (at < texts.size() && texts[at] != "READER")
        ++at;
    // Stops the test unless all six entries after READER exist. If READER was not logged, at
    // equals the size and this fails too, before the loop below can index past the end.
    ASSERT_LT(at + 6, texts.size());
    const char* flags[] = {"WriteCDR", "WriteCDRW", "WriteDVDR", "WriteDVDRAM", "WriteDVDPLUSR", "WriteDVDPLUSRW"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(texts[at + 1 + i], std::string("Device Cap ") + flags[i] + " NO!");

    // Stored now: the next burn names it and scans nothing.
    ClearDisc();
    host.m_DeleteTempImages = true;
    first = log.GetCount();
    ASSERT_TRUE(module.Burn());
    texts = LogTexts(log, first);
    EXPECT_TRUE(HasText(texts, "Burn Device Name = DVD WRITER"));
    // A scan logs the name of each device it meets, so the absence of READER shows that no scan
    // took place.
    EXPECT_FALSE(HasText(texts, "READER"));
    EXPECT_FALSE(FileExists(path)) << "a successful burn deletes the image";
}

TEST_F(ArchiveBurn, AFailedShowKeepsTheImageAndNoDeviceLeavesTheChoiceToTheEngine)
{
    script.Device(0, "CD ONLY", {"WriteCDR", "WriteCDRW"}, 32);
    host.m_DeleteTempImages = true;
    // A DVD image on a CD-only device.
    std::string path = Image(2, "dvd.iso", 64 * 2048);
    host.m_Burner = "CD ONLY";
    int first = log.GetCount();
    EXPECT_FALSE(module.Burn());
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
    EXPECT_TRUE(HasText(LogTexts(log, first), "BurnDLL: Show returned -1"));

    // No writer at all: warned twice, and the engine finds none either.
    RecorderScript::Clear();
    // Clearing the script also dropped the disc folder set in SetUp, so it has to be given again
    // before the next burn.
    script.Text("", "DiscFolder", Disc());
    script.Device(0, "READER", {});
    host.m_Burner.clear();
    first = log.GetCount();
    EXPECT_FALSE(module.Burn());
    std::vector<std::string> texts = LogTexts(log, first);
    EXPECT_TRUE(HasText(texts, "Warning! Still No Burn Device Name"));
    // A scan without a writer must leave the stored name empty, so that a later burn scans again.
    EXPECT_TRUE(host.m_Burner.empty());
    EXPECT_TRUE(FileExists(path));
}

TEST_F(ArchiveBurn, ModesAndFilesFollowTheProjectTypeAndTheExactEnding)
{
    script.Device(0, "WRITER", {"WriteCDR", "WriteDVDR"});
    host.m_Burner = "WRITER";
    ::CreateDirectoryA(host.m_Image.c_str(), nullptr);
    const std::string folder = host.m_Image + "\\";
    // An SVCD image named .bin burns its cue sheet; any other name (an
    // upper-case .BIN too) burns the cue sheet the VCD writer made of it.
    WriteCue(folder + "svcd.cue", "svcd.bin");
    scratchBytes(folder + "svcd.bin", 2352 * 8);
    WriteCue(folder + "upper.BIN.cue", "upper.BIN.bin");
    scratchBytes(folder + "upper.BIN.bin", 2352 * 4);
    scratchBytes(folder + "dvd.bin", 2048 * 8);
    scratchBytes(folder + "lonely.bin", 2352 * 4);
    // For types 0 and 1 the sheet's name comes from the image's: svcd.bin has the exact ending and
    // becomes svcd.cue, while upper.BIN doesn't match and gets the ending appended, upper.BIN.cue.
    // Type 2 hands over the image itself, even when it is named .bin.
    struct Case {
        int type;
        const char* name;
        int mode;
        const char* file;  // handed to the library; null: refused
        std::vector<std::string> disc;
    } cases[] = {
        {1, "svcd.bin", 2, "svcd.cue", {"svcd.bin", "svcd.cue"}},
        {0, "upper.BIN", 2, "upper.BIN.cue", {"upper.BIN.bin", "upper.BIN.cue"}},
        {2, "dvd.bin", 0, "dvd.bin", {"dvd.bin"}},
        // The cue sheet of lonely.bin does not exist.
        {0, "lonely.bin", 2, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDisc();
        module.m_Request.m_ProjectType = c.type;
        module.m_ImagePath = (folder + c.name).c_str();
        int first = log.GetCount();
        EXPECT_EQ(module.BurnWithDll(), c.file != nullptr);
        std::vector<std::string> texts = LogTexts(log, first);
        if (c.file) {
            EXPECT_TRUE(HasText(texts, "Calling BurnDLL. Mode=" + std::to_string(c.mode) + ", File = " + folder + c.file));
        } else {
            EXPECT_TRUE(HasEntry(texts, "Could not load image file:", folder + "lonely.cue")) << Joined(texts);
        }
        EXPECT_EQ(ScratchFolder::Names(Disc()), c.disc);
    }
}

TEST_F(ArchiveBurn, AMissingImageIsAnErrorNamingItAndNoOtherImageBurns)
{
    script.Device(0, "WRITER", {"WriteCDR", "WriteDVDR"});
    host.m_Burner = "WRITER";
    host.m_DeleteTempImages = true;
    ::CreateDirectoryA(host.m_Image.c_str(), nullptr);
    // The default image of an earlier project lies ready.
    const std::string older = host.m_Image + "\\image.bin";
    scratchBytes(older, 2048 * 4);
    const std::string gone = host.m_Image + "\\gone.iso", half = host.m_Image + "\\half.bin";
    WriteCue(host.m_Image + "\\half.cue", "half.bin");
    // In the second case the cue sheet exists but its bin doesn't, and the error has to name the
    // bin.
    struct Case {
        int type;
        std::string image, missing;
    } cases[] = {{2, gone, gone}, {1, half, half}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        module.m_Request.m_ProjectType = c.type;
        module.m_Request.m_ImageFile = c.image.c_str();
        int first = log.GetCount();
        EXPECT_FALSE(module.Burn());
        std::vector<std::string> texts = LogTexts(log, first);
        EXPECT_TRUE(HasEntry(texts, "Could not load image file:", c.missing)) << Joined(texts);
        EXPECT_FALSE(HasPart(texts, "Calling BurnDLL"));
        EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
        EXPECT_TRUE(FileExists(older)) << "nothing else is burned or deleted";
        // A refused burn must not switch the request to another project type on its way to an
        // error.
        EXPECT_EQ(module.m_Request.m_ProjectType, c.type);
    }
}

TEST_F(ArchiveBurn, LogBurnWritesBurnLogAndUnsetNeverBindsSetLog)
{
    script.Device(0, "WRITER", {"WriteDVDR"});
    host.m_Burner = "WRITER";
    std::string path = Image(2, "logged.iso");
    const std::string burnLog = host.m_Log + "\\Burn.log";
    struct Case {
        bool logBurn;
        const char* library;
        bool burns;
        bool logWritten;
    } cases[] = {
        // (The library keeps the log it was given: the case that sets it
        // comes last.)
        {false, "vexaBurn.dll", true, false},
        // A library without SetLog burns while LogBurn is unset, and is
        // refused when it is set.
        {false, "burn_nosetlog.dll", true, false},
        {true, "burn_nosetlog.dll", false, false},
        {true, "vexaBurn.dll", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + (c.logBurn ? " LogBurn" : ""));
        ClearDisc();
        // Removes the log of the case before, so that a Burn.log found below was written by this
        // burn.
        RemoveTree(host.m_Log);
        SetLogBurn(c.logBurn);
        host.m_BurnLibrary = c.library;
        int first = log.GetCount();
        EXPECT_EQ(module.Burn(), c.burns);
        EXPECT_EQ(FileExists(burnLog), c.logWritten);
        if (c.logBurn && !c.burns) {
            EXPECT_TRUE(HasEntry(LogTexts(log, first), "Could not load image file:", ""));
        }
    }
    EXPECT_TRUE(FileExists(path));
}

TEST_F(ArchiveBurn, TheBurnProgramGetsTheCueSheetAndOnlyACleanExitCounts)
{
    script.Device(0, "WRITER", {"WriteCDR"});
    // Engine 1 burns through the separate program instead of the library.
    host.m_Engine = 1;
    host.m_DeleteTempImages = true;
    ::CreateDirectoryA(host.m_Image.c_str(), nullptr);
    const std::string cue = host.m_Image + "\\image.cue", bin = host.m_Image + "\\image.bin";
    WriteCue(cue, "image.bin");
    scratchBytes(bin, 2352 * 16);
    module.m_Request.m_ProjectType = 1;
    module.m_Request.m_ImageFile = bin.c_str();
    const std::string args = host.m_Temp + "\\args.log";

    // Exit code 3: the medium is smaller than the image.
    script.Number("Devices\\0", "MediumSectors", 1);
    int first = log.GetCount();
    EXPECT_FALSE(module.Burn());
    EXPECT_TRUE(FileExists(bin));
    EXPECT_TRUE(HasPart(LogTexts(log, first), "Return Value 3 "));
    EXPECT_TRUE(HasText(LogTexts(log, first), "Warning! No Burn Device Name"));

    // No program beside the exe: false, the image stays.
    const std::string program = ExeFolder() + "\\VexaBurn.exe", away = program + ".away";
    // The program is shared by the whole test run, so it is moved back right after the burn,
    // before the checks.
    ASSERT_TRUE(::MoveFileA(program.c_str(), away.c_str()));
    first = log.GetCount();
    EXPECT_FALSE(module.Burn());
    ::MoveFileA(away.c_str(), program.c_str());
    EXPECT_TRUE(FileExists(bin));
    EXPECT_TRUE(HasPart(LogTexts(log, first), "Could not load Module (VexaBurn.exe & " + cue));

    // A clean run: the program's own folder, "...\image.cue" and "burn".
    script.Number("Devices\\0", "MediumSectors", 359846);
    ::DeleteFileA(args.c_str());
    host.m_NeroBurner = "WRITER";
    ASSERT_TRUE(module.Burn());
    std::string logged = ScratchFolder::Read(args);
    // First the command line as a whole, with its quotes; the two checks below it look at the
    // arguments as the program received them, where the quotes are gone.
    EXPECT_NE(logged.find("VexaBurn.exe\" \"" + cue + "\" \"burn\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("argument 1: " + cue + "\r\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("argument 2: burn\r\n"), std::string::npos) << logged;
    EXPECT_EQ(ScratchFolder::Names(Disc()), (std::vector<std::string>{"image.bin", "image.cue"}));
    EXPECT_FALSE(FileExists(bin)) << "a clean burn deletes the image";
}
