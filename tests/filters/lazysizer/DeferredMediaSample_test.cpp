// Deferred samples scale on the first read only, and a sample handed back
// unread lets go of its input without scaling.
#include <gtest/gtest.h>

#include "DeferredMemAlloc.h"

namespace {

// Counts the calls and returns whatever result the test sets. The 42 is written even when result
// is a failure, so it marks that scaling ran, not that it succeeded.
struct CountingScaler : DeferredScaler {
    int calls = 0;
    HRESULT result = S_OK;
    HRESULT ScaleInto(IMediaSample*, BYTE* output, LONG) override
    {
        ++calls;
        output[0] = 42;
        return result;
    }
};

// The pool has just two buffers, one for an input and one for an output, so FreeCount shows
// exactly which of them are still held. The new allocator starts without a reference, hence the
// AddRef that the destructor's Release pairs with.
struct Pool {
    explicit Pool(CountingScaler* scaler)
    {
        HRESULT hr = S_OK;
        alloc = new DeferredMemAlloc(scaler, &hr);
        alloc->AddRef();
        ALLOCATOR_PROPERTIES want = {2, 4096, 1, 0}, got = {};
        EXPECT_EQ(alloc->SetProperties(&want, &got), S_OK);
        EXPECT_EQ(alloc->Commit(), S_OK);
    }
    ~Pool()
    {
        alloc->Decommit();
        alloc->Release();
    }
    IMediaSample* Get()
    {
        IMediaSample* s = nullptr;
        EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
        return s;
    }
    DeferredMemAlloc* alloc;
};

// The casts are unchecked, so s must come from a DeferredMemAlloc.
DeferredMediaSample* AsDeferred(IMediaSample* s)
{
    return static_cast<DeferredMediaSample*>(static_cast<CMediaSample*>(s));
}

TEST(DeferredMediaSample, ScalesOnceOnFirstRead)
{
    CountingScaler scaler;
    Pool pool(&scaler);
    IMediaSample* input = pool.Get();
    IMediaSample* out = pool.Get();
    ASSERT_EQ(AsDeferred(out)->Attach(input), S_OK);
    // A sample takes one input; a second Attach is refused while the first is pending.
    EXPECT_EQ(AsDeferred(out)->Attach(input), E_FAIL);
    input->Release();  // the output holds it now
    BYTE* p = nullptr;
    ASSERT_EQ(out->GetPointer(&p), S_OK);
    EXPECT_EQ(p[0], 42);
    ASSERT_EQ(out->GetPointer(&p), S_OK);
    EXPECT_EQ(scaler.calls, 1);
    EXPECT_EQ(pool.alloc->FreeCount(), 1);  // the input went back at the read
    out->Release();
    EXPECT_EQ(pool.alloc->FreeCount(), 2);
}

TEST(DeferredMediaSample, UnreadSampleNeverScalesAndFailureIsEFail)
{
    CountingScaler scaler;
    Pool pool(&scaler);
    IMediaSample* input = pool.Get();
    IMediaSample* out = pool.Get();
    AsDeferred(out)->Attach(input);
    input->Release();
    out->Release();
    // Releasing the output unread must free the input as well, or the count below would be 1.
    EXPECT_EQ(scaler.calls, 0);
    EXPECT_EQ(pool.alloc->FreeCount(), 2);

    scaler.result = E_OUTOFMEMORY;
    input = pool.Get();
    out = pool.Get();
    AsDeferred(out)->Attach(input);
    input->Release();
    BYTE* p = nullptr;
    // The scaler's E_OUTOFMEMORY is not passed on: the reader gets E_FAIL, and both buffers still
    // return to the pool.
    EXPECT_EQ(out->GetPointer(&p), E_FAIL);
    out->Release();
    EXPECT_EQ(pool.alloc->FreeCount(), 2);
}

}  // namespace
