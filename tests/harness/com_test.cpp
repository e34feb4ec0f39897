#include <gtest/gtest.h>
#include "comserver.h"

// The server was registered with regsvr32 before the tests ran; creation
// goes through the registry exactly as the program creates its filters.
TEST(ComServer, CreatedByClassIdAfterRegistration)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IHarnessAnswer* answer = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_HarnessObject, nullptr, CLSCTX_INPROC_SERVER, IID_IHarnessAnswer,
                                  reinterpret_cast<void**>(&answer));
    ASSERT_EQ(hr, S_OK);
    LONG value = 0;
    EXPECT_EQ(answer->GetAnswer(&value), S_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(answer->Release(), 0u);
    CoUninitialize();
}

TEST(ComServer, UnknownInterfaceIsRefused)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IClassFactory* unexpected = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_HarnessObject, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                                  reinterpret_cast<void**>(&unexpected));
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(unexpected, nullptr);
    CoUninitialize();
}
