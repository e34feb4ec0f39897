// The profile manager of our wmvcore.dll: the program's profile text
// loads into a profile whose streams read back through the published
// interfaces, text with a missing or empty attribute is refused, and the
// system profiles follow the version set. The DLL itself is loaded by
// name, as the program does, through the per-program override.
#include <initguid.h>
#include <WmProfile.h>
#include <WmProfileManager.h>
#include <WmProfileRecord.h>

#include <amvideo.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the profile below MVX_SOURCE_DIR, or below the current directory when the variable is
// unset. A file that cannot be opened yields an empty string, which the callers check for.
std::string GoldenText()
{
    const char* source = std::getenv("MVX_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/app/convert/golden/new_generator.prx");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Widens byte by byte without a code page, which is right for ASCII text only.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Changes the first occurrence only, and returns the text unchanged when the pattern is absent.
// The caller must compare the two to notice that.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Holds the reference that a new manager starts with and releases it in the destructor, so a
// failed ASSERT, which returns early from the test, still frees the object.
struct Manager {
    CWmProfileManager* object = new CWmProfileManager;
    ~Manager() { object->Release(); }
    HRESULT Load(const std::string& text, IWMProfile** profile)
    {
        return object->LoadProfileByData(Wide(text).c_str(), profile);
    }
};

// Asks for the length first, then for the text. The length counts the terminating NUL, so "WM9 -
// Custom" with its 12 characters reports 13, and the last character is cut off again.
std::wstring ProfileName(IWMProfile* profile)
{
    DWORD length = 0;
    EXPECT_EQ(S_OK, profile->GetName(nullptr, &length));
    std::wstring name(length, L'\0');
    EXPECT_EQ(S_OK, profile->GetName(&name[0], &length));
    name.resize(length ? length - 1 : 0);
    return name;
}

}  // namespace

TEST(WmProfileManager, TheProgramsTextLoadsWithItsStreamsInOrder)
{
    const std::string text = GoldenText();
    ASSERT_FALSE(text.empty()) << "golden profile text not found";
    Manager m;
    IWMProfile* profile = nullptr;
    ASSERT_EQ(S_OK, m.Load(text, &profile));
    EXPECT_EQ(L"WM9 - Custom", ProfileName(profile));
    WMT_VERSION version;
    EXPECT_EQ(S_OK, profile->GetVersion(&version));
    // The version is stored as one number with the major part in the upper word: 0x00090000 is
    // 589824 in decimal.
    EXPECT_EQ(0x00090000, int(version));
    DWORD count = 0;
    ASSERT_EQ(S_OK, profile->GetStreamCount(&count));
    ASSERT_EQ(2u, count);

    IWMStreamConfig* audio = nullptr;
    // GetStream takes an index from 0, while GetStreamByNumber below takes the stream number
    // written in the profile: index 0 is stream number 1.
    ASSERT_EQ(S_OK, profile->GetStream(0, &audio));
    DWORD bitrate = 0;
    WORD number = 0;
    audio->GetBitrate(&bitrate);
    audio->GetStreamNumber(&number);
    EXPECT_EQ(8000u, bitrate);
    EXPECT_EQ(1, number);
    IWMMediaProps* props = nullptr;
    // The second interface carries its own reference, so both props and audio have to be released.
    ASSERT_EQ(S_OK, audio->QueryInterface(__uuidof(IWMMediaProps), reinterpret_cast<void**>(&props)));
    DWORD size = 0;
    // With a null buffer the call only reports the bytes needed, the format block behind the
    // structure included.
    ASSERT_EQ(S_OK, props->GetMediaType(nullptr, &size));
    std::vector<BYTE> buffer(size);
    WM_MEDIA_TYPE* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
    // A buffer one byte short must be refused. The size goes in through a separate variable, so
    // that size still holds the full value for the real call.
    DWORD small = size - 1;
    EXPECT_NE(S_OK, props->GetMediaType(type, &small));
    ASSERT_EQ(S_OK, props->GetMediaType(type, &size));
    EXPECT_EQ(WMMEDIATYPE_Audio, type->majortype);
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    EXPECT_EQ(353, wf->wFormatTag);
    EXPECT_EQ(1, wf->nChannels);
    EXPECT_EQ(8000u, wf->nSamplesPerSec);
    EXPECT_EQ(640, wf->nBlockAlign);
    ASSERT_EQ(10, wf->cbSize);
    // The extra bytes follow the WAVEFORMATEX directly. The codecdata text 00220000260080070000 is
    // 20 hex digits, hence cbSize 10, and its fifth pair is the 26 expected at index 4.
    EXPECT_EQ(0x26, reinterpret_cast<const BYTE*>(wf + 1)[4]);
    props->Release();
    audio->Release();

    IWMStreamConfig* video = nullptr;
    ASSERT_EQ(S_OK, profile->GetStreamByNumber(2, &video));
    ASSERT_EQ(S_OK, video->QueryInterface(__uuidof(IWMMediaProps), reinterpret_cast<void**>(&props)));
    // The size of the audio type is still in the variable, so it is cleared before the new query.
    size = 0;
    props->GetMediaType(nullptr, &size);
    buffer.assign(size, 0);
    type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
    ASSERT_EQ(S_OK, props->GetMediaType(type, &size));
    EXPECT_EQ(WMMEDIATYPE_Video, type->majortype);
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(176, vih->bmiHeader.biWidth);
    EXPECT_EQ(144, vih->bmiHeader.biHeight);
    // Counted in units of 100 ns: 1,000,000 is 0.1 s, or ten frames per second.
    EXPECT_EQ(1000000, vih->AvgTimePerFrame);
    // The four characters are packed with the first in the lowest byte, which makes 0x33564D57.
    EXPECT_EQ(DWORD('W' | 'M' << 8 | 'V' << 16 | '3' << 24), vih->bmiHeader.biCompression);
    props->Release();
    video->Release();
    profile->Release();
}

TEST(WmProfileManager, TextWithAMissingOrEmptyValueIsRefused)
{
    const std::string text = GoldenText();
    ASSERT_FALSE(text.empty());
    struct Case {
        const char* from;
        const char* to;
    };
    // What an audio or frame-rate setting outside the generator's tables
    // writes (empty values), attributes left out, and text that is no profile.
    const Case cases[] = {
        {"bitrate=\"8000\"", "bitrate=\"\""},
        {"nChannels=\"1\"", "nChannels=\"\""},
        {"codecdata=\"00220000260080070000\"", "codecdata=\"\""},
        {"avgtimeperframe=\"1000000\"", "avgtimeperframe=\"\""},
        {" nSamplesPerSec=\"8000\"", ""},
        {" inputname=\"\"", ""},
        {" biheight=\"144\"", ""},
        {"<rcsource", "<rcsourcex"},
        {"streamnumber=\"1\"", "streamnumber=\"one\""},
        {"{73647561-0000-0010-8000-00AA00389B71}", "{73647561-0000-0010-8000}"},
        {"</profile>", ""},
    };
    Manager m;
    for (const Case& c : cases) {
        const std::string damaged = Replace(text, c.from, c.to);
        // If the golden text ever changes so that a pattern no longer occurs, the case would load
        // intact text; this stops the test and names the pattern.
        ASSERT_NE(text, damaged) << c.from;
        // A non-null marker that is never dereferenced. Finding null afterwards proves that the
        // loader clears the output when it fails, so a caller cannot release a stale pointer.
        IWMProfile* profile = reinterpret_cast<IWMProfile*>(1);
        EXPECT_EQ(HRESULT(0xC00D002FL), m.Load(damaged, &profile)) << c.from << " -> " << c.to;
        EXPECT_EQ(nullptr, profile);
    }
    EXPECT_EQ(E_POINTER, m.object->LoadProfileByData(nullptr, nullptr));
}

TEST(WmProfileManager, SystemProfilesFollowTheVersionAndTheLanguageIsKept)
{
    Manager m;
    WMT_VERSION version;
    ASSERT_EQ(S_OK, m.object->GetSystemProfileVersion(&version));
    // Read before any version is set, so this is the default of a new manager.
    EXPECT_EQ(WMT_VER_8_0, version);
    EXPECT_EQ(E_INVALIDARG, m.object->SetSystemProfileVersion(WMT_VERSION(0x00050000)));
    // The version selects which list the count and the index refer to, so the count is asked again
    // after each change.
    for (WMT_VERSION v : {WMT_VER_4_0, WMT_VER_7_0, WMT_VER_8_0, WMT_VER_9_0}) {
        ASSERT_EQ(S_OK, m.object->SetSystemProfileVersion(v));
        DWORD count = 0;
        ASSERT_EQ(S_OK, m.object->GetSystemProfileCount(&count));
        ASSERT_GT(count, 0u);
        for (DWORD i = 0; i < count; ++i) {
            IWMProfile* profile = nullptr;
            ASSERT_EQ(S_OK, m.object->LoadSystemProfile(i, &profile));
            WMT_VERSION own;
            profile->GetVersion(&own);
            EXPECT_EQ(v, own);
            EXPECT_FALSE(ProfileName(profile).empty());
            DWORD streams = 0;
            profile->GetStreamCount(&streams);
            EXPECT_EQ(2u, streams);
            profile->Release();
        }
        IWMProfile* none = nullptr;
        // The count itself is the first index out of range.
        EXPECT_EQ(E_INVALIDARG, m.object->LoadSystemProfile(count, &none));
    }
    IWMProfileManagerLanguage* language = nullptr;
    // The language interface comes from the same manager object, which keeps the ID that is set
    // and returns it unchanged.
    ASSERT_EQ(S_OK, m.object->QueryInterface(IID_IWMProfileManagerLanguage, reinterpret_cast<void**>(&language)));
    ASSERT_EQ(S_OK, language->SetUserLanguageID(0x0407));
    WORD id = 0;
    EXPECT_EQ(S_OK, language->GetUserLanguageID(&id));
    EXPECT_EQ(0x0407, id);
    language->Release();
}

TEST(WmvCoreDll, TheProgramsNamesBindAndMakeOurProfileManager)
{
    HMODULE dll = LoadLibraryA("wmvcore.dll");
    ASSERT_NE(nullptr, dll);
    EXPECT_NE(nullptr, GetProcAddress(dll, "WMCreateWriter"));
    EXPECT_NE(nullptr, GetProcAddress(dll, "WMCreateWriterFileSink"));
    // The cast passes through void* because a direct one between unrelated function pointer types
    // draws a compiler warning.
    auto create = reinterpret_cast<HRESULT(WINAPI*)(IWMProfileManager**)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "WMCreateProfileManager")));
    ASSERT_NE(nullptr, create);
    IWMProfileManager* manager = nullptr;
    ASSERT_EQ(S_OK, create(&manager));
    // Wine's own manager accepts any text; ours refuses an empty profile.
    IWMProfile* profile = nullptr;
    EXPECT_EQ(HRESULT(0xC00D002FL), manager->LoadProfileByData(L"<profile/>", &profile));
    IWMProfileManager2* manager2 = nullptr;
    // Both interfaces reach one object: the version set through manager2 decides the count that
    // manager returns.
    ASSERT_EQ(S_OK, manager->QueryInterface(__uuidof(IWMProfileManager2), reinterpret_cast<void**>(&manager2)));
    EXPECT_EQ(S_OK, manager2->SetSystemProfileVersion(WMT_VER_9_0));
    DWORD count = 0;
    EXPECT_EQ(S_OK, manager->GetSystemProfileCount(&count));
    EXPECT_EQ(2u, count);
    manager2->Release();
    manager->Release();
}

// Every other entry goes to the platform's wmvcore.dll, loaded by its path
// from the system folder beside ours: the platform's reader is made there,
// and both modules are in the process.
TEST(WmvCoreDll, EntriesItLacksComeFromThePlatformsDll)
{
    HMODULE dll = LoadLibraryA("wmvcore.dll");
    ASSERT_NE(nullptr, dll);
    char ours[MAX_PATH] = {};
    // Our own path is noted here for the comparison at the end.
    GetModuleFileNameA(dll, ours, MAX_PATH);
    auto createReader = reinterpret_cast<HRESULT(WINAPI*)(IUnknown*, DWORD, IWMReader**)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "WMCreateReader")));
    ASSERT_NE(nullptr, createReader);
    IWMReader* reader = nullptr;
    // Making a reader, and not just finding the entry, shows that the call really reaches working
    // code.
    ASSERT_EQ(S_OK, createReader(nullptr, 0, &reader));
    ASSERT_NE(nullptr, reader);
    reader->Release();
    for (const char* name : {"WMCreateSyncReader", "WMCreateEditor", "WMIsContentProtected", "WMCheckURLExtension"})
        EXPECT_NE(nullptr, GetProcAddress(dll, name)) << name;

    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string platformPath = std::string(system) + "\\wmvcore.dll";
    // GetModuleHandleA finds only modules already loaded and loads nothing itself, so a result
    // proves that the platform's DLL was brought in by ours. The full path is needed because both
    // modules have the same file name.
    HMODULE platform = GetModuleHandleA(platformPath.c_str());
    ASSERT_NE(nullptr, platform) << platformPath;
    EXPECT_NE(dll, platform);
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(platform, loaded, MAX_PATH);
    // Windows paths ignore case, so the comparison does too.
    EXPECT_EQ(0, lstrcmpiA(loaded, platformPath.c_str())) << loaded;
    EXPECT_NE(0, lstrcmpiA(ours, platformPath.c_str())) << ours;
}
