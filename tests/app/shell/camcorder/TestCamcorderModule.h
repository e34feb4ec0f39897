// The test camcorder's module loaded into a test: its script and the
// registration of its devices, which it removes again when it goes.
#pragma once

#include <windows.h>

#include "TestCamcorder.h"

struct TestCamcorderModule {
    TestCamcorderModule()
    {
        module = LoadLibraryA("shell_test_camcorder.dll");
        if (module) {
            script = Export<TestCamcorderScript* (*)()>("TestCamcorder_Script")();
            registerDevices = Export<HRESULT (*)(int)>("TestCamcorder_Register");
        }
    }
    ~TestCamcorderModule()
    {
        if (registerDevices)
            registerDevices(0);
    }
    // A camera that answers every query, plays the DV file and has done
    // nothing yet.
    void PlayAsCamera(const char* dvFile)
    {
        script->deviceType = 4996;
        script->capabilityResult = S_OK;
        script->modeCount = 0;
        script->framesDelivered = 0;
        lstrcpynA(script->dvFile, dvFile, MAX_PATH);
    }
    TestCamcorderModule(const TestCamcorderModule&) = delete;
    TestCamcorderModule& operator=(const TestCamcorderModule&) = delete;

    // An export by its own type (through a plain function pointer, which
    // any function pointer converts to without a warning).
    template <typename Function>
    Function Export(const char* name)
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }

    HMODULE module = nullptr;
    TestCamcorderScript* script = nullptr;
    HRESULT (*registerDevices)(int) = nullptr;
};
