#include "diagnostics/stubSyncObject.h"

stubSyncObject::~stubSyncObject()
{
    if (m_hObject != nullptr) {
        CloseHandle(m_hObject);
        m_hObject = nullptr;
    }
}

BOOL stubSyncObject::Lock(DWORD timeoutMilliseconds)
{
    return WaitForSingleObject(m_hObject, timeoutMilliseconds) == WAIT_OBJECT_0;
}

BOOL stubSyncObject::Unlock(LONG, LONG*)
{
    return TRUE;
}
