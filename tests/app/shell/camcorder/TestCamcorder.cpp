/*
 * Two DirectShow source filters built on one class, with a flag that picks DV or RGB behaviour.
 * The factory table at the end creates them, each filter builds its own pins, and each pin fills
 * samples on its streaming thread. Both the pins and the device interfaces go through Script(), so
 * what a test writes there steers a running graph, and what the graph does comes back the same
 * way. Frame data is cached per process under g_framesLock, which must be held for as long as the
 * cached vector is in use. Registration is one function taking a device mask, and the standard DLL
 * entry points just call it.
 */
#include "TestCamcorder.h"

#include <DShowBase.h>
#include <Source.h>
#include <dvdmedia.h>
#include <edevdefs.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "selectany_guid.h"

// {5C6B3D10-4A1E-4E7B-9A51-2D1F3C0B7E01}
MVX_SELECTANY_GUID(CLSID_TestCamcorder, 0x5C6B3D10, 0x4A1E, 0x4E7B, 0x9A, 0x51, 0x2D, 0x1F, 0x3C, 0x0B, 0x7E, 0x01);
// {5C6B3D10-4A1E-4E7B-9A51-2D1F3C0B7E02}
MVX_SELECTANY_GUID(CLSID_TestWebcam, 0x5C6B3D10, 0x4A1E, 0x4E7B, 0x9A, 0x51, 0x2D, 0x1F, 0x3C, 0x0B, 0x7E, 0x02);

namespace {

// The script lies in named shared memory: a test that starts the program
// scripts the camcorder the program's graph loads, and reads what it did.
TestCamcorderScript& Script()
{
    // Set up once, on the first call, and kept for the life of the process: the mapping handle and
    // view stay open because callers hold on to the returned pointer.
    static TestCamcorderScript* script = [] {
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(TestCamcorderScript), "MvxTestCamcorderScript");
        // GetLastError has to be read straight after the create call, before MapViewOfFile can
        // change it. An existing mapping still gives a valid handle, so the error code is the one
        // sign of who came first.
        const bool created = mapping && GetLastError() != ERROR_ALREADY_EXISTS;
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TestCamcorderScript)) : nullptr;
        // Fallback when the mapping or its view fails: the filters still work, but the script is
        // then private to this process.
        static TestCamcorderScript local = {};
        TestCamcorderScript* shared = view ? static_cast<TestCamcorderScript*>(view) : &local;
        // Whoever creates the memory sets the defaults. A process that joins later must leave the
        // contents alone, or it would wipe what the test has already scripted.
        if (created || !view) {
            *shared = TestCamcorderScript{};
            shared->deviceType = ED_DEVTYPE_VCR;
        }
        return shared;
    }();
    return *script;
}

// One PAL DV frame: 12 DIF sequences of 150 blocks of 80 bytes, 12 * 150 * 80 = 144000.
const long kFrameBytes = 144000;
// In units of 100 ns: 400000 is 40 ms, or 25 frames a second.
const REFERENCE_TIME kFrameTime = 400000;

// The capture and preview pins fill their samples on threads of their own:
// the frames are loaded and read under one lock, so neither sees the other's
// half-loaded vector.
std::mutex g_framesLock;

// The frames of the DV file, read once. Called with g_framesLock held.
const std::vector<BYTE>& Frames()
{
    // The cache is keyed by path alone: a new dvFile in the script reloads it, while the same path
    // keeps the frames already read. A reload changes this vector in place, so a reference to it
    // is good only while the lock is held.
    static std::vector<BYTE> frames;
    static std::string loaded;
    if (loaded != Script().dvFile) {
        frames.clear();
        // Noted before the file is opened, so a path that can't be opened leaves an empty vector
        // and isn't tried again on each frame.
        loaded = Script().dvFile;
        if (FILE* f = std::fopen(Script().dvFile, "rb")) {
            BYTE buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                frames.insert(frames.end(), buffer, buffer + n);
            std::fclose(f);
        }
        // Drops a partial last frame, so that the size is a whole multiple of a frame: 300000
        // bytes become 2 frames, 288000 bytes.
        frames.resize(frames.size() / kFrameBytes * kFrameBytes);
    }
    return frames;
}

void DvType(CMediaType* mt)
{
    DVINFO info = {};
    // PAL (the 50/60 flag) and 48 kHz (rate code 0).
    info.dwDVVAuxSrc = 0x00200000;
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Interleaved);
    mt->SetSubtype(&MEDIASUBTYPE_dvsd);
    mt->SetFormatType(&FORMAT_DvInfo);
    mt->SetSampleSize(kFrameBytes);
    // SetFormat copies the block, so the local structure may go out of scope afterwards.
    mt->SetFormat(reinterpret_cast<BYTE*>(&info), sizeof(info));
}

// One output pin of either device. It reports its category through IKsPropertySet, offers a single
// media type and paces its own frames; m_frame and m_start belong to its streaming thread.
class CameraPin : public CSourceStream, public IKsPropertySet {
public:
    CameraPin(HRESULT* phr, CSource* filter, LPCWSTR name, const GUID& category, bool dv)
        : CSourceStream("test camera pin", phr, filter, name), m_category(category), m_bDv(dv)
    {
    }
    // Both base classes bring in IUnknown; the macro gives one set of its methods, which forward
    // to the owner.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    // The pin category, as capture graph builders ask for it.
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override
    {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY)
            return E_PROP_SET_UNSUPPORTED;
        // The size is reported before the data pointer is checked, so a caller can pass null data
        // to learn how much room it needs. A buffer that is too small also gets the size, along
        // with the error.
        if (returned)
            *returned = sizeof(GUID);
        if (!data)
            return S_OK;
        if (size < sizeof(GUID))
            return E_UNEXPECTED;
        *static_cast<GUID*>(data) = m_category;
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override
    {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY)
            return E_PROP_SET_UNSUPPORTED;
        // Get only, in line with Set, which refuses everything.
        if (support)
            *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }

    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position < 0)
            return E_INVALIDARG;
        // A success code, not an error: it ends the enumeration of types after the single one at
        // position 0.
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        if (m_bDv) {
            DvType(mt);
            return S_OK;
        }
        VIDEOINFOHEADER vih = {};
        vih.AvgTimePerFrame = kFrameTime;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 320;
        vih.bmiHeader.biHeight = 240;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        // A row is 320 * 3 = 960 bytes, already a multiple of 4, so no row padding is needed:
        // 230400 bytes in all.
        vih.bmiHeader.biSizeImage = 320 * 240 * 3;
        mt->InitMediaType();
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(&MEDIASUBTYPE_RGB24);
        mt->SetFormatType(&FORMAT_VideoInfo);
        mt->SetSampleSize(vih.bmiHeader.biSizeImage);
        mt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        const long size = m_bDv ? kFrameBytes : 320 * 240 * 3;
        // The downstream pin's wishes are kept where they are larger. A DV request for 2 buffers
        // of 65536 bytes becomes 4 of 144000.
        request->cBuffers = request->cBuffers > 4 ? request->cBuffers : 4;
        request->cbBuffer = request->cbBuffer > size ? request->cbBuffer : size;
        if (request->cbAlign < 1)
            request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = allocator->SetProperties(request, &actual);
        // SetProperties may succeed and still grant less than was asked. FillBuffer copies a full
        // frame without checking the room, so a smaller buffer must fail the connection here.
        return FAILED(hr) ? hr : actual.cbBuffer >= size ? S_OK : E_FAIL;
    }
    HRESULT OnThreadStartPlay() override
    {
        // Runs on the streaming thread each time streaming starts, so a restarted graph plays from
        // the first frame with time stamps from zero.
        m_start = GetTickCount();
        m_frame = 0;
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* sample) override
    {
        // S_FALSE tells the base class to end the stream: the webcam connects but delivers no
        // frames.
        if (!m_bDv)
            return S_FALSE;
        {
            // Looks for frames before the wait, so that a missing file ends the stream at once.
            // The lock is released before the sleep, or one pin's wait would hold up the other.
            std::lock_guard<std::mutex> lock(g_framesLock);
            if (Frames().empty())
                return S_FALSE;
        }
        // A live device: one frame every 40 ms.
        const DWORD due = m_start + static_cast<DWORD>(m_frame * 40);
        const DWORD now = GetTickCount();
        // The signed difference stays right when the tick count wraps: due 5 and now 0xFFFFFFFB
        // give 10 ms. A late frame gives zero or less and goes out without a wait, so the pin
        // catches up with its schedule.
        if (static_cast<LONG>(due - now) > 0)
            Sleep(due - now);
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        {
            std::lock_guard<std::mutex> lock(g_framesLock);
            // Asked for again after the sleep, since the script may have named another file
            // meanwhile; the copy stays under the lock for the same reason.
            const std::vector<BYTE>& frames = Frames();
            if (frames.empty())
                return S_FALSE;
            const size_t count = frames.size() / kFrameBytes;
            // The file plays in a loop: with 100 frames loaded, frame 250 is a copy of frame 50.
            memcpy(buffer, frames.data() + (m_frame % count) * kFrameBytes, kFrameBytes);
        }
        sample->SetActualDataLength(kFrameBytes);
        // Times follow the running frame number and don't jump back when the file loops: frame 250
        // starts at 100000000 units, 10 seconds.
        REFERENCE_TIME start = m_frame * kFrameTime, stop = start + kFrameTime;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        ++m_frame;
        // Preview frames aren't counted. The increment is interlocked because the counter lies in
        // memory other processes may be using, and it happens as the sample is filled, before the
        // base class passes it on.
        if (m_category == PIN_CATEGORY_CAPTURE)
            InterlockedIncrement(reinterpret_cast<LONG*>(&Script().framesDelivered));
        return S_OK;
    }

private:
    GUID m_category;
    bool m_bDv;
    DWORD m_start = 0;
    LONGLONG m_frame = 0;
};

// The filter behind both devices. With m_bDv set it exposes the external device interfaces and
// answers them from the script; nearly all their methods return E_NOTIMPL.
class TestCamera : public CSource, public IAMExtDevice, public IAMExtTransport, public IAMTimecodeReader {
public:
    // The factory table takes functions of this signature, which has no room for the device flag,
    // so each device gets its own entry.
    static CUnknown* WINAPI CreateCamcorder(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, true); }
    static CUnknown* WINAPI CreateWebcam(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, false); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The webcam has these methods too, as it is the same class, but its queries skip to the
        // base class, so a program sees a plain capture filter.
        if (m_bDv) {
            if (riid == IID_IAMExtDevice)
                return GetInterface(static_cast<IAMExtDevice*>(this), ppv);
            if (riid == IID_IAMExtTransport)
                return GetInterface(static_cast<IAMExtTransport*>(this), ppv);
            if (riid == IID_IAMTimecodeReader)
                return GetInterface(static_cast<IAMTimecodeReader*>(this), ppv);
        }
        return CSource::NonDelegatingQueryInterface(riid, ppv);
    }

    // IAMExtDevice and IAMExtTransport share GetCapability: the device type.
    STDMETHODIMP GetCapability(LONG capability, LONG* value, double*) override
    {
        if (capability != ED_DEVCAP_DEVICE_TYPE || !value)
            return E_NOTIMPL;
        // A scripted failure is returned as it is, with the value left untouched. Any scripted
        // success code comes back as S_OK.
        if (FAILED(Script().capabilityResult))
            return Script().capabilityResult;
        *value = Script().deviceType;
        return S_OK;
    }
    STDMETHODIMP get_ExternalDeviceID(LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExternalDeviceVersion(LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DevicePower(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DevicePower(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Calibrate(HEVENT, LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_DevicePort(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_DevicePort(LONG*) override { return E_NOTIMPL; }

    STDMETHODIMP put_MediaState(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_MediaState(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_LocalControl(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocalControl(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatus(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTransportBasicParameters(LONG, LONG*, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTransportBasicParameters(LONG, LONG, LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetTransportVideoParameters(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTransportVideoParameters(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetTransportAudioParameters(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTransportAudioParameters(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP put_Mode(LONG mode) override
    {
        // The log holds 64 entries. Later modes are still accepted but not recorded, so get_Mode
        // then keeps answering the 64th.
        if (Script().modeCount < 64)
            Script().modes[Script().modeCount++] = mode;
        return S_OK;
    }
    STDMETHODIMP get_Mode(LONG* mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = Script().modeCount ? Script().modes[Script().modeCount - 1] : ED_MODE_STOP;
        return S_OK;
    }
    STDMETHODIMP put_Rate(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Rate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetChase(LONG*, LONG*, HEVENT*) override { return E_NOTIMPL; }
    STDMETHODIMP SetChase(LONG, LONG, HEVENT) override { return E_NOTIMPL; }
    STDMETHODIMP GetBump(LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBump(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_AntiClogControl(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_AntiClogControl(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetEditPropertySet(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEditPropertySet(LONG*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetEditProperty(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEditProperty(LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_EditStart(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP put_EditStart(LONG) override { return E_NOTIMPL; }

    STDMETHODIMP GetTCRMode(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTCRMode(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP put_VITCLine(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_VITCLine(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE sample) override
    {
        if (!sample)
            return E_POINTER;
        // The caller must fill in dwFlags before the call to say what it wants read.
        if (sample->dwFlags != ED_DEVCAP_TIMECODE_READ)
            return E_INVALIDARG;
        // The packed value is passed on unchanged; the other fields of the sample keep what the
        // caller put there.
        sample->timecode.dwFrames = Script().timecodeFrames;
        return S_OK;
    }

private:
    TestCamera(LPUNKNOWN outer, HRESULT* phr, bool dv)
        : CSource(dv ? "Test DV Camcorder" : "Test Webcam", outer, dv ? CLSID_TestCamcorder : CLSID_TestWebcam, phr),
          m_bDv(dv)
    {
        // The pins attach themselves to the filter.
        new CameraPin(phr, this, L"Capture", PIN_CATEGORY_CAPTURE, dv);
        // The webcam has just the capture pin.
        if (dv)
            new CameraPin(phr, this, L"Preview", PIN_CATEGORY_PREVIEW, dv);
    }
    static CUnknown* Make(LPUNKNOWN outer, HRESULT* phr, bool dv)
    {
        // The nothrow form gives null when the filter's own memory can't be had, which is then
        // reported through phr.
        TestCamera* camera = new (std::nothrow) TestCamera(outer, phr, dv);
        if (!camera && phr)
            *phr = E_OUTOFMEMORY;
        return camera;
    }

    bool m_bDv;
};

const AMOVIESETUP_MEDIATYPE sudDv = {&MEDIATYPE_Interleaved, &MEDIASUBTYPE_dvsd};
const AMOVIESETUP_MEDIATYPE sudRgb = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
// The setup structure wants a non-const name, hence the cast. The flags say: not rendered, an
// output, not optional in number, a single instance.
const AMOVIESETUP_PIN sudCamcorderPin = {const_cast<LPWSTR>(L"Capture"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL,
                                         nullptr, 1, &sudDv};
const AMOVIESETUP_PIN sudWebcamPin = {const_cast<LPWSTR>(L"Capture"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL,
                                      nullptr, 1, &sudRgb};
// This merit keeps the filter out of automatic graph building; programs find it by listing the
// video input category.
const AMOVIESETUP_FILTER sudCamcorder = {&CLSID_TestCamcorder, L"Test DV Camcorder", MERIT_DO_NOT_USE, 1,
                                         &sudCamcorderPin};
const AMOVIESETUP_FILTER sudWebcam = {&CLSID_TestWebcam, L"Test Webcam", MERIT_DO_NOT_USE, 1, &sudWebcamPin};

}  // namespace

// The base classes' class factory looks up this table and its count by name, so both must stay
// outside the unnamed namespace.
CFactoryTemplate g_Templates[] = {
    {L"Test DV Camcorder", &CLSID_TestCamcorder, TestCamera::CreateCamcorder, nullptr, &sudCamcorder},
    {L"Test Webcam", &CLSID_TestWebcam, TestCamera::CreateWebcam, nullptr, &sudWebcam},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" TestCamcorderScript* TestCamcorder_Script()
{
    return &Script();
}

extern "C" HRESULT TestCamcorder_Register(int devices)
{
    WCHAR path[MAX_PATH] = {};
    HMODULE self = nullptr;
    // Looks the module up by an address inside it, which gives this DLL and not the program that
    // loaded it. The reference count is left alone, so there is no handle to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&TestCamcorder_Register), &self);
    GetModuleFileNameW(self, path, MAX_PATH);
    IFilterMapper2* mapper = nullptr;
    // The calling thread must have COM initialised, or this fails and nothing is changed.
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    const struct {
        int bit;
        const AMOVIESETUP_FILTER* setup;
    } devicesTable[] = {{TestDeviceCamcorder, &sudCamcorder}, {TestDeviceWebcam, &sudWebcam}};
    for (const auto& d : devicesTable) {
        const bool on = (devices & d.bit) != 0;
        // The old category entry goes first for every device, wanted or not. The result is
        // ignored, as there may be no entry to remove.
        AMovieSetupRegisterFilter2(d.setup, mapper, FALSE, &CLSID_VideoInputDeviceCategory);
        if (on) {
            HRESULT step = AMovieSetupRegisterServer(*d.setup->clsID, d.setup->strName, path);
            if (SUCCEEDED(step))
                step = AMovieSetupRegisterFilter2(d.setup, mapper, TRUE, &CLSID_VideoInputDeviceCategory);
            // A failure doesn't stop the loop, so the other device is still handled; if both fail,
            // the later code is returned.
            if (FAILED(step))
                hr = step;
        } else {
            // With a mask of 1 the camcorder is registered and the webcam ends up here. Removal
            // results aren't reported, so a mask of 0 returns S_OK once the mapper exists.
            AMovieSetupUnregisterServer(*d.setup->clsID);
        }
    }
    mapper->Release();
    return hr;
}

STDAPI DllRegisterServer()
{
    return TestCamcorder_Register(TestDeviceCamcorder | TestDeviceWebcam);
}

STDAPI DllUnregisterServer()
{
    return TestCamcorder_Register(0);
}
