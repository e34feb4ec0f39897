// The C interface built into this exe beside an operator new that fails on
// request: whichever allocation of a call fails, the call returns its
// failure value instead of letting the exception through the C boundary,
// and the handle stays usable.
#include "snipwise/Snipwise.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace {

// The allocation that fails, counted from arming; negative: none.
long g_failIn = -1;
bool g_failed = false;

}  // namespace

void* operator new(std::size_t n)
{
    if (g_failIn >= 0 && g_failIn-- == 0) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Calls f with allocation k failing, for k = 0, 1, ... until a run meets
// no failure; check sees each result and whether an allocation failed.
template <class R> void sweep(const std::function<R()>& f, const std::function<void(R, bool)>& check)
{
    for (long k = 0; k < 100000; ++k) {
        g_failed = false;
        g_failIn = k;
        R r{};
        bool threw = false;
        try {
            r = f();
        } catch (...) {
            threw = true;
        }
        g_failIn = -1;
        ASSERT_FALSE(threw) << "allocation " << k << " failed and its exception left the C interface";
        check(r, g_failed);
        if (!g_failed)
            return;
    }
    FAIL() << "the call never completed";
}

}  // namespace

TEST(SnipwiseCBoundary, CreateFailsWithNullWhicheverAllocationFails)
{
    sweep<void*>([] { return SW_createSnipwiseCutter(); },
                 [](void* h, bool failed) {
                     if (failed) {
                         EXPECT_EQ(h, nullptr);
                         return;
                     }
                     ASSERT_NE(h, nullptr);
                     EXPECT_EQ(SW_numSources(h), 0) << "a handle of the set";
                     SW_destroySnipwiseCutter(h);
                 });
}

TEST(SnipwiseCBoundary, CallsOnALiveHandleFailWithTheirErrorCode)
{
    void* h = SW_createSnipwiseCutter();
    ASSERT_NE(h, nullptr);
    const std::string source = swtest::fixture("cut_vcd.mpg");
    swtest::ScratchFile out("cboundary_out.mpg");
    int sources = 0;
    sweep<int>([&] { return SW_addSource(h, source.c_str()); },
               [&](int id, bool failed) {
                   // An allocation the editor survives may still give an id.
                   if (!failed || id != -1) {
                       EXPECT_EQ(id, SW_numSources(h) - 1);
                   }
                   sources = SW_numSources(h);
               });
    EXPECT_GE(sources, 1);
    sweep<int>([&] { return SW_addDestination(h, out.c_str()); },
               [](int id, bool failed) {
                   if (!failed) {
                       EXPECT_GE(id, 0) << "a failed attempt left the file open";
                   }
               });
    SW_deleteSources(h);
    SW_deleteDestinations(h);
    SW_destroySnipwiseCutter(h);
}
