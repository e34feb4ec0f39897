// The module's exported configuration and registry functions, called the
// way an outside program would, and the defaults a new filter reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include <RegistryTestKey.h>

#include "AudioSettings.h"
#include "MpaTestSupport.h"
#include "TraceFile.h"

namespace {

typedef int (*GetValueFn)(const char*, int);
typedef int (*SetValueFn)(const char*, int);
typedef int (*GetStringFn)(const char*, char*, int);
typedef int (*SetStringFn)(const char*, const char*);
typedef int (*SetAppKeyFn)(const char*);
typedef int (*KeyIntFn)(const char*, const char*, int);
typedef int (*GetKeyStringFn)(const char*, const char*, char*, int);
typedef int (*SetKeyStringFn)(const char*, const char*, const char*);

template <typename T> T Export(HMODULE m, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

struct Module {
    Module() : handle(LoadLibraryA(MPAUDENC_DLL)) {}
    ~Module()
    {
        if (handle) {
            if (auto setKey = Export<SetAppKeyFn>(handle, "vexaPeg_SetAppKey"))
                setKey("SOFTWARE\\Tervalis\\vexaPEG");
            FreeLibrary(handle);
        }
    }
    HMODULE handle;
};

TEST(MpaConfigExports, ValuesRoundTripUnderTheAppKey)
{
    Module m;
    ASSERT_TRUE(m.handle) << MPAUDENC_DLL;
    auto setKey = Export<SetAppKeyFn>(m.handle, "vexaPeg_SetAppKey");
    auto getValue = Export<GetValueFn>(m.handle, "vexaPeg_GetConfigValue");
    auto setValue = Export<SetValueFn>(m.handle, "vexaPeg_SetConfigValue");
    auto getString = Export<GetStringFn>(m.handle, "vexaPeg_GetConfigString");
    auto setString = Export<SetStringFn>(m.handle, "vexaPeg_SetConfigString");
    ASSERT_TRUE(setKey && getValue && setValue && getString && setString);

    RegistryTestKey key;
    ASSERT_EQ(setKey(key.Path()), 0);
    EXPECT_EQ(getValue("Missing", 17), 17);
    EXPECT_EQ(setValue("Quality", 3), 3);
    EXPECT_EQ(getValue("Quality", 17), 3);
    char text[64] = {};
    EXPECT_EQ(getString("Name", text, sizeof text), -1);
    EXPECT_EQ(setString("Name", "Layer II"), 0);
    EXPECT_EQ(getString("Name", text, sizeof text), 0);
    EXPECT_STREQ(text, "Layer II");

    // The registry functions themselves, by their own names.
    auto getInt = Export<KeyIntFn>(m.handle, "getRegistryKeyInt");
    auto setInt = Export<KeyIntFn>(m.handle, "setRegistryKeyInt");
    auto getKeyString = Export<GetKeyStringFn>(m.handle, "getRegistryKeyString");
    auto setKeyString = Export<SetKeyStringFn>(m.handle, "setRegistryKeyString");
    ASSERT_TRUE(getInt && setInt && getKeyString && setKeyString);
    EXPECT_EQ(getInt(key.Path(), "Quality", 0), 3);
    EXPECT_EQ(setInt(key.Path(), "Other", 9), 9);
    EXPECT_EQ(getValue("Other", 0), 9);
    EXPECT_EQ(setKeyString(key.Path(), "Text", "abc"), 0);
    EXPECT_EQ(getKeyString(key.Path(), "Text", text, sizeof text), 0);
    EXPECT_STREQ(text, "abc");
    RegDeleteTreeA(HKEY_CURRENT_USER, key.Path());
}

TEST(MpaConfigExports, AppKeyOf255CharactersFitsAndLongerIsRefused)
{
    Module m;
    ASSERT_TRUE(m.handle);
    auto setKey = Export<SetAppKeyFn>(m.handle, "vexaPeg_SetAppKey");
    auto getValue = Export<GetValueFn>(m.handle, "vexaPeg_GetConfigValue");
    auto setValue = Export<SetValueFn>(m.handle, "vexaPeg_SetConfigValue");
    RegistryTestKey key;
    std::string longKey = std::string(key.Path()) + "\\";
    longKey.append(255 - longKey.size(), 'k');
    ASSERT_EQ(longKey.size(), 255u);
    ASSERT_EQ(setKey(longKey.c_str()), 0);
    EXPECT_EQ(setValue("Deep", 5), 5);
    EXPECT_EQ(getValue("Deep", 0), 5);
    const std::string tooLong = longKey + "x";
    EXPECT_NE(setKey(tooLong.c_str()), 0);
    EXPECT_EQ(getValue("Deep", 0), 5) << "the key in use stays";
    RegDeleteTreeA(HKEY_CURRENT_USER, key.Path());
}

TEST(MpaConfigExports, NewFilterTracesItsDefaults)
{
    TraceFile trace;
    EncoderRef f;
    ASSERT_TRUE(f.object);
    EXPECT_TRUE(trace.Has("AudioSettings: psy=1, lay=2, br=224 samp=0"));
    EXPECT_TRUE(trace.Has("vexaPeg detected"));
    EXPECT_EQ(AudioSettingsKeyForHost("C:\\Program Files\\Morvantix\\Morvantix.exe"), nullptr);
}

}  // namespace
