#pragma once
// Scoped guard on a stubSyncObject. Optionally traces taking and releasing the lock to the
// debugger output under the name of the operation that holds it. At the end of the process
// (setProcessExiting called and the current thread the last one) it neither waits nor releases.
//
// A guard lives on the stack of the thread that uses it and is never shared. It does not own
// the sync object nor the trace name.
#include "diagnostics/stubSyncObject.h"

class stubSingleLock {
public:
    // syncObject may be null; traceName may be null (no lock or unlock trace).
    stubSingleLock(stubSyncObject* syncObject, BOOL lockNow, const wchar_t* traceName = nullptr);
    ~stubSingleLock();

    stubSingleLock(const stubSingleLock&) = delete;
    stubSingleLock& operator=(const stubSingleLock&) = delete;

    BOOL Lock(DWORD timeoutMilliseconds = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG count, LONG* previousCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

    // Marks the process as exiting; with it set, the last thread's guards skip waiting and releasing.
    static void setProcessExiting(bool exiting = true);
    static bool isProcessExiting();

    // The lock-tracing switch (off at start; nothing in the program turns it on).
    static void setLockTracing(bool on);
    static bool isLockTracing();

private:
    bool exitShortcutInForce() const;
    void trace(const wchar_t* format) const;

    stubSyncObject* m_pObject; // not owned, may be null
    HANDLE m_hObject;          // the object's handle when the guard was made
    bool m_bAcquired;
    const wchar_t* m_traceName; // not owned, may be null
};
