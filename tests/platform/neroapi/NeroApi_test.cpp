// The NeroAPI stand-in through the glue: its drives are the recorder's plus
// the image drive, a burn reports through every callback and lands on the
// recorder byte for byte, an abort ends with 6 and leaves no disc, and the
// test mode scripts what the dialog must cope with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NeroGlue.h"
#include "PrivateHive.h"
#include "RecorderScript.h"

namespace {

// What the callbacks saw, and what they answer.
struct Observer {
    // The callbacks append here in the order they are called, so the tests can check sequence as
    // well as presence.
    std::vector<std::string> events;
    std::vector<int> percents;
    const char* abortIn = nullptr;  // "progress", "aborted" or "idle"
    int abortAtCall = 0;            // of that callback, counted from 1
    int calls = 0;
    // Set before the burn starts, because the dialog callback reads it while the burn is running.
    std::string chosenFile;         // what request 20 answers with; empty: cancel

    int Answer(const char* callback)
    {
        events.push_back(callback);
        // The count goes up only when the name matches, because the && chain stops before ++calls
        // otherwise. With abortIn "idle" and abortAtCall 2, the first idle answers 0, and the
        // second and any later one answer 1.
        if (abortIn && std::strcmp(abortIn, callback) == 0 && ++calls >= abortAtCall)
            return 1;
        return 0;
    }
};

int NERO_CALL OnIdle(void* user) { return static_cast<Observer*>(user)->Answer("idle"); }
int NERO_CALL OnProgress(void* user, uint32_t percent)
{
    // The percent is stored before the event is recorded, so each "progress" event has its number
    // in percents and the two counts can be compared.
    static_cast<Observer*>(user)->percents.push_back(int(percent));
    return static_cast<Observer*>(user)->Answer("progress");
}
int NERO_CALL OnAborted(void* user) { return static_cast<Observer*>(user)->Answer("aborted"); }
void NERO_CALL OnLogLine(void* user, int, const char* text)
{
    static_cast<Observer*>(user)->events.push_back(std::string("log ") + text);
}
void NERO_CALL OnPhase(void* user, const char* text)
{
    static_cast<Observer*>(user)->events.push_back(std::string("phase ") + text);
}
void NERO_CALL OnMajorPhase(void* user, int phase, void*)
{
    static_cast<Observer*>(user)->events.push_back("major " + std::to_string(phase));
}
int NERO_CALL OnUserDialog(void* user, int request, void* data)
{
    Observer* observer = static_cast<Observer*>(user);
    if (request == NERO_DLG_FILESEL_IMAGE) {
        if (observer->chosenFile.empty())
            return NERO_DLG_ANSWER_CANCEL;
        // At most NERO_FILESEL_BUFFER - 1 characters are copied. strncpy adds no terminator when
        // the name is longer than that, so the last byte of the buffer is left as the caller set
        // it.
        strncpy(static_cast<char*>(data), observer->chosenFile.c_str(), NERO_FILESEL_BUFFER - 1);
        return NERO_DLG_ANSWER_OK;
    }
    // Any other request is answered with a number made from both arguments, so the recorded answer
    // shows that both arrived: request 15 with data 3 gives 153, request 2 with no data gives 20.
    // The data pointer is read as a plain integer here and is not dereferenced.
    return request * 10 + static_cast<int>(reinterpret_cast<intptr_t>(data));
}

// Each test gets a connected glue, a scripted recorder with three devices and an observer that all
// callbacks report to. Init must succeed before DriveNames or Burn is used, and both leave the
// session open, so one Init serves several burns.
class NeroApi : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.Ok());
        // A failed assertion here skips the test body, but TearDown still runs and has to cope
        // with a glue that is not connected.
        ASSERT_TRUE(NeroGlueConnect(&nero)) << "NeroAPI.dll not registered";
        // The three devices differ in what they can write: CD-R, DVD-R and nothing. The drive list
        // test relies on this, since the reader must not be offered for any medium and the DVD
        // writer must not be offered for a CD.
        script.Device(0, "CD WRITER", {"WriteCDR"});
        script.Device(1, "DVD WRITER", {"WriteDVDR"});
        script.Device(2, "READER", {});
        script.Text("", "DiscFolder", Disc());
    }
    void TearDown() override
    {
        // NeroDone is called through the glue, so it has to come before the disconnect, and only
        // if the connection was made.
        if (nero.Connected())
            nero.NeroDone();
        NeroGlueDisconnect(&nero);
    }

    std::string Disc() const { return scratch.Path("disc"); }

    int Init()
    {
        // Fields that are not named below stay zero. Both user data pointers refer to the
        // fixture's observer, which lives as long as the fixture, while the settings block itself
        // is gone when Init returns.
        NeroSettings settings = {};
        settings.neroFilesPath = "NeroFiles";
        settings.vendor = "ahead";
        settings.software = "Nero - Burning Rom";
        settings.languageFile = "Nero.txt";
        settings.idle = OnIdle;
        settings.idleUserData = &observer;
        settings.userDialog = OnUserDialog;
        settings.userDialogUserData = &observer;
        return nero.NeroInit(&settings, nullptr);
    }
    std::vector<std::string> DriveNames(uint32_t media)
    {
        std::vector<std::string> names;
        // A medium of 0 asks for the writers of every kind. A null list gives an empty vector,
        // which fails the comparisons in the tests instead of crashing them.
        NeroDriveList* list = nero.NeroGetAvailableDrivesEx(media, nullptr);
        if (!list)
            return names;
        for (uint32_t i = 0; i < list->count; ++i)
            names.push_back(list->drives[i].name);
        // The names were copied into strings above, so nothing refers to the list once it is given
        // back.
        nero.NeroFreeMem(list);
        return names;
    }
    // Burns the image on the named drive as the burn dialog does.
    int Burn(const std::string& drive, const std::string& image)
    {
        NeroDriveList* list = nero.NeroGetAvailableDrivesEx(0, nullptr);
        NeroDeviceHandle device = nullptr;
        // The drive is opened from its entry in the list, so the list must stay alive until the
        // loop is done. If the list is null, the loop is skipped and device stays null.
        for (uint32_t i = 0; list && i < list->count; ++i)
            if (drive == list->drives[i].name)
                device = nero.NeroOpenDevice(&list->drives[i]);
        nero.NeroFreeMem(list);
        // -1 means that no drive of that name was listed or that it could not be opened; no burn
        // was tried.
        if (!device)
            return -1;
        NeroImageBurn record = {};
        // The record is zeroed and one byte is kept back, so a path too long for fileName is cut
        // but still terminated. The whole path goes in longFileName, which points into the
        // caller's string.
        strncpy(record.fileName, image.c_str(), sizeof record.fileName - 1);
        record.longFileName = image.c_str();
        record.version = 1;
        // The entries are positional. The observer is the user data for all of these callbacks,
        // and the null entries are left unused.
        NeroProgress progress = {OnProgress, OnAborted, OnLogLine, OnPhase, &observer, nullptr, OnMajorPhase, nullptr};
        int result = nero.NeroBurn(device, NERO_BURN_FORMAT_IMAGE, &record, 14, 0, &progress);
        nero.NeroCloseDevice(device);
        return result;
    }
    std::string ErrorLog()
    {
        char* text = nero.NeroGetErrorLog();
        // The text is copied before it is freed, and a null log becomes an empty string.
        std::string log = text ? text : "";
        nero.NeroFreeMem(text);
        return log;
    }

    // Members are built in this order and destroyed in reverse, so the hive is in place before the
    // folder, the script and the glue and outlasts them all.
    PrivateHive hive{HKEY_CURRENT_USER};
    ScratchFolder scratch;
    RecorderScript script;
    NeroGlue nero;
    Observer observer;
};

}  // namespace

TEST_F(NeroApi, OffersTheRecordersWritersForTheMediumAndTheImageDrive)
{
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    EXPECT_TRUE(nero.NeroGetAPIVersionEx(&major, &minor, &release, &build, nullptr));
    EXPECT_GT(major, 0);
    ASSERT_EQ(Init(), NEROAPI_INIT_OK);
    // The first session is still open, as NeroDone is called only in TearDown, so a second Init is
    // told so.
    EXPECT_EQ(Init(), NEROAPI_INIT_ALREADY_INITIALISED);
    EXPECT_EQ(DriveNames(NERO_MEDIA_CD), (std::vector<std::string>{"CD WRITER", "IMAGEDRIVE"}));
    EXPECT_EQ(DriveNames(0), (std::vector<std::string>{"CD WRITER", "DVD WRITER", "IMAGEDRIVE"}));
}

TEST_F(NeroApi, BurnsAnImageOnTheRecorderThroughEveryCallback)
{
    // The size is 2,097,152 + 4,096 = 2,101,248 bytes, so the image does not end on a whole
    // megabyte.
    std::string image = scratch.File("movie.iso", (2 << 20) + 4096);
    ASSERT_EQ(Init(), NEROAPI_INIT_OK);
    ASSERT_EQ(Burn("DVD WRITER", image), NEROAPI_BURN_OK);
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\movie.iso") == ScratchFolder::Read(image));

    const std::vector<std::string>& e = observer.events;
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), "major 1");
    // rfind with position 0 tests for a prefix, so the wording of the phase text is left open.
    EXPECT_EQ(e[1].rfind("phase ", 0), 0u);
    EXPECT_EQ(e[2], "log Image: " + image);
    EXPECT_EQ(e.back().rfind("phase ", 0), 0u);
    EXPECT_EQ(e[e.size() - 2], "major 3");
    // Every progress step polls aborted and gives the caller idle time.
    size_t steps = 0;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i] == "progress") {
            ++steps;
            // This stops the test before the two look-aheads below could read past the end of the
            // events.
            ASSERT_LT(i + 2, e.size());
            EXPECT_EQ(e[i + 1], "aborted");
            EXPECT_EQ(e[i + 2], "idle");
        }
    EXPECT_EQ(steps, observer.percents.size());
    ASSERT_GE(observer.percents.size(), 3u);
    EXPECT_EQ(observer.percents.front(), 0);
    EXPECT_EQ(observer.percents.back(), 100);
    // Equal neighbours pass this check, so a percent may be reported twice, but it may not go
    // back.
    EXPECT_TRUE(std::is_sorted(observer.percents.begin(), observer.percents.end()));
    EXPECT_NE(ErrorLog().find("completed successfully"), std::string::npos);

    // A refusal of the recorder is a failed burn that leaves nothing.
    script.Number("", "WriteError", 1);
    std::string other = scratch.File("other.iso", 3 << 20, 7);
    EXPECT_EQ(Burn("CD WRITER", other), NEROAPI_BURN_FAILED);
    // The movie.iso of the first burn is still on the disc, so the list must hold that name alone
    // and no trace of other.iso.
    EXPECT_EQ(ScratchFolder::Names(Disc()), std::vector<std::string>{"movie.iso"});
    EXPECT_NE(ErrorLog().find("write error"), std::string::npos);
}

TEST_F(NeroApi, AnAbortAnsweredByAnyCallbackEndsWithSixAndNoDisc)
{
    std::string image = scratch.File("movie.iso", 3 << 20);
    ASSERT_EQ(Init(), NEROAPI_INIT_OK);
    for (const char* callback : {"progress", "aborted", "idle"}) {
        SCOPED_TRACE(callback);
        // The observer is reset in place, so the address handed to NeroInit and NeroBurn stays
        // valid. One session serves all three rounds.
        observer = Observer();
        observer.abortIn = callback;
        // Stopping at the second call lets the burn get under way first. For "aborted" the events
        // run progress, aborted, idle, progress, aborted, and the last of these answers 1.
        observer.abortAtCall = 2;
        EXPECT_EQ(Burn("CD WRITER", image), NEROAPI_BURN_USER_ABORT);
        EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
        // Nothing is asked of the caller after it said stop, but the end
        // phase; a stop from progress or idle is confirmed by one more
        // aborted poll.
        size_t last = 0;
        for (size_t i = 0; i < observer.events.size(); ++i)
            if (observer.events[i] == callback)
                last = i;
        // After a stop from progress or idle, the confirming poll is stepped over, so the loop
        // below starts behind it. A stop from aborted needs no second poll.
        if (std::strcmp(callback, "aborted") != 0) {
            ASSERT_LT(last + 1, observer.events.size());
            EXPECT_EQ(observer.events[last + 1], "aborted");
            ++last;
        }
        for (size_t i = last + 1; i < observer.events.size(); ++i)
            EXPECT_TRUE(observer.events[i].rfind("major", 0) == 0 || observer.events[i].rfind("phase", 0) == 0 ||
                        observer.events[i].rfind("log", 0) == 0)
                << observer.events[i];
        EXPECT_LT(observer.percents.back(), 100);
    }
}

TEST_F(NeroApi, TheImageDriveWritesTheFileTheUserChooses)
{
    std::string image = scratch.File("movie.iso", 100000);
    ASSERT_EQ(Init(), NEROAPI_INIT_OK);
    observer.chosenFile = scratch.Path("copy.nrg");
    ASSERT_EQ(Burn("IMAGEDRIVE", image), NEROAPI_BURN_OK);
    EXPECT_TRUE(ScratchFolder::Read(observer.chosenFile) == ScratchFolder::Read(image));
    // A fresh observer has an empty chosenFile, so the dialog answers cancel and the burn counts
    // as stopped by the user.
    observer = Observer();
    EXPECT_EQ(Burn("IMAGEDRIVE", image), NEROAPI_BURN_USER_ABORT);
    EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
}

TEST_F(NeroApi, TheTestModeScriptsInitDrivesResultsAndUserDialogs)
{
    // No session is open yet, so this answer can only come from the script. Setting the value back
    // to OK lets the next Init go through.
    script.Number("Nero", "InitResult", NEROAPI_INIT_ALREADY_INITIALISED);
    EXPECT_EQ(Init(), NEROAPI_INIT_ALREADY_INITIALISED);
    script.Number("Nero", "InitResult", NEROAPI_INIT_OK);
    ASSERT_EQ(Init(), NEROAPI_INIT_OK);

    const std::vector<std::string> drives = {"Image Recorder", "imagedrive", "MY IMAGEDRIVE 2", "CD WRITER"};
    script.List("Nero", "Drives", drives);
    // The scripted list comes back in its order and unfiltered, although a CD medium is asked for.
    EXPECT_EQ(DriveNames(NERO_MEDIA_CD), drives);

    std::string image = scratch.File("movie.iso", 50000);
    script.Number("Nero", "BurnResult", NEROAPI_BURN_BAD_MESSAGE_FILE);
    // Each entry is a request number, with an optional second number passed as its data.
    script.List("Nero", "UserDialogs", {"2", "6", "15 3", "13", "20"});
    observer.chosenFile = std::string(400, 'x');  // longer than the buffer
    EXPECT_EQ(Burn("CD WRITER", image), NEROAPI_BURN_BAD_MESSAGE_FILE);
    EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
    // Each pair is request=answer. 2, 6 and 13 carry no data and give ten times the request, 15
    // with 3 gives 150 + 3, and 20 gives the OK answer of the file selection.
    EXPECT_EQ(script.ReadText("Nero", "Answers"), "2=20 6=60 15=153 13=130 20=1");
    EXPECT_EQ(script.ReadText("Nero", "ChosenFile"), std::string(NERO_FILESEL_BUFFER - 1, 'x'));
    // The percents still run from 0 to 100, although the scripted result is a failure.
    EXPECT_EQ(observer.percents.front(), 0);
    EXPECT_EQ(observer.percents.back(), 100);

    // The scripted result still gives way to an abort.
    observer = Observer();
    observer.abortIn = "idle";
    observer.abortAtCall = 1;
    // The dialog list is emptied, so this burn meets no scripted requests before the first idle
    // call stops it.
    script.List("Nero", "UserDialogs", {});
    EXPECT_EQ(Burn("CD WRITER", image), NEROAPI_BURN_USER_ABORT);
}
