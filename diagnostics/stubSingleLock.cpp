#include "diagnostics/stubSingleLock.h"

#include "platform/support/libraryFunction.h"

#include <atomic>

namespace {

// NTSTATUS NtQueryInformationThread(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG)
using NtQueryInformationThreadFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
const int kThreadAmILastThread = 12;

std::atomic<NtQueryInformationThreadFn> ntQueryInformationThread{nullptr};
std::atomic<bool> lockTracing{false};
std::atomic<bool> processExiting{false};

void findNtQueryInformationThread()
{
    if (ntQueryInformationThread.load() != nullptr)
        return;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr)
        return;
    FARPROC address = GetProcAddress(ntdll, "NtQueryInformationThread");
    ntQueryInformationThread.store(reinterpret_cast<NtQueryInformationThreadFn>(reinterpret_cast<void*>(address)));
}

const wchar_t kLockedFormat[] = L"%u: Locked    %s 0x%p\r\n";
const wchar_t kUnlockedFormat[] = L"%u:  Unlocked %s 0x%p\r\n";
const wchar_t kLockFailedFormat[] = L"%u: FAILED TO Lock a CS! %s 0x%p\r\n";

} // namespace

stubSingleLock::stubSingleLock(stubSyncObject* syncObject, BOOL lockNow, const wchar_t* traceName)
    : m_pObject(syncObject), m_hObject(syncObject != nullptr ? syncObject->m_hObject : nullptr), m_bAcquired(false),
      m_traceName(traceName)
{
    findNtQueryInformationThread();
    if (lockNow && !Lock(INFINITE) && lockTracing.load())
        trace(kLockFailedFormat);
}

stubSingleLock::~stubSingleLock()
{
    Unlock();
}

BOOL stubSingleLock::Lock(DWORD timeoutMilliseconds)
{
    if (m_pObject == nullptr)
        return m_bAcquired;
    if (exitShortcutInForce()) {
        m_bAcquired = true;
        return TRUE;
    }
    m_bAcquired = m_pObject->Lock(timeoutMilliseconds) != FALSE;
    if (lockTracing.load() && m_traceName != nullptr)
        trace(kLockedFormat);
    return m_bAcquired;
}

BOOL stubSingleLock::Unlock()
{
    if (!m_bAcquired)
        return TRUE;
    if (exitShortcutInForce()) {
        m_bAcquired = false;
        return TRUE;
    }
    if (m_pObject->Unlock())
        m_bAcquired = false;
    if (lockTracing.load() && m_traceName != nullptr)
        trace(kUnlockedFormat);
    return !m_bAcquired;
}

BOOL stubSingleLock::Unlock(LONG count, LONG* previousCount)
{
    if (!m_bAcquired)
        return TRUE;
    if (exitShortcutInForce()) {
        m_bAcquired = false;
        return TRUE;
    }
    if (m_pObject->Unlock(count, previousCount))
        m_bAcquired = false;
    return !m_bAcquired;
}

void stubSingleLock::setProcessExiting(bool exiting)
{
    processExiting.store(exiting);
}

bool stubSingleLock::isProcessExiting()
{
    return processExiting.load();
}

void stubSingleLock::setLockTracing(bool on)
{
    lockTracing.store(on);
}

bool stubSingleLock::isLockTracing()
{
    return lockTracing.load();
}

bool stubSingleLock::exitShortcutInForce() const
{
    if (!processExiting.load())
        return false;
    NtQueryInformationThreadFn query = ntQueryInformationThread.load();
    if (query == nullptr)
        return false;
    ULONG amLastThread = 0;
    LONG status = query(GetCurrentThread(), kThreadAmILastThread, &amLastThread, sizeof amLastThread, nullptr);
    return status >= 0 && amLastThread != 0;
}

void stubSingleLock::trace(const wchar_t* format) const
{
    // user32's wsprintfW, looked up when the first traced lock writes its line (tracing is off
    // in this program, so its start does not load user32); it writes at most 1024 characters.
    using wsprintfFunction = int(WINAPIV*)(LPWSTR, LPCWSTR, ...);
    static const auto formatLine = findSystemLibraryFunction<wsprintfFunction>(L"user32.dll", "wsprintfW");
    if (formatLine == nullptr)
        return;
    wchar_t line[1024];
    const wchar_t* name = m_traceName != nullptr ? m_traceName : L"(null)";
    formatLine(line, format, static_cast<unsigned>(GetCurrentThreadId()), name, m_hObject);
    OutputDebugStringW(line);
}
