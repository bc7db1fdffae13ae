#pragma once
// Base of every lockable object of the system.
#include "platform/support/CNexorStubObject.h"

#include <windows.h>

class stubSyncObject : public CNexorStubObject {
public:
    stubSyncObject() = default;
    ~stubSyncObject() override;

    stubSyncObject(const stubSyncObject&) = delete;
    stubSyncObject& operator=(const stubSyncObject&) = delete;

    // Waits on the handle; true when the wait returns WAIT_OBJECT_0.
    virtual BOOL Lock(DWORD timeoutMilliseconds);
    virtual BOOL Lock() { return Lock(INFINITE); }
    virtual BOOL Unlock(LONG count, LONG* previousCount);
    virtual BOOL Unlock() = 0;

    // Null unless a derived class sets one; owned (closed by the destructor).
    HANDLE m_hObject = nullptr;
};
