// CMediaSample and the memory allocator.
#include <gtest/gtest.h>

#include "DShowBase.h"
#include "KitTypes.h"

#include <process.h>

namespace {

// Tests the memory allocator and its samples directly, without pins or a graph. Allocator owns one
// reference for the length of a test and shortens the property calls. Each test follows the order
// the allocator demands: set the properties, commit, get buffers, release them. Between those
// steps it checks the error for a call that comes too early or too late. Samples return to the
// allocator on their last Release, which wakes waiters, completes a pending decommit and resets
// the sample's state.
struct Allocator {
    IMemAllocator* a = nullptr;
    Allocator() { CreateMemoryAllocator(&a); }
    ~Allocator()
    {
        if (a)
            a->Release();
    }
    HRESULT Set(long count, long size, long align = 1, long prefix = 0, ALLOCATOR_PROPERTIES* actual = nullptr)
    {
        ALLOCATOR_PROPERTIES req = {count, size, align, prefix};
        ALLOCATOR_PROPERTIES got = {};
        HRESULT hr = a->SetProperties(&req, &got);
        // Copied out even when the call fails; the fields are then whatever SetProperties left in
        // the zeroed structure.
        if (actual)
            *actual = got;
        return hr;
    }
};

}  // namespace

TEST(DShowAllocator, PropertiesAreRoundedToTheAlignment)
{
    Allocator m;
    ALLOCATOR_PROPERTIES actual;
    EXPECT_EQ(m.Set(3, 1000, 64, 16, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 3);
    // Prefix and buffer are rounded up together: 1000 + 16 = 1016 needs at least 1024, which
    // leaves 1008 or more for the buffer.
    EXPECT_EQ((actual.cbBuffer + actual.cbPrefix) % 64, 0);
    EXPECT_GE(actual.cbBuffer, 1000);
    // An alignment of 3 is not a power of two.
    EXPECT_EQ(m.Set(1, 100, 3), VFW_E_BADALIGN);
    EXPECT_EQ(m.a->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(m.a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    BYTE* p = nullptr;
    s->GetPointer(&p);
    // The data pointer is what gets aligned, not the start of the 16-byte prefix before it.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(p) % 64, 0u);
    EXPECT_EQ(s->GetSize(), actual.cbBuffer);
    // Properties are fixed while committed or while samples are out.
    EXPECT_EQ(m.Set(2, 100), VFW_E_ALREADY_COMMITTED);
    // With s still out the decommit cannot finish, so the refusal changes from already committed
    // to buffers outstanding. Releasing s finishes it, and the properties can be set again.
    m.a->Decommit();
    EXPECT_EQ(m.Set(2, 100), VFW_E_BUFFERS_OUTSTANDING);
    s->Release();
    EXPECT_EQ(m.Set(2, 100), S_OK);
}

TEST(DShowAllocator, FreeListWaitingAndDecommit)
{
    Allocator m;
    IMediaSample* s = nullptr;
    EXPECT_EQ(m.a->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(m.a->Commit(), VFW_E_SIZENOTSET);
    ASSERT_EQ(m.Set(2, 64), S_OK);
    ASSERT_EQ(m.a->Commit(), S_OK);
    IMediaSample* s1 = nullptr;
    IMediaSample* s2 = nullptr;
    ASSERT_EQ(m.a->GetBuffer(&s1, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(m.a->GetBuffer(&s2, nullptr, nullptr, 0), S_OK);
    EXPECT_NE(s1, s2);
    // Both buffers are out, so a call that may not wait fails at once where a plain one would
    // block.
    EXPECT_EQ(m.a->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    // A waiting caller gets the next sample that comes back...
    struct Waiter {
        // Carries the arguments and results of one GetBuffer call across a thread. The test reads
        // got and hr after the thread handle is signalled, so they need no lock.
        IMemAllocator* a;
        IMediaSample* got = nullptr;
        HRESULT hr = E_FAIL;
        static unsigned __stdcall Run(void* pv)
        {
            Waiter* w = static_cast<Waiter*>(pv);
            w->hr = w->a->GetBuffer(&w->got, nullptr, nullptr, 0);
            return 0;
        }
    } w1{m.a}, w2{m.a};
    HANDLE t1 = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Waiter::Run, &w1, 0, nullptr));
    // A timeout here is the expected result: the thread has not come back from GetBuffer.
    EXPECT_EQ(WaitForSingleObject(t1, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    s1->Release();
    EXPECT_EQ(WaitForSingleObject(t1, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(w1.hr, S_OK);
    // s2 is still held, so s1 is the one sample the waiter can receive.
    EXPECT_EQ(w1.got, s1);
    // ...and one still waiting when the allocator decommits gives up.
    HANDLE t2 = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Waiter::Run, &w2, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(t2, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(m.a->Decommit(), S_OK);
    EXPECT_EQ(WaitForSingleObject(t2, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(w2.hr, VFW_E_NOT_COMMITTED);
    CloseHandle(t1);
    CloseHandle(t2);

    // Outstanding samples keep the allocator alive after its last reference.
    IMemAllocator* keep = m.a;
    // Cleared so that the destructor of m does not release the same reference again.
    m.a = nullptr;
    EXPECT_GT(keep->Release(), 0u);
    w1.got->Release();
    s2->Release();  // the last one out frees the allocator
}

TEST(DShowSample, PropertiesTimesAndTypes)
{
    Allocator m;
    ASSERT_EQ(m.Set(1, 100), S_OK);
    ASSERT_EQ(m.a->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(m.a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);

    REFERENCE_TIME t0 = 0, t1 = 0;
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME start = 1000, stop = 2000;
    s->SetTime(&start, nullptr);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(t0, 1000);
    // Without a stop time, GetTime reports start plus one: 1000 + 1 = 1001.
    EXPECT_EQ(t1, 1001);
    s->SetTime(&start, &stop);
    EXPECT_EQ(s->GetTime(&t0, &t1), S_OK);
    EXPECT_EQ(t1, 2000);
    EXPECT_EQ(s->GetMediaTime(&t0, &t1), VFW_E_MEDIA_TIME_NOT_SET);
    LONGLONG m0 = 5, m1 = 9;
    s->SetMediaTime(&m0, &m1);
    EXPECT_EQ(s->GetMediaTime(&t0, &t1), S_OK);
    EXPECT_EQ(t1, 9);

    // The buffer holds 100 bytes, so 101 is one too many; a negative length gets the same error.
    EXPECT_EQ(s->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(50), S_OK);
    s->SetSyncPoint(TRUE);
    s->SetPreroll(TRUE);
    s->SetDiscontinuity(TRUE);
    AM_MEDIA_TYPE* pmt = nullptr;
    EXPECT_EQ(s->GetMediaType(&pmt), S_FALSE);
    CMediaType type = kit::MakeType(kit::MEDIASUBTYPE_KitB, 1, 4);
    EXPECT_EQ(s->SetMediaType(&type), S_OK);

    IMediaSample2* s2 = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&s2)), S_OK);
    AM_SAMPLE2_PROPERTIES props = {};
    ASSERT_EQ(s2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(props.lActual, 50);
    EXPECT_EQ(props.tStart, 1000);
    EXPECT_EQ(props.tStop, 2000);
    // One flag for each setter above: sync point, preroll, discontinuity and type change. The two
    // time flags come from the SetTime call that gave both start and stop.
    DWORD flags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TYPECHANGED |
                  AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
    EXPECT_EQ(props.dwSampleFlags, flags);
    EXPECT_EQ(props.dwStreamId, static_cast<DWORD>(AM_STREAM_MEDIA));
    ASSERT_NE(props.pMediaType, nullptr);
    EXPECT_TRUE(type == CMediaType(*props.pMediaType));
    // Only the leading part of the record is written when asked for.
    AM_SAMPLE2_PROPERTIES part;
    memset(&part, 0xAB, sizeof part);
    // The size passed ends just before lActual, so the flags are filled in while lActual keeps the
    // 0xAB pattern instead of becoming 50.
    ASSERT_EQ(s2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, lActual), reinterpret_cast<BYTE*>(&part)), S_OK);
    EXPECT_EQ(part.dwSampleFlags, flags);
    EXPECT_EQ(part.lActual, static_cast<LONG>(0xABABABAB));

    // The flags replace the old set rather than adding to it. The sync point is therefore gone,
    // and with no stop flag GetTime reports a start of 7 and no stop time.
    props.dwSampleFlags = AM_SAMPLE_TIMEVALID;
    props.tStart = 7;
    props.dwStreamId = 3;
    props.lActual = 10;
    ASSERT_EQ(s2->SetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(t0, 7);
    EXPECT_EQ(s->GetActualDataLength(), 10);
    props.pbBuffer = nullptr;  // the buffer cannot be swapped
    EXPECT_EQ(s2->SetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), E_INVALIDARG);
    s2->Release();

    // Back in the allocator, a sample forgets its flags, type and stream.
    s->SetSyncPoint(TRUE);
    s->SetMediaType(&type);
    // Kept for comparison only. The allocator has a single buffer, so the next GetBuffer must hand
    // out the same object.
    IMediaSample* same = s;
    s->Release();
    ASSERT_EQ(m.a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(s, same);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(s->GetMediaType(&pmt), S_FALSE);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    ASSERT_EQ(s->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&s2)), S_OK);
    s2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props));
    // The stream id was set to 3 above and is back at its default.
    EXPECT_EQ(props.dwStreamId, static_cast<DWORD>(AM_STREAM_MEDIA));
    s2->Release();
    s->Release();
}
