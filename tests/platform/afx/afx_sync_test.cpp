// Critical sections, scoped locks and the kernel sync objects.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "afx.h"

namespace {

// Checks that CSingleLock guards the critical section, event, mutex and semaphore classes
// correctly, both within one thread and between threads. A second thread is used where ownership
// matters, because the owner of a critical section or mutex may enter it again.
TEST(CSingleLock, SerialisesThreadsOnACriticalSection)
{
    CCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CSingleLock lock(&cs, TRUE);
                // Reading and writing in two steps would lose updates without the lock, and the
                // total would miss 4 * 20000 = 80000.
                long v = counter;
                counter = v + 1;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(80000, counter);
}

TEST(CSingleLock, UnlocksAtScopeEndAndIsReentrant)
{
    CCriticalSection cs;
    {
        CSingleLock outer(&cs, TRUE);
        EXPECT_TRUE(outer.IsLocked());
        // Without the second argument the lock is only prepared, not taken.
        CSingleLock inner(&cs);
        EXPECT_FALSE(inner.IsLocked());
        EXPECT_TRUE(inner.Lock());  // the owner may enter again
        EXPECT_TRUE(inner.Unlock());
        EXPECT_FALSE(inner.IsLocked());
    }
    bool entered = false;
    std::thread other([&] {
        CSingleLock lock(&cs, TRUE);
        entered = lock.IsLocked() != FALSE;
    });
    other.join();
    EXPECT_TRUE(entered) << "the lock was given back at scope end";
}

TEST(CSyncObjects, EventMutexAndSemaphore)
{
    // Starts unset and with manual reset, so a wait that succeeds leaves it set until ResetEvent.
    CEvent event(FALSE, TRUE);
    CSingleLock waiter(&event);
    EXPECT_FALSE(waiter.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(waiter.Lock(0));
    event.ResetEvent();

    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        bool otherGot = true;
        std::thread other([&] {
            CSingleLock l(&mutex);
            otherGot = l.Lock(0) != FALSE;
        });
        other.join();
        EXPECT_FALSE(otherGot);
    }

    // One of at most two slots is free at first, so b gets in only after a has returned it.
    CSemaphore sem(1, 2);
    CSingleLock a(&sem), b(&sem);
    EXPECT_TRUE(a.Lock(0));
    EXPECT_FALSE(b.Lock(0));
    EXPECT_TRUE(a.Unlock());
    EXPECT_TRUE(b.Lock(0));
}

}  // namespace
