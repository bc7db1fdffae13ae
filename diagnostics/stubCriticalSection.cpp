#include "diagnostics/stubCriticalSection.h"

stubCriticalSection::stubCriticalSection()
{
    InitializeCriticalSection(&m_sect);
}

stubCriticalSection::~stubCriticalSection()
{
    DeleteCriticalSection(&m_sect);
}

BOOL stubCriticalSection::Lock(DWORD)
{
    return Lock();
}

BOOL stubCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL stubCriticalSection::Unlock(LONG, LONG*)
{
    return TRUE;
}

BOOL stubCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}
