#include "AppRegistry.h"

#include "SettingsAccess.h"

char g_AppRegistryRoot[200] = APP_REGISTRY_ROOT_DEFAULT;

int AppRegGetInt(const char* name, int defaultValue)
{
    return GetSettingInt(g_AppRegistryRoot, name, defaultValue);
}

int AppRegGetString(const char* name, char* buffer, DWORD size)
{
    return GetSettingString(g_AppRegistryRoot, name, buffer, &size);
}

int AppRegSetString(const char* name, const char* text)
{
    // The text is stored with its terminating NUL, so that every reader of
    // the value (ours or the platform's) finds a terminated text.
    return SetSettingString(g_AppRegistryRoot, name, text);
}

int AppRegDeleteValue(const char* name)
{
    return DeleteSetting(g_AppRegistryRoot, name);
}
