#include "diagnostics/stubSingleLock.h"
#include "diagnostics/processLocks.h"
#include "diagnostics/stubCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// True when another thread can take the critical section right now.
bool freeForOtherThreads(stubCriticalSection& cs)
{
    bool entered = false;
    std::thread other([&] {
        if (TryEnterCriticalSection(&cs.m_sect)) {
            entered = true;
            LeaveCriticalSection(&cs.m_sect);
        }
    });
    other.join();
    return entered;
}

// An object with a real waitable handle: an event.
class eventSyncObject : public stubSyncObject {
public:
    explicit eventSyncObject(BOOL signalled) { m_hObject = CreateEventW(nullptr, FALSE, signalled, nullptr); }
    BOOL Unlock() override { return SetEvent(m_hObject); }
};

} // namespace

TEST(stubSingleLock, GuardWithLockNowFalseHoldsNothing)
{
    stubCriticalSection cs;
    {
        stubSingleLock guard(&cs, FALSE, L"test()");
        EXPECT_FALSE(guard.IsLocked());
        EXPECT_TRUE(freeForOtherThreads(cs));
    }
    // Its destructor released nothing: a lock taken afterwards is held exactly once.
    EnterCriticalSection(&cs.m_sect);
    EXPECT_FALSE(freeForOtherThreads(cs));
    LeaveCriticalSection(&cs.m_sect);
    EXPECT_TRUE(freeForOtherThreads(cs));
}

TEST(stubSingleLock, GuardHoldsTheLockUntilItGoesOutOfScope)
{
    stubCriticalSection cs;
    {
        stubSingleLock guard(&cs, TRUE);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_FALSE(freeForOtherThreads(cs));
    }
    EXPECT_TRUE(freeForOtherThreads(cs));
}

TEST(stubSingleLock, ExplicitUnlockReleasesOnceAndLockRetakes)
{
    stubCriticalSection cs;
    stubSingleLock guard(&cs, TRUE);
    EXPECT_TRUE(guard.Unlock());
    EXPECT_FALSE(guard.IsLocked());
    EXPECT_TRUE(guard.Unlock()); // not held: nothing to release
    EXPECT_TRUE(freeForOtherThreads(cs));
    EXPECT_TRUE(guard.Lock(0)); // the timeout of a critical section is ignored
    EXPECT_FALSE(freeForOtherThreads(cs));
}

TEST(stubSingleLock, NullSyncObjectLocksNothingAndUnlocksFine)
{
    stubSingleLock guard(nullptr, TRUE, L"nothing()");
    EXPECT_FALSE(guard.IsLocked());
    EXPECT_FALSE(guard.Lock());
    EXPECT_FALSE(guard.Lock(10));
    EXPECT_TRUE(guard.Unlock());
    EXPECT_TRUE(guard.Unlock(1, nullptr));
}

TEST(stubSingleLock, SameCriticalSectionTwiceOnOneThreadDoesNotBlock)
{
    stubCriticalSection cs;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        stubSingleLock outer(&cs, TRUE, L"outer()");
        stubSingleLock inner(&cs, TRUE, L"inner()");
        done = inner.IsLocked() && outer.IsLocked();
    });
    // A deadlock would leave the worker hanging; give it plenty of time.
    for (int i = 0; i < 500 && !done; ++i)
        Sleep(10);
    ASSERT_TRUE(done);
    worker.join();
    EXPECT_TRUE(freeForOtherThreads(cs)); // both guards released their hold
}

TEST(stubSingleLock, TwoArgumentUnlockReleasesTheHoldFlagOnly)
{
    stubCriticalSection cs;
    stubSingleLock guard(&cs, TRUE);
    LONG previous = -1;
    EXPECT_TRUE(guard.Unlock(1, &previous)); // the critical section's two-argument Unlock does nothing
    EXPECT_FALSE(guard.IsLocked());
    EXPECT_FALSE(freeForOtherThreads(cs)); // so the section is still entered
    LeaveCriticalSection(&cs.m_sect);
}

TEST(stubSyncObject, LockWaitsOnTheHandle)
{
    eventSyncObject signalled(TRUE);
    eventSyncObject unsignalled(FALSE);
    {
        stubSingleLock guard(&signalled, TRUE);
        EXPECT_TRUE(guard.IsLocked());
    } // Unlock sets the event again
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(signalled.m_hObject, 0));
    stubSingleLock guard(&unsignalled, FALSE);
    EXPECT_FALSE(guard.Lock(20));
    EXPECT_FALSE(guard.IsLocked());
}

TEST(stubSingleLock, ProcessWideLocksExist)
{
    for (stubCriticalSection* cs : {&driveTypeCacheLock, &lookupCacheLock}) {
        stubSingleLock guard(cs, TRUE);
        EXPECT_TRUE(guard.IsLocked());
    }
}

TEST(stubSingleLock, TracingIsOffAtStart)
{
    EXPECT_FALSE(stubSingleLock::isLockTracing());
    EXPECT_FALSE(stubSingleLock::isProcessExiting());
}

namespace {

// Whether the system reports the calling thread as the process's last one.
bool systemSaysLastThread()
{
    using queryFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<queryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    ULONG last = 0;
    return query != nullptr && query(GetCurrentThread(), 12, &last, sizeof last, nullptr) >= 0 && last != 0;
}

struct processExitingScope {
    processExitingScope() { stubSingleLock::setProcessExiting(); }
    ~processExitingScope() { stubSingleLock::setProcessExiting(false); }
};

} // namespace

TEST(stubSingleLock, LastThreadOfAnExitingProcessNeitherWaitsNorReleases)
{
    if (!systemSaysLastThread())
        GTEST_SKIP() << "the system does not report this thread as the last one";
    stubCriticalSection cs;
    processExitingScope exiting;
    {
        stubSingleLock guard(&cs, TRUE);
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_EQ(0, cs.m_sect.RecursionCount); // not entered
    }
    // A section entered before: the guard's release leaves it entered.
    EnterCriticalSection(&cs.m_sect);
    {
        stubSingleLock guard(&cs, TRUE);
        EXPECT_EQ(1, cs.m_sect.RecursionCount);
        EXPECT_TRUE(guard.Unlock());
        EXPECT_FALSE(guard.IsLocked());
        EXPECT_EQ(1, cs.m_sect.RecursionCount);
    }
    LeaveCriticalSection(&cs.m_sect);
}

TEST(stubSingleLock, ExitShortcutNeedsTheLastThread)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] { WaitForSingleObject(release, INFINITE); });
    EXPECT_FALSE(systemSaysLastThread());
    stubCriticalSection cs;
    {
        processExitingScope exiting;
        stubSingleLock guard(&cs, TRUE);
        EXPECT_EQ(1, cs.m_sect.RecursionCount); // really entered
    }
    EXPECT_EQ(0, cs.m_sect.RecursionCount); // and left again
    SetEvent(release);
    other.join();
    CloseHandle(release);
}
