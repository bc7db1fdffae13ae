#pragma once
// A lock on a Win32 critical section; re-entrant for the thread that holds it.
#include "diagnostics/stubSyncObject.h"

class stubCriticalSection : public stubSyncObject {
public:
    stubCriticalSection();
    ~stubCriticalSection() override;

    // The timeout is ignored: entering a critical section always succeeds.
    BOOL Lock(DWORD timeoutMilliseconds) override;
    BOOL Lock() override;
    BOOL Unlock(LONG count, LONG* previousCount) override;
    BOOL Unlock() override;

    CRITICAL_SECTION m_sect;
};
