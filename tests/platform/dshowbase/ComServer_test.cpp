// The COM server plumbing of a filter module: class objects, aggregation,
// reference counting and unloading, through the registered test module.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include "DShowBase.h"
#include "TestFilterIds.h"

namespace {

// An outer object that aggregates one inner object and counts its own references.
class Outer : public IUnknown {
public:
    LONG refs = 1;
    IUnknown* inner = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
};

struct TestModule {
    HMODULE h = LoadLibraryA("dshowbase_testfilters.dll");
    ~TestModule()
    {
        if (h)
            FreeLibrary(h);
    }
    template <class F> F* Export(const char* name)
    {
        return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(h, name)));
    }
    HRESULT CanUnloadNow() { return Export<HRESULT WINAPI()>("DllCanUnloadNow")(); }
};

}  // namespace

TEST(DShowComServer, AggregatedFilterDelegatesToItsOuterObject)
{
    ComScope com;
    TestModule module;
    ASSERT_NE(module.h, nullptr);
    Outer outer;
    ASSERT_EQ(CoCreateInstance(CLSID_TestInvertFilter, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(outer.refs, 1);  // the inner IUnknown counts on the inner object only

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(outer.refs, 2);
    // Every interface of the inner object answers IUnknown with the outer one.
    IUnknown* identity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    // Interfaces only the outer object has are found through the inner's interfaces.
    IPersist* persist = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestInvertFilter);
    persist->Release();
    filter->Release();
    EXPECT_EQ(outer.refs, 1);

    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(outer.inner->Release(), 0u);  // destroys the inner object
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(DShowComServer, AggregationMustAskForIUnknown)
{
    ComScope com;
    TestModule module;
    Outer outer;
    IBaseFilter* filter = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_TestInvertFilter, &outer, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&filter));
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// The start-up code of the compiler runs DllEntryPoint before DllMain, and
// the module's DllMain runs it again: the module must still be set up once.
TEST(DShowComServer, ModuleIsInitialisedOnce)
{
    HMODULE module = LoadLibraryA("dshowbase_testfilters.dll");
    ASSERT_NE(module, nullptr);
    typedef LONG(WINAPI * CountFn)();
    CountFn count = reinterpret_cast<CountFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "TestInitCalls")));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    FreeLibrary(module);
}

TEST(DShowComServer, ClassObjectsAndServerLocks)
{
    ComScope com;
    TestModule module;
    auto getClassObject = module.Export<HRESULT WINAPI(REFCLSID, REFIID, void**)>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_FilterGraph, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(getClassObject(CLSID_TestInvertFilter, IID_IBaseFilter, &p), E_NOINTERFACE);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_TestInvertFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // A live class object keeps the module loaded; so does a server lock.
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);

    ASSERT_EQ(getClassObject(CLSID_TestInvertFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    IMediaSample* wrong = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMediaSample, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    factory->Release();

    // Pins count on their filter: the filter lives while a pin is held.
    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    IPin* pin[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(pins->Next(3, pin, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    pins->Release();
    EXPECT_EQ(filter->Release(), 2u);
    LPWSTR id = nullptr;
    ASSERT_EQ(pin[0]->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"In");
    CoTaskMemFree(id);
    pin[1]->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    pin[0]->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}
