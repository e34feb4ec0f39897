/*
 * Drives a kstCompressProfile through OnCmdMsg, which both runs commands and refreshes controls,
 * and checks the fields, control states, messages and files that result. Command sends an id with
 * a code, while Update and UpdateOf send the update code together with a RecordingCmdUI that notes
 * what the profile did to the control. Each test creates a ScriptedHost before its profile; the
 * host supplies focus, edit texts and slider positions and collects messages, so its values must
 * be set before the command that reads them. Tests that change the selection directly call
 * UpdateCurrentPreprocessing before they go on.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "DebugTrace.h"
#include "ModalScript.h"
#include "ProfileTestSupport.h"
#include "kstCompressProfile.h"

namespace {

// The code MFC passes to OnCmdMsg when it asks for the state of a control instead of running its
// command.
const int kUpdate = -1;

// The id is taken from the ui object itself, so the message and the object that receives the
// answer cannot disagree. The object travels in the third argument, which is null for a command.
bool Update(kstCompressProfile& profile, RecordingCmdUI& ui)
{
    return profile.OnCmdMsg(ui.m_nID, kUpdate, &ui, nullptr) != FALSE;
}

// Uses a new object for each request, so the returned state comes from this one update. Pass
// handled to learn what OnCmdMsg returned; without it that result is dropped.
RecordingCmdUI UpdateOf(kstCompressProfile& profile, UINT id, bool* handled = nullptr)
{
    RecordingCmdUI ui(id);
    bool result = Update(profile, ui);
    if (handled)
        *handled = result;
    return ui;
}

// For some ids the code carries data, such as the position 75 for slider 1510. A false result does
// not tell whether the id is known: the tests get false for the profile's own commands and for the
// unknown 4711 alike.
bool Command(kstCompressProfile& profile, UINT id, int code = 0)
{
    return profile.OnCmdMsg(id, code, nullptr, nullptr) != FALSE;
}

// GetTempPathA returns the folder with a trailing backslash, so the name can be appended directly.
std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

// Returns an empty string when the file cannot be opened, so a missing trace fails the searches
// that expect text.
std::string ReadFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

TEST(ProfileCommands, CommandsAreTracedAndUpdatesAreNot)
{
    // A module name used only here, so the registry key written below does not touch the trace
    // settings of another program.
    const std::string module = "mvxconvertprofiletrace.exe";
    const std::string log = TempPath("convert_profile_trace.log");
    DeleteFileA(log.c_str());
    const std::string keyName = "SOFTWARE\\DebugVexa\\" + module;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    DWORD level = 4;
    RegSetValueExA(key, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof(level));
    // The size counts the terminating zero, which belongs to the data of a REG_SZ value.
    RegSetValueExA(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(log.c_str()),
                   static_cast<DWORD>(log.size() + 1));
    RegCloseKey(key);
    DbgSetModuleName(module.c_str());
    DbgInitialise(nullptr);
    // The settings only have to exist while DbgInitialise runs; removing the key at once keeps it
    // from staying behind if a later check fails.
    RegDeleteKeyA(HKEY_CURRENT_USER, keyName.c_str());
    {
        ScriptedHost host;
        kstCompressProfile profile;
        Command(profile, 1902);
        Command(profile, 1510, 75);
        Command(profile, 4711, 3);
        UpdateOf(profile, 1900);
    }
    // Tracing is ended before the log is read, and the module name is put back to null for the
    // tests that follow.
    DbgTerminate();
    DbgSetModuleName(nullptr);
    const std::string trace = ReadFile(log);
    EXPECT_NE(trace.find("kstCompressProfile::OnCmdMsg(1902, 0)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ACTION 1902"), std::string::npos);
    EXPECT_NE(trace.find("kstCompressProfile::OnCmdMsg(1510, 75)"), std::string::npos);
    EXPECT_NE(trace.find("ACTION 1510"), std::string::npos);
    // An unknown id still leaves the line for the call itself; only the ACTION line is missing.
    EXPECT_NE(trace.find("kstCompressProfile::OnCmdMsg(4711, 3)"), std::string::npos);
    EXPECT_EQ(trace.find("ACTION 4711"), std::string::npos);    // not one of the profile's
    EXPECT_EQ(trace.find("OnCmdMsg(1900"), std::string::npos);  // update requests are not traced
    DeleteFileA(log.c_str());
}

TEST(ProfileCommands, FormatButtonsSelectReapplyAndCheck)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // One hour, counted at 10000000 units per second.
    profile.TotalMediaTime = 3600LL * 10000000;
    profile.MPEGProfiles[0]->m_Preprocessing.m_GeneralSettings.m_MediaSize.Set(21, 1);
    // A deliberately wrong number of volumes: an hour fits on one, so it becomes 1 only if the
    // command recalculates it.
    profile.MPEGProfiles[0]->cdnum = 9;
    EXPECT_FALSE(Command(profile, 1902));
    EXPECT_EQ(profile.GetVideoFormat(), 83);
    // Bound after the command, because selecting a format may point m_pCurrentPreprocessing at
    // another entry. The medium mode 21 is carried over to the new entry, but its sector kind is
    // not.
    const CMediaSize& medium = profile.m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize;
    EXPECT_EQ(medium.mode, 21);
    EXPECT_EQ(medium.sectorKind, 0);  // DVD sectors
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_GeneralSettings.m_OutputFormat, 83);
    EXPECT_EQ(profile.MPEGProfiles[0]->cdnum, 1);  // recalculated
    bool handled = false;
    RecordingCmdUI dvd = UpdateOf(profile, 1902, &handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(dvd.enabled);
    EXPECT_EQ(dvd.checked, 1);
    EXPECT_EQ(UpdateOf(profile, 1900).checked, 0);

    // Switching to another list's format takes that entry's settings.
    Command(profile, 1903);
    EXPECT_EQ(profile.m_pCurrentPreprocessing, &profile.AVIProfiles[0]->m_Preprocessing);
    EXPECT_EQ(UpdateOf(profile, 1903).checked, 1);
}

TEST(ProfileCommands, RadioButtonsAndSwitches)
{
    ScriptedHost host;
    struct Case {
        UINT id;
        // The format decides whether the control is enabled: 1306 is tried with 82 and 1307 with
        // 83, where they are available, while 1305 and 1308 are tried with formats that grey them.
        int format;  // format while the command runs
        bool enabled, handled;
    } cases[] = {
        {1904, 50, true, true}, {1905, 50, true, true}, {1906, 50, true, true},   {1305, 50, false, true},
        {1306, 82, true, true}, {1307, 83, true, true}, {1308, 128, false, true}, {1309, 50, true, true},
        {1310, 50, true, true}, {1311, 50, true, true}, {1702, 50, true, true},   {1703, 50, true, true},
        {1704, 50, true, true}, {1327, 50, true, true}, {1328, 50, true, true},   {1329, 50, true, true},
        {1142, 50, true, true}, {7116, 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        kstCompressProfile profile;
        // Selecting a format directly does not go through a command, so the current preprocessing
        // is refreshed by hand.
        profile.SelectVideoFormat(c.format);
        profile.UpdateCurrentPreprocessing();
        EXPECT_FALSE(Command(profile, c.id));
        bool handled = false;
        RecordingCmdUI ui = UpdateOf(profile, c.id, &handled);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(ui.enabled, c.enabled);
        // Expected for the greyed rows too: the command takes effect even when its control is
        // disabled, and only the display shows that it does not apply.
        EXPECT_EQ(ui.checked, 1);
    }
    kstCompressProfile profile;
    Command(profile, 1905);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_TVStandard, 1);
    EXPECT_EQ(UpdateOf(profile, 1904).checked, 0);
    Command(profile, 1307);
    EXPECT_EQ(profile.Interlaced, 2);
    Command(profile, 1311);
    EXPECT_EQ(profile.Prefilter, 1);
    Command(profile, 1704);
    EXPECT_EQ(profile.MPEGProfiles[0]->AllowNonStandardResolutions, 2);
    Command(profile, 1329);
    EXPECT_TRUE(profile.MPEGProfiles[0]->AllowDirectVideo);
    // The choices 1327 to 1329 share two flags. Turning direct video on through 1329 clears the
    // requantising flag, and 1327 loses its mark.
    EXPECT_FALSE(profile.MPEGProfiles[0]->AllowRequantVideo);
    EXPECT_EQ(UpdateOf(profile, 1327).checked, 0);
    // A switch, not a choice: the table above shows that one press checks it, so a second one must
    // bring the value back to 0.
    Command(profile, 1142);
    Command(profile, 1142);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_GeneralSettings.DeInterlace, 0);
    Command(profile, 1317);
    EXPECT_TRUE(profile.MPEGProfiles[0]->AllowDirectAudio);
    EXPECT_EQ(UpdateOf(profile, 1317).checked, 1);
}

TEST(ProfileCommands, NonStandardBitratesOffClampsIntoTheStandardRange)
{
    ScriptedHost host;
    kstCompressProfile profile;
    MPEGProfile& vcd = *profile.MPEGProfiles[0];
    vcd.AllowNonStandardBitrates = true;
    vcd.bitrate = 1752000;
    Command(profile, 1253);
    EXPECT_FALSE(vcd.AllowNonStandardBitrates);
    // Switching the permission off moves the rate to the nearest end of the standard range:
    // 1752000 comes down to 1152400.
    EXPECT_EQ(vcd.bitrate, 1152400);
    vcd.bitrate = 575000;
    // The first press allows other rates again and the second forbids them, so it is the second
    // that lifts 575000 to 1150000.
    Command(profile, 1253);
    Command(profile, 1253);
    EXPECT_EQ(vcd.bitrate, 1150000);
    bool handled = false;
    RecordingCmdUI ui = UpdateOf(profile, 1253, &handled);
    EXPECT_TRUE(handled && ui.enabled);
    EXPECT_EQ(ui.checked, 0);
    // With automatic fitting the rate follows from the medium, so both the permission and the rate
    // field are greyed.
    vcd.AutoFitToMediaSize = true;
    EXPECT_FALSE(UpdateOf(profile, 1253).enabled);
    EXPECT_FALSE(UpdateOf(profile, 1254).enabled);
}

TEST(ProfileCommands, AutoFitAndMediumCommands)
{
    ScriptedHost host;
    kstCompressProfile profile;
    profile.TotalMediaTime = 7200LL * 10000000;
    MPEGProfile& vcd = *profile.MPEGProfiles[0];
    vcd.AllowDirectAudio = vcd.AllowDirectVideo = true;
    // Fitting to the medium needs a rate that can be chosen, so turning it on clears both direct
    // copy options and starts from the smallest possible number of volumes.
    Command(profile, 1383);
    EXPECT_TRUE(vcd.AutoFitToMediaSize);
    EXPECT_FALSE(vcd.AllowDirectAudio);
    EXPECT_FALSE(vcd.AllowDirectVideo);
    EXPECT_EQ(vcd.cdnum, vcd.cdnumRange.minimum);
    EXPECT_EQ(UpdateOf(profile, 1383).checked, 1);
    RecordingCmdUI volumes = UpdateOf(profile, 1385);
    char expected[64];
    // The text is built from the profile's own numbers, so the test checks the layout, the count
    // followed by its range, and not one particular calculation.
    std::snprintf(expected, sizeof(expected), "%d (%d - %d)", vcd.cdnum, vcd.cdnumRange.minimum,
                  vcd.cdnumRange.maximum);
    EXPECT_EQ(volumes.text, expected);

    // Command 2354 selects mode 24, the medium with a size of its own, and only then can the size
    // field 7540 be used.
    Command(profile, 2354);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.mode, 24);
    EXPECT_TRUE(UpdateOf(profile, 7540).enabled);
    // Choosing 2330 also ends the automatic fitting, which is why the volume text becomes empty
    // and the size field is greyed again.
    Command(profile, 2330);
    EXPECT_FALSE(vcd.AutoFitToMediaSize);
    EXPECT_EQ(UpdateOf(profile, 1385).text, "");
    EXPECT_FALSE(UpdateOf(profile, 7540).enabled);
    bool handled = false;
    EXPECT_TRUE(UpdateOf(profile, 2341, &handled).enabled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(UpdateOf(profile, 1314).text, "Unlimited");
    // A format without settable bit rates greys the medium choice.
    profile.SelectVideoFormat(128);
    EXPECT_FALSE(UpdateOf(profile, 2341).enabled);
}

TEST(ProfileCommands, CustomMediumSizeTakesOnlySizes)
{
    ScriptedHost host;
    kstCompressProfile profile;
    Command(profile, 2354);
    CMediaSize& medium = profile.m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize;
    // The rows build on each other: the first stores 700, and the next five must leave it alone.
    // They try zero, a negative number, an empty text, a field without focus and another code. The
    // last row shows that a valid size is still taken afterwards.
    struct Case {
        const char* text;
        bool focused;
        int code;
        int64_t expect;
    } cases[] = {{"700", true, 0x300, 700},  {"0", true, 0x300, 700},    {"-5", true, 0x300, 700},
                 {"", true, 0x300, 700},     {"800", false, 0x300, 700}, {"900", true, 0, 700},
                 {"4480", true, 0x300, 4480}};
    for (const Case& c : cases) {
        host.focusedId = c.focused ? 7540 : 0;
        host.focusedText = c.text;
        Command(profile, 7540, c.code);
        EXPECT_EQ(medium.customSize, c.expect) << c.text;
    }
    host.focusedId = 0;
    EXPECT_EQ(UpdateOf(profile, 7540).text, "4480");
    host.focusedId = 7540;
    EXPECT_EQ(UpdateOf(profile, 7540).text, "<none>");  // not written while typed into
}

TEST(ProfileCommands, ConvertPanelBitrateSlider)
{
    ScriptedHost host;
    kstCompressProfile profile;
    Command(profile, 1902);
    // The entry is changed directly, so the current preprocessing has to be refreshed before the
    // slider command uses it.
    profile.m_CurrentMPEGProfile = 2;
    profile.UpdateCurrentPreprocessing();
    MPEGProfile& dvd = *profile.MPEGProfiles[2];
    // The slider has two linear halves that meet at the standard rate, 5500000, at position 50.
    // Position 25 is half way up from 2000000, so 3750000; position 75 is half way from 5500000 to
    // 10800000, so 8150000.
    struct Case {
        int position, bitrate;
    } cases[] = {{0, 2000000}, {25, 3750000}, {50, 5500000}, {75, 8150000}, {100, 10800000}};
    for (const Case& c : cases) {
        EXPECT_FALSE(Command(profile, 1510, c.position));
        EXPECT_EQ(dvd.bitrate, c.bitrate) << c.position;
        // Emptied before the update so that the single expected message is the one that sets the
        // slider. Its position must be the one the rate was made from, so both conversions agree.
        host.panelMessages.clear();
        bool handled = false;
        RecordingCmdUI ui = UpdateOf(profile, 1510, &handled);
        EXPECT_TRUE(handled && ui.enabled);
        ASSERT_EQ(host.panelMessages.size(), 1u);
        EXPECT_EQ(host.panelMessages[0].message, 0x405u);
        EXPECT_EQ(host.panelMessages[0].lParam, c.position);
    }
    // A half whose ends coincide stays at the standard rate.
    dvd.bitrateStd = dvd.range.minimum;
    Command(profile, 1510, 10);
    EXPECT_EQ(dvd.bitrate, 2000000);
    dvd.bitrateStd = dvd.range.maximum;
    Command(profile, 1510, 90);
    EXPECT_EQ(dvd.bitrate, 10800000);
    // The standard rate still equals the maximum here, so the upper half has no width, and a rate
    // beyond it is shown at the middle.
    dvd.bitrate = 12000000;
    host.panelMessages.clear();
    UpdateOf(profile, 1510);
    EXPECT_EQ(host.panelMessages.at(0).lParam, 50);

    // Without a settable video rate the slider rests in the middle, greyed.
    profile.SelectVideoFormat(512);
    host.panelMessages.clear();
    RecordingCmdUI real = UpdateOf(profile, 1510);
    EXPECT_FALSE(real.enabled);
    EXPECT_EQ(host.panelMessages.at(0).lParam, 50);
}

TEST(ProfileCommands, SlidersReadOnlyWhileFocused)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // Without focus the position 4 is ignored and the quality keeps its initial 1. The same
    // position is taken once the slider has the focus.
    host.sliderPos = 4;
    Command(profile, 1245);
    EXPECT_EQ(profile.MpegQuality, 1);
    host.focusedId = 1245;
    Command(profile, 1245);
    EXPECT_EQ(profile.MpegQuality, 4);
    host.focusedId = 0;
    // Without focus the direction is reversed: the update writes the stored quality to the slider.
    // OnCmdMsg returns false for it all the same.
    host.sliderWrites.clear();
    bool handled = true;
    UpdateOf(profile, 1245, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(host.sliderWrites, std::vector<int>{4});

    host.focusedId = 1255;
    // The slider works in bits per second while field 1254 shows thousands, so 1100000 appears as
    // 1100.
    host.sliderPos = 1100000;
    Command(profile, 1255);
    EXPECT_EQ(profile.MPEGProfiles[0]->bitrate, 1100000);
    host.focusedId = 0;
    EXPECT_EQ(UpdateOf(profile, 1254).text, "1100");

    host.focusedId = 7524;
    host.sliderPos = 6;
    Command(profile, 7524);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_AudioGain, 6);
    EXPECT_EQ(UpdateOf(profile, 7523).text, "6");
}

TEST(ProfileCommands, ResetAndEnableOnlyControls)
{
    ScriptedHost host;
    kstCompressProfile profile;
    profile.m_pCurrentPreprocessing->m_Resolution.Set(12);
    profile.m_pCurrentPreprocessing->m_TVStandard = 2;
    profile.MPEGProfiles[0]->bitrate = 600000;
    // Resets the resolution and the bit rate but keeps the TV standard. The panel slider is sent
    // to 50 because the rate is the standard one again.
    Command(profile, 1506);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_Resolution.mode, 0);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_TVStandard, 2);
    EXPECT_EQ(profile.MPEGProfiles[0]->bitrate, 1150000);
    ASSERT_EQ(host.panelMessages.size(), 1u);
    EXPECT_EQ(host.panelMessages[0].lParam, 50);

    // These controls are only enabled. Apart from 1141 they return false from OnCmdMsg even though
    // the state was set, so a caller cannot use that result to tell whether the control was
    // updated.
    for (UINT id :
         {1141u, 1244u, 1457u, 1701u, 7111u, 7114u, 7124u, 7210u, 7214u, 7300u, 7301u, 7311u, 7532u, 7571u, 7573u}) {
        bool handled = false;
        RecordingCmdUI ui = UpdateOf(profile, id, &handled);
        EXPECT_TRUE(ui.enabled) << id;
        EXPECT_EQ(handled, id == 1141) << id;
    }
    bool handled = true;
    RecordingCmdUI unknown = UpdateOf(profile, 4711, &handled);
    EXPECT_FALSE(handled);
    // An unknown id must leave the control untouched: not even a call that disables it is allowed.
    EXPECT_EQ(unknown.enableCalls, 0);
    EXPECT_FALSE(Command(profile, 4711));
}

TEST(ProfileCommands, ProfileFilesLoadSaveAndRefuseOtherKinds)
{
    ScriptedHost host;
    const std::string path = TempPath("convert_test_profile.pro.qzpf");
    DeleteFileA(path.c_str());
    kstCompressProfile saved;
    saved.SelectVideoFormat(2048);
    saved.m_CurrentM3GPProfile = 4;
    saved.MpegQuality = 5;
    // The first argument chooses the direction, true for loading and false for saving. The result
    // is 1 on success and -1 when a file is refused.
    EXPECT_EQ(saved.LoadSaveProfilePath(false, path.c_str()), 1);

    kstCompressProfile loaded;
    EXPECT_EQ(loaded.LoadSaveProfilePath(true, path.c_str()), 1);
    EXPECT_EQ(loaded.GetVideoFormat(), 2048);
    EXPECT_EQ(loaded.m_CurrentM3GPProfile, 4);
    // Comparing the complete stored form covers the fields that are not checked one by one.
    EXPECT_TRUE(SameXml(StoredXml(loaded), StoredXml(saved)));
    EXPECT_TRUE(host.messages.empty());

    // Another kind of file: message 106 with the error icon, nothing taken.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Well-formed XML with another version tag. It carries an MpegQuality value, so a loader that
    // took values before checking the tag would change the profile and fail the comparison below.
    std::fputs("<?xml version=\"1.0\" ?><Morvantix><VersionTag>QZCP_PRO_201</VersionTag>"
               "<QZCP_PRO_201><MpegQuality Size=\"4\">09000000</MpegQuality></QZCP_PRO_201></Morvantix>",
               f);
    std::fclose(f);
    // The same profile goes through all three refused loads, so a partial change by one of them
    // would remain visible at the end.
    kstCompressProfile untouched;
    const std::string before = StoredXml(untouched);
    EXPECT_EQ(untouched.LoadSaveProfilePath(true, path.c_str()), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], 106u);
    EXPECT_TRUE(host.messageTypes[0] & MB_ICONERROR);
    EXPECT_TRUE(SameXml(StoredXml(untouched), before));

    // Damaged bytes and a missing file are refused the same way.
    f = std::fopen(path.c_str(), "wb");
    std::fputs("<Morvantix><VersionTag>QZPF_PRO_2", f);
    std::fclose(f);
    EXPECT_EQ(untouched.LoadSaveProfilePath(true, path.c_str()), -1);
    DeleteFileA(path.c_str());
    EXPECT_EQ(untouched.LoadSaveProfilePath(true, path.c_str()), -1);
    EXPECT_TRUE(SameXml(StoredXml(untouched), before));
}

TEST(ProfileCommands, ProfileFileCommandsThroughTheFileDialog)
{
    ScriptedHost host;
    const std::string path = TempPath("convert_dialog.pro.qzpf");
    DeleteFileA(path.c_str());
    // Set once the script has entered the path, which proves that the command really opened a file
    // dialog.
    bool typed = false;
    kstCompressProfile saved;
    saved.MpegQuality = 3;
    {
        // The script must be in place before the command, because the dialog is modal and Command
        // does not return until it is closed.
        ModalScript script(FileDialogAnswer(path, &typed));
        EXPECT_FALSE(Command(saved, 1923));
        EXPECT_TRUE(typed);
    }
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

    kstCompressProfile loaded;
    typed = false;
    {
        ModalScript script(FileDialogAnswer(path, &typed));
        Command(loaded, 1922);
        EXPECT_TRUE(typed);
    }
    EXPECT_EQ(loaded.MpegQuality, 3);

    // Cancelled: nothing shown, nothing changed. Cancel is pressed for as
    // long as the dialog stays open, as OK is above.
    kstCompressProfile cancelled;
    {
        ModalScript script([] {
            if (HWND dialog = FindFileDialog())
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return false;
        });
        Command(cancelled, 1922);
    }
    // Still the initial quality, although the file saved with 3 exists and could have been loaded.
    EXPECT_EQ(cancelled.MpegQuality, 1);
    EXPECT_TRUE(host.messages.empty());
    bool handled = false;
    EXPECT_TRUE(UpdateOf(cancelled, 1922, &handled).enabled);
    EXPECT_TRUE(handled);
    DeleteFileA(path.c_str());
}

TEST(ProfileCommands, RealVideoSettingsReportAMissingLibrary)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // The result is false both without and with the library, so it does not tell the two
    // situations apart.
    EXPECT_FALSE(Command(profile, 1550));
    host.realVideoAvailable = true;
    EXPECT_FALSE(Command(profile, 1550));
    bool handled = false;
    EXPECT_TRUE(UpdateOf(profile, 1550, &handled).enabled);
    EXPECT_TRUE(handled);
}
