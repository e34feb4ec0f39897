// The stand-in burn library as its callers see it: exports bound by name,
// the device list read word by word at the offsets the program reads, and
// what the registry key scripts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <vexaburn.h>

#include "PrivateHive.h"
#include "RecorderScript.h"

namespace {

// Loads the burn library into the test process and calls its exports through pointers from
// GetProcAddress. A test first writes registry values, then calls an export and checks that the
// device list, version texts or burn result follow from them. The fixture binds three exports for
// all tests; the burn test binds the two it needs on its own. The private hive stands in for
// HKEY_CURRENT_USER from before the library is loaded until after it is freed.
const char kDevicesKey[] = "SOFTWARE\\Tervalis\\vexaBurn\\Devices";

void SetText(const std::string& path, const char* name, const std::string& text)
{
    HKEY key;
    // Creates missing parent keys too, so a device's key can be written into an empty hive. A
    // failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating zero, as REG_SZ data should.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}

void SetNumber(const std::string& path, const char* name, DWORD number)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

DWORD ReadNumber(const char* name)
{
    // Keeps this odd start value when the registry value is missing, so a missing one cannot pass
    // for 0 or 1.
    DWORD number = 0xDEADBEEF, size = sizeof number;
    RegGetValueA(HKEY_CURRENT_USER, "SOFTWARE\\Tervalis\\vexaBurn", name, RRF_RT_REG_DWORD, nullptr, &number, &size);
    return number;
}

// Reads at a raw byte offset instead of through the header's structures, so the test notices if a
// field moves.
int32_t WordAt(const void* base, int offset)
{
    int32_t word;
    std::memcpy(&word, static_cast<const char*>(base) + offset, sizeof word);
    return word;
}

class BurnLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that nothing is written to the user's own keys if the hive could not be
        // set up.
        ASSERT_TRUE(hive.Ok());
        module = LoadLibraryA(BURN_ENGINE_DLL_NAME);
        ASSERT_NE(module, nullptr);
        setUseInternal = reinterpret_cast<BurnSetUseInternalFn>(GetProcAddress(module, BURN_EXPORT_SET_USE_INTERNAL));
        getInformations =
            reinterpret_cast<BurnGetInformationsFn>(GetProcAddress(module, BURN_EXPORT_GET_INFORMATIONS));
        getVersion = reinterpret_cast<BurnGetVersionFn>(GetProcAddress(module, BURN_EXPORT_GET_VERSION));
        ASSERT_TRUE(setUseInternal && getInformations && getVersion);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before or at loading the library.
        if (module)
            FreeLibrary(module);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it covers the
    // library's whole time in the process.
    PrivateHive hive{HKEY_CURRENT_USER};
    HMODULE module = nullptr;
    BurnSetUseInternalFn setUseInternal = nullptr;
    BurnGetInformationsFn getInformations = nullptr;
    BurnGetVersionFn getVersion = nullptr;
};

}  // namespace

TEST_F(BurnLibrary, ListsTheScriptedDevicesAtTheProgramsOffsets)
{
    const std::string devices = kDevicesKey;
    SetText(devices + "\\0", "Name", "WRITER A");
    SetNumber(devices + "\\0", "WriteCDR", 1);
    SetNumber(devices + "\\0", "WriteDVDPLUSRW", 1);
    SetText(devices + "\\1", "Name", "READER B");
    SetText(devices + "\\2", "Name", "WRITER C");
    SetNumber(devices + "\\2", "WriteDVDRAM", 1);
    SetText(devices + "\\4", "Name", "after a gap: not listed");

    BurnDeviceList* list = nullptr;
    getInformations(&list);
    ASSERT_NE(list, nullptr);
    // Word 0 is the array's address and word 4 the count. Devices are numbered from 0 without
    // gaps: 0, 1 and 2 exist, 3 does not, so device 4 is never reached and the count is 3.
    ASSERT_EQ(WordAt(list, 4), 3);
    // Turning words into pointers relies on addresses being 32 bits wide, here and for the names
    // below.
    BurnDevice** array = reinterpret_cast<BurnDevice**>(WordAt(list, 0));
    const char* names[] = {"WRITER A", "READER B", "WRITER C"};
    // Flags at +8 ... +28 in the order WriteCDR, WriteCDRW, WriteDVDR,
    // WriteDVDRAM, WriteDVDPLUSR, WriteDVDPLUSRW.
    const int flags[3][6] = {{1, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}};
    for (int d = 0; d < 3; ++d) {
        EXPECT_STREQ(reinterpret_cast<const char*>(WordAt(array[d], 0)), names[d]);
        // Flag 5 is read at 8 + 4 * 5 = 28. Only zero or non-zero counts, so the library may use
        // another value than 1 for true.
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(WordAt(array[d], 8 + 4 * f) != 0, flags[d][f] != 0) << names[d] << " " << f;
    }

    // The program keeps the list it was handed: a later call hands out a new
    // one and leaves the first intact.
    SetText(devices + "\\0", "Name", "RENAMED");
    BurnDeviceList* second = nullptr;
    getInformations(&second);
    EXPECT_STREQ(second->devices[0]->name, "RENAMED");
    EXPECT_STREQ(list->devices[0]->name, "WRITER A");
}

TEST_F(BurnLibrary, WithoutItsKeyOffersNoDeviceAndDefaultVersions)
{
    BurnDeviceList* list = nullptr;
    EXPECT_EQ(getInformations(&list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);

    // One byte more than the longest text, for the terminating zero.
    char engine[BURN_VERSION_TEXT_MAX + 1] = {}, library[BURN_VERSION_TEXT_MAX + 1] = {};
    getVersion(engine, library);
    EXPECT_STRNE(engine, "");
    EXPECT_STRNE(library, "");
}

TEST_F(BurnLibrary, VersionTextsComeFromTheKeyAndFitTheirBuffers)
{
    SetText("SOFTWARE\\Tervalis\\vexaBurn", "EngineVersion", "Engine 3.1.4");
    // Longer than the buffer, to show that the text is cut and not written past its end.
    SetText("SOFTWARE\\Tervalis\\vexaBurn", "LibraryVersion", std::string(300, 'L'));
    // Guard bytes behind each 196-character buffer.
    char engine[BURN_VERSION_TEXT_MAX + 1 + 8], library[BURN_VERSION_TEXT_MAX + 1 + 8];
    std::memset(engine, '#', sizeof engine);
    std::memset(library, '#', sizeof library);
    getVersion(engine, library);
    EXPECT_STREQ(engine, "Engine 3.1.4");
    EXPECT_EQ(std::string(library), std::string(BURN_VERSION_TEXT_MAX, 'L'));
    // The text fills indexes 0 to BURN_VERSION_TEXT_MAX - 1 and its zero the next, so this is the
    // first guard byte and must still hold its filler.
    EXPECT_EQ(library[BURN_VERSION_TEXT_MAX + 1], '#');
}

TEST_F(BurnLibrary, SetUseInternalRecordsItsArgument)
{
    setUseInternal(1);
    EXPECT_EQ(ReadNumber("UseInternal"), 1u);
    // The second call must overwrite the 1 from the first; a value written only once would fail
    // here.
    setUseInternal(0);
    EXPECT_EQ(ReadNumber("UseInternal"), 0u);
}

// Show burns an ISO image (mode 0) and a cue sheet with its bin (mode 2) on
// the recorder, on the record's device or the first that writes, and a
// refused burn answers non-zero, calls the log callback and leaves no disc.
namespace {
// A global because the callback takes no arguments through which a counter could be passed; each
// case sets it back to 0.
int g_showLogCalls = 0;
int __cdecl CountShowLog()
{
    ++g_showLogCalls;
    return 0;
}
}  // namespace

TEST_F(BurnLibrary, ShowBurnsImagesAndCueSheetsOnTheRecorder)
{
    ScratchFolder scratch;
    RecorderScript script;
    // Room for 16 sectors, while the image below has 64 of 2048 bytes.
    script.Device(0, "CD ONLY", {"WriteCDR"}, 16);
    script.Device(1, "DVD WRITER", {"WriteDVDR"});
    std::string disc = scratch.Path("disc");
    script.Text("", "DiscFolder", disc);
    std::string iso = scratch.File("movie.iso", 64 * 2048);
    std::string cue = scratch.Write("svcd.cue", "FILE \"svcd.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n");
    std::string bin = scratch.File("svcd.bin", 2352 * 4, 7);
    // Its bin file is never created, so this sheet has to be refused.
    std::string lonely = scratch.Write("lonely.cue", "FILE \"lonely.bin\" BINARY\r\n");
    auto initOptions = reinterpret_cast<BurnInitOptionsFn>(GetProcAddress(module, BURN_EXPORT_INIT_OPTIONS));
    auto show = reinterpret_cast<BurnShowFn>(GetProcAddress(module, BURN_EXPORT_SHOW));
    ASSERT_TRUE(initOptions && show);

    struct Case {
        int mode;
        const char* device;
        std::string path;
        bool burns;
        std::vector<std::string> disc;
    } cases[] = {
        {BURN_MODE_ISO_IMAGE, "DVD WRITER", iso, true, {"movie.iso"}},
        {BURN_MODE_CUE_SHEET, nullptr, cue, true, {"svcd.bin", "svcd.cue"}},
        // 64 sectors on a medium of 16: too large for the CD writer.
        {BURN_MODE_ISO_IMAGE, "CD ONLY", iso, false, {}},
        {BURN_MODE_CUE_SHEET, "DVD WRITER", lonely, false, {}},
        {BURN_MODE_ISO_IMAGE, "NO SUCH", iso, false, {}},
        {BURN_MODE_ISO_IMAGE, nullptr, scratch.Path("missing.iso"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
        // Empties the disc folder, so a file from an earlier case can neither pass for a burn nor
        // spoil the comparison of names.
        for (const std::string& name : ScratchFolder::Names(disc))
            DeleteFileA((disc + "\\" + name).c_str());
        g_showLogCalls = 0;
        BurnOptions* options = nullptr;
        ASSERT_EQ(initOptions(&options), 0);
        options->mode = c.mode;
        // Only pointers are stored, so the case's strings must live until show returns; they do,
        // as cases outlasts the loop.
        options->path = c.path.c_str();
        options->device = c.device;
        options->log = CountShowLog;
        int result = show(options);
        // Zero means burned; which non-zero value a refusal gives is not checked.
        EXPECT_EQ(result == 0, c.burns) << result;
        EXPECT_EQ(g_showLogCalls > 0, !c.burns);
        EXPECT_EQ(ScratchFolder::Names(disc), c.disc);
        // The cue case lists svcd.bin first, so its content is compared with the bin; the other
        // burning case compares with the image.
        if (c.burns)
            EXPECT_TRUE(ScratchFolder::Read(disc + "\\" + c.disc.front()) ==
                        ScratchFolder::Read(c.mode == BURN_MODE_CUE_SHEET ? bin : iso));
    }
}
