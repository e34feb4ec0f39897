// The module as a process meets it: the video compressor category lists
// the encoder, the first encoder of a process without a settings key
// writes the three buffer counts and the second nothing, and copies of the
// module beside wrong engines refuse to create a filter with the boxes the
// users know, or abort the graph when the engine fails while coding.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <m2vencoder.h>

#include <CaptureSink.h>
#include <GraphWait.h>
#include <PushSource.h>
#include <TestFiles.h>

#include <string>

#include "EncoderTestKit.h"
#include <vector>

namespace {

// Runs the encoder as COM creates it and from private copies of its module, so that a copy can sit
// beside another engine or have trace settings of its own. RegisteredModule supplies the path to
// copy from, and ModuleCopy loads such a copy and takes the class factory straight from its
// DllGetClassObject. Box texts from these copies collect in g_boxes, which is shared by the whole
// process and has to be cleared before the creation being judged. The tests need a registered
// encoder and write to the temp folder and to HKEY_CURRENT_USER.
const char kSettingsKey[] = "SOFTWARE\\Tervalis\\vexaPEG\\CodecSettings";

// Reads the default value of the class's server key, the path from which COM loads the module. The
// buffer starts zeroed, so a failed read gives an empty path and the copies made from it fail.
std::string RegisteredModule()
{
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{EFD8A271-7391-11D4-8807-00E018A8539A}\\InprocServer32", value, &size);
    return value;
}

// Keeps the last separator, so that a file name can be appended directly: "C:\t\a.exe" gives
// "C:\t\". Without a separator npos + 1 wraps to 0 and the result is empty.
std::string Folder(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// A null module handle means the program itself, so the engines are looked for beside the test
// program, whatever the current directory is.
std::string TestFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return Folder(path);
}

// Asks for index 0, 1, 2 and so on until the registry answers with an error, normally the end of
// the values.
std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // In and out: the call replaces the buffer size with the length of the name, so it must be
        // set anew for each value.
        DWORD n = sizeof name;
        if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

TEST(EncoderModule, ListedAmongTheVideoCompressors)
{
    enctest::ComScope com;
    ICreateDevEnum* devices = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    IEnumMoniker* e = nullptr;
    // An empty category answers S_FALSE with a null enumerator, so insisting on S_OK also protects
    // the calls on e below.
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, &e, 0), S_OK);
    bool found = false;
    IMoniker* m = nullptr;
    // The test of found comes first, so no further moniker is fetched, and left unreleased, after
    // a match.
    while (!found && e->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            // bstrVal may be read only when the variant really holds a string; a moniker without a
            // readable name is passed over.
            if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
                found = wcscmp(v.bstrVal, L"Tervalis MPEG Video Encoder") == 0;
            // Frees the string that Read allocated. After a failed Read the variant is still empty
            // from VariantInit, and clearing it does no harm.
            VariantClear(&v);
            bag->Release();
        }
        m->Release();
    }
    e->Release();
    devices->Release();
    EXPECT_TRUE(found);
}

TEST(EncoderModule, FirstEncoderWithoutSettingsWritesTheBufferCounts)
{
    enctest::ComScope com;
    // The result is not checked, because the key may well be absent already.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    IBaseFilter* f = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    f->Release();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"AllocBuffers", "OutBuffers", "PreviewBuffers"}));
    DWORD v = 0, size = sizeof v;
    RegQueryValueExA(key, "OutBuffers", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    // Of the three values only this one is compared by content; the others are checked by name.
    EXPECT_EQ(v, 16u);
    // The key exists now: the next encoder writes nothing.
    RegDeleteValueA(key, "OutBuffers");
    ASSERT_EQ(CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    f->Release();
    // OutBuffers was deleted by hand after the first creation, so its absence shows that the
    // second one did not write the defaults again.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"AllocBuffers", "PreviewBuffers"}));
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

// A copy of the module in a folder of its own, beside the named engine
// (none when empty); the module's message boxes are answered and kept.
std::vector<std::string> g_boxes;
// Answers at once, so that a refusal does not wait for a user, and keeps the text for comparison;
// caption and flags are dropped.
int Answer(const char* text, const char*, UINT)
{
    g_boxes.push_back(text);
    return IDOK;
}

// The constructor puts the engine in place before it loads the module, and sets the box handler
// before a filter can be created. A step that fails is not reported but leaves factory null, so a
// test checks that member first. The name becomes part of the folder, which gives each copy a path
// of its own.
struct ModuleCopy {
    explicit ModuleCopy(const std::string& name, const std::string& engine)
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "mp2vencode_" + name + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        CopyFileA(RegisteredModule().c_str(), (folder + "mp2vencode.ax").c_str(), FALSE);
        // An engine left by an earlier run would otherwise be found in the case that wants none.
        DeleteFileA((folder + "mpv2engine.dll").c_str());
        if (!engine.empty())
            CopyFileA((TestFolder() + engine).c_str(), (folder + "mpv2engine.dll").c_str(), FALSE);
        // The full path makes this a module separate from the registered one, with its own static
        // data, although both may be loaded in one process.
        module = LoadLibraryA((folder + "mp2vencode.ax").c_str());
        if (!module)
            return;
        using SetHandler = void(__stdcall*)(int (*)(const char*, const char*, UINT));
        auto set = reinterpret_cast<SetHandler>(
            reinterpret_cast<void*>(GetProcAddress(module, "mp2vencode_SetMessageBoxHandler")));
        if (set)
            set(Answer);
        using GetClassObject = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
        // Calling the entry point directly bypasses the registration, which would lead to the
        // registered module instead of this copy.
        auto get =
            reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        if (get)
            get(CLSID_M2vEncoder, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    }
    // The folder and its files stay behind too; the next run copies over them.
    ~ModuleCopy()
    {
        if (factory)
            factory->Release();
        // The module stays loaded: its threads and objects are gone, but
        // Wine's graph may still hold a reference for a moment.
    }
    std::string folder;
    HMODULE module = nullptr;
    IClassFactory* factory = nullptr;
};

TEST(EncoderModule, WrongEnginesRefuseTheFilter)
{
    enctest::ComScope com;
    // An empty engine name leaves no engine in the folder and has a text of its own. The other two
    // put a library there that is refused, and they share one text.
    const struct {
        const char* name;
        const char* engine;
        const char* box;
    } cases[] = {
        {"none", "", "Encoder DLL not found!"},
        {"v3999", "fault_engine_version3999.dll", "Wrong Encoder DLL or DLL not found - please reinstall"},
        {"nofinish", "fault_engine_no_finish.dll", "Wrong Encoder DLL or DLL not found - please reinstall"},
    };
    for (const auto& c : cases) {
        ModuleCopy copy(c.name, c.engine);
        ASSERT_NE(copy.factory, nullptr) << c.name;
        // Drops the boxes of the previous case, since the list outlives each copy.
        g_boxes.clear();
        IBaseFilter* f = nullptr;
        EXPECT_EQ(copy.factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f)), E_UNEXPECTED)
            << c.name;
        EXPECT_EQ(f, nullptr);
        // Compares the whole list, so a second box would fail the test as surely as a wrong text.
        EXPECT_EQ(g_boxes, std::vector<std::string>{c.box}) << c.name;
    }
}

TEST(EncoderModule, LoadingAndUnloadingAreTraced)
{
    // A copy under a name of its own, so that its trace settings are the
    // test's alone.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "mp2vencode_trace\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string module = folder + "mp2vtrace.ax", log = folder + "mp2vtrace.log";
    ASSERT_TRUE(CopyFileA(RegisteredModule().c_str(), module.c_str(), FALSE));
    // The log of an earlier run could satisfy the searches below.
    DeleteFileA(log.c_str());
    const char key[] = "SOFTWARE\\DebugVexa\\mp2vtrace.ax";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD level = 1;
    // Both values are written before the module is loaded, because the loading line itself is
    // expected in the log.
    RegSetValueExA(k, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
    // The size of a REG_SZ value counts the terminating null, hence the + 1.
    RegSetValueExA(k, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(log.c_str()), DWORD(log.size() + 1));
    RegCloseKey(k);
    HMODULE m = LoadLibraryA(module.c_str());
    ASSERT_NE(m, nullptr);
    // Gives up the test's only reference, so that the unloading line is written before the log is
    // read. The module file can be deleted at the end for the same reason: Windows does not delete
    // a loaded image.
    FreeLibrary(m);
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    const std::string text = mvxtest::readWholeText(log);
    EXPECT_NE(
        text.find(
            " : Loading DirectShow Filter:\r\nName: Tervalis MPEG Video Encoder\r\nCLSID: {efd8a271-7391-11d4-...}"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(" : Unloading Tervalis MPEG Video Encoder\r\n"), std::string::npos) << text;
    DeleteFileA(log.c_str());
    DeleteFileA(module.c_str());
}

TEST(EncoderModule, EngineErrorWhileCodingAbortsTheGraph)
{
    enctest::ComScope com;
    // Declared after com and so destroyed before it: the factory is released while com still
    // exists.
    ModuleCopy copy("goperror", "fault_engine_gop_error.dll");
    ASSERT_NE(copy.factory, nullptr);
    IBaseFilter* encoder = nullptr;
    // This engine gets through the checks made at creation; its failure shows only once the graph
    // runs.
    ASSERT_EQ(copy.factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&encoder)), S_OK);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    kit::PushSourceConfig sc;
    sc.types = {enctest::VideoInfoType(MEDIASUBTYPE_YUY2, 352, 288, 16, MAKEFOURCC('Y', 'U', 'Y', '2'))};
    sc.bufferSize = 352 * 288 * 2;
    // Forty flat pictures of 352 x 288 at two bytes a pixel, 202,752 bytes each. At 400,000 units
    // of 100 ns a picture lasts 40 ms, the whole run 1.6 s.
    for (int i = 0; i < 40; ++i) {
        kit::SampleScript s;
        s.data.assign(352 * 288 * 2, static_cast<BYTE>(i * 5));
        s.start = i * 400000LL;
        s.stop = s.start + 400000;
        sc.samples.push_back(s);
    }
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    kit::CaptureSinkConfig kc;
    kc.majortype = GUID_NULL;
    kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(encoder, L"Encoder");
    graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
    // Pin 0 of the encoder is its input and pin 1 its output. PinAt hands over references, which
    // the loop at the end gives back.
    IPin* pins[4] = {enctest::PinAt(static_cast<IBaseFilter*>(source), 0), enctest::PinAt(encoder, 0),
                     enctest::PinAt(encoder, 1), enctest::PinAt(static_cast<IBaseFilter*>(sink), 0)};
    ASSERT_EQ(graph->ConnectDirect(pins[0], pins[1], nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(pins[2], pins[3], nullptr), S_OK);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(control->Run(), S_OK);
    long code = 0;
    LONG_PTR error = 0;
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000, &error), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    // The first parameter of EC_ERRORABORT is the HRESULT of the failure, so this checks the
    // reason and not just the abort.
    EXPECT_EQ(static_cast<HRESULT>(error), VFW_E_RUNTIME_ERROR);
    control->Stop();
    control->Release();
    for (IPin* p : pins)
        p->Release();
    encoder->Release();
    graph->Release();
}

}  // namespace
