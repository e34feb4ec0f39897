/*
 * Checks the sample grabber wrapper from its callback object up to saving a kept frame as a bitmap
 * file. Real clips are run through a graph by GrabberRun, whose recorder notes buffers and
 * threads; afterwards the kept sample is read with GetCurrentBuffer and written with SaveBitmap.
 * KeptSample replaces the grabber where a sample of an exact length is needed. The cases that fail
 * must return false and leave no file behind, so old output is mostly deleted before a path is
 * used again.
 */
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include "GrabberRun.h"
#include "TestFiles.h"
#include "nBuffer.h"

using DirectShow::iSampleGrabberCB;
using DirectShow::nSampleGrabber;

namespace {

// Overrides just the sample callback, so the buffer callback falls through to what the base class
// does by default.
class SampleOnly : public iSampleGrabberCB {
public:
    void OnSample(double, IMediaSample*) override { ++samples; }
    int samples = 0;
};

// Reads a value at any offset. It copies bytes because BMP fields such as the DWORD at offset 2
// are not aligned, and gives zero when the file is too short, so that a check fails instead of
// reading past the end.
template <class T> T At(const std::vector<unsigned char>& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A grabber that keeps a sample of a chosen length, connected with an
// uncompressed RGB24 picture of 320 x 240.
class KeptSample : public ISampleGrabber {
public:
    explicit KeptSample(long length) : bytes(static_cast<size_t>(length), 0x5A) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ISampleGrabber)
            return E_NOINTERFACE;
        *ppv = static_cast<ISampleGrabber*>(this);
        AddRef();
        return S_OK;
    }
    // Fixed counts, since the object lives on the test's stack and no caller may end its life.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetOneShot(BOOL) override { return S_OK; }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP GetConnectedMediaType(AM_MEDIA_TYPE* type) override
    {
        DirectShow::nMediaType rgb;
        rgb.SetRGBVideo(24, {320, 240});
        *type = rgb;
        // The assignment above copied only the pointer to rgb's block, which goes away with rgb on
        // return. The caller therefore gets a block of its own from the task allocator.
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(rgb.cbFormat));
        memcpy(type->pbFormat, rgb.pbFormat, rgb.cbFormat);
        return S_OK;
    }
    STDMETHODIMP SetBufferSamples(BOOL) override { return S_OK; }
    // Works in two steps like the real interface: a null buffer asks for the length, and a second
    // call fetches the bytes. A stated size that is too small is refused before anything is
    // copied.
    STDMETHODIMP GetCurrentBuffer(long* size, long* buffer) override
    {
        long length = static_cast<long>(bytes.size());
        if (buffer) {
            if (*size < length)
                return E_OUTOFMEMORY;
            memcpy(buffer, bytes.data(), bytes.size());
        }
        *size = length;
        return S_OK;
    }
    STDMETHODIMP GetCurrentSample(IMediaSample**) override { return E_NOTIMPL; }
    STDMETHODIMP SetCallback(ISampleGrabberCB*, long) override { return S_OK; }

    std::vector<unsigned char> bytes;
};

}  // namespace

TEST(SampleGrabberCallback, IsNotCountedAndAnswersItsOwnInterfaces)
{
    SampleOnly callback;
    // The address just past the object cannot be mistaken for one of its interfaces, so any write
    // to out would show.
    void* out = &callback + 1;  // a value that must survive a refusal
    EXPECT_EQ(callback.QueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(out, static_cast<void*>(&callback + 1));
    EXPECT_EQ(callback.QueryInterface(IID_ISampleGrabberCB, &out), S_OK);
    EXPECT_EQ(out, static_cast<ISampleGrabberCB*>(&callback));
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, &out), S_OK);
    // The same numbers come back however often it is called, so the callback's owner alone decides
    // how long it lives.
    EXPECT_EQ(callback.AddRef(), 2u);
    EXPECT_EQ(callback.AddRef(), 2u);
    EXPECT_EQ(callback.Release(), 1u);

    // Overriding only OnSample: buffer callbacks reach nothing, both say S_OK.
    BYTE data[4] = {};
    EXPECT_EQ(callback.BufferCB(0.5, data, 4), S_OK);
    EXPECT_EQ(callback.samples, 0);
    // SampleCB passes the call on to OnSample even when the sample is null.
    EXPECT_EQ(callback.SampleCB(0.5, nullptr), S_OK);
    EXPECT_EQ(callback.samples, 1);
}

TEST(SampleGrabber, CreateAndReleaseGiveBackBothParts)
{
    ComScope com;
    nSampleGrabber grabber;
    DirectShow::iBaseFilter& filter = grabber;
    DirectShow::iSampleGrabber& config = grabber;
    // With nothing created yet there is nothing to give back, which is reported as false.
    EXPECT_FALSE(grabber.Release());
    ASSERT_TRUE(grabber.Create());
    IBaseFilter* first = filter;  // the filter part queries the same object
    ASSERT_NE(first, nullptr);
    ISampleGrabber* firstConfig = config;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    // COM asks that one object always answers IUnknown with the same pointer, so equal pointers
    // prove that both parts belong to one grabber.
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    firstConfig->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    b->Release();

    // A second Create gives back the first grabber: our reference is its last.
    ASSERT_TRUE(grabber.Create());
    // A count of 0 means that the filter part and the configuration part both let go of the first
    // grabber.
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_NE(static_cast<IBaseFilter*>(filter), nullptr);

    EXPECT_TRUE(grabber.Release());
    EXPECT_FALSE(grabber.Release());
    EXPECT_EQ(filter.GetHeld(), nullptr);
    EXPECT_EQ(config.GetHeld(), nullptr);
    nBuffer buffer;
    // After the release, the calls that need a grabber have to fail cleanly with false.
    EXPECT_FALSE(grabber.GetCurrentBuffer(buffer));
    EXPECT_FALSE(grabber.SaveBitmap(FixturePath("never.bmp").c_str()));
}

TEST(SampleGrabber, GrabsRgb24FramesOnTheStreamingThreadAndSavesABitmap)
{
    ComScope com;
    GrabberRun run;
    ASSERT_TRUE(run.Build(FixturePath("rgb24.avi").c_str(), MEDIATYPE_Video, MEDIASUBTYPE_RGB24));
    ASSERT_TRUE(run.RunToEnd());
    EXPECT_EQ(run.recorder.buffers, 5);
    EXPECT_EQ(run.recorder.lastLength, 320 * 240 * 3);
    // All buffers came on one thread, and the next check shows that it is not the thread running
    // the test.
    ASSERT_EQ(run.recorder.threads.size(), 1u);
    EXPECT_NE(*run.recorder.threads.begin(), GetCurrentThreadId());

    nBuffer frame;
    ASSERT_TRUE(run.grabber.GetCurrentBuffer(frame));
    // 320 x 240 x 3 bytes.
    ASSERT_EQ(frame.size, 230400u);

    std::string path = FixturePath("grabbed_test.bmp");
    // A file left by an earlier run would otherwise pass for the one written now.
    DeleteFileA(path.c_str());
    ASSERT_TRUE(run.grabber.SaveBitmap(path.c_str()));
    std::vector<unsigned char> bmp = mvxtest::readWholeFile(path);
    // A 14-byte file header and a 40-byte picture header come before the 230400 bytes of pixels,
    // which therefore start at offset 54.
    ASSERT_EQ(bmp.size(), 230454u);
    EXPECT_EQ(At<WORD>(bmp, 0), 0x4D42);
    EXPECT_EQ(At<DWORD>(bmp, 2), 230454u);
    EXPECT_EQ(At<DWORD>(bmp, 6), 0u);
    EXPECT_EQ(At<DWORD>(bmp, 10), 54u);
    EXPECT_EQ(At<DWORD>(bmp, 14), 40u);
    EXPECT_EQ(At<LONG>(bmp, 18), 320);
    // A positive height means that the rows are stored from the bottom up, the order in which the
    // grabber delivered them, so the pixels can be compared byte for byte.
    EXPECT_EQ(At<LONG>(bmp, 22), 240);
    EXPECT_EQ(At<WORD>(bmp, 28), 24);
    EXPECT_EQ(memcmp(bmp.data() + 54, frame.data, frame.size), 0);

    // A folder that does not exist: false, and nothing written.
    std::string nowhere = FixturePath("no such folder\\frame.bmp");
    EXPECT_FALSE(run.grabber.SaveBitmap(nowhere.c_str()));
    EXPECT_EQ(GetFileAttributesA(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SampleGrabber, SaveBitmapNeedsAVideoInfoHeader)
{
    ComScope com;
    {
        // Audio samples are kept, but there is no picture header for them.
        GrabberRun run;
        ASSERT_TRUE(run.Build(FixturePath("av.avi").c_str(), MEDIATYPE_Audio, MEDIASUBTYPE_PCM, true));
        ASSERT_TRUE(run.RunToEnd());
        nBuffer kept;
        // Reading the kept sample works for any media type; only saving needs a picture format.
        EXPECT_TRUE(run.grabber.GetCurrentBuffer(kept));
        EXPECT_GT(kept.size, 0u);
        std::string path = FixturePath("audio_test.bmp");
        DeleteFileA(path.c_str());
        EXPECT_FALSE(run.grabber.SaveBitmap(path.c_str()));
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    {
        // Not connected, nothing kept.
        nSampleGrabber grabber;
        ASSERT_TRUE(grabber.Create());
        nBuffer none;
        // A grabber that was created but never connected has no sample, and the buffer must stay
        // empty.
        EXPECT_FALSE(grabber.GetCurrentBuffer(none));
        EXPECT_EQ(none.size, 0u);
        std::string path = FixturePath("unconnected_test.bmp");
        EXPECT_FALSE(grabber.SaveBitmap(path.c_str()));
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(SampleGrabber, SaveBitmapRefusesAKeptSampleShorterThanItsPicture)
{
    struct Case {
        long kept;
        bool saved;
    };
    // The picture needs 320 x 240 x 3 = 230400 bytes. Exactly that many are saved, while one byte
    // fewer is already refused.
    const Case cases[] = {{230400, true}, {230399, false}, {1, false}};
    ComScope com;
    for (const Case& c : cases) {
        KeptSample fake(c.kept);
        DirectShow::iSampleGrabber grabber(&fake);
        std::string path = FixturePath("kept_test.bmp");
        DeleteFileA(path.c_str());
        EXPECT_EQ(grabber.SaveBitmap(path.c_str()), c.saved) << c.kept;
        // The refused cases leave no file, which reads back as zero bytes.
        std::vector<unsigned char> bmp = mvxtest::readWholeFile(path);
        EXPECT_EQ(bmp.size(), c.saved ? 230454u : 0u) << c.kept;
    }
}
