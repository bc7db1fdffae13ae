#include "app/describeThread.h"

namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

INIT_ONCE lookUpOnce = INIT_ONCE_STATIC_INIT;
SetThreadDescriptionFunction setThreadDescription = nullptr;
GetThreadDescriptionFunction getThreadDescription = nullptr;

// FARPROC to the function's own type, through the generic function pointer type.
template <typename Function> Function asFunction(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

BOOL CALLBACK lookUp(PINIT_ONCE, PVOID, PVOID*)
{
    HMODULE kernel32 = ::GetModuleHandleA("Kernel32.dll");
    if (kernel32) {
        setThreadDescription =
            asFunction<SetThreadDescriptionFunction>(::GetProcAddress(kernel32, "SetThreadDescription"));
        getThreadDescription =
            asFunction<GetThreadDescriptionFunction>(::GetProcAddress(kernel32, "GetThreadDescription"));
    }
    return TRUE;
}

} // namespace

void lookUpThreadDescriptionFunctions()
{
    ::InitOnceExecuteOnce(&lookUpOnce, lookUp, nullptr, nullptr);
}

HRESULT describeThread(HANDLE thread, const wchar_t* description)
{
    if (!thread)
        return 6;
    lookUpThreadDescriptionFunctions();
    if (!setThreadDescription)
        return 5;
    return setThreadDescription(thread, description);
}

HRESULT readThreadDescription(HANDLE thread, wchar_t** description)
{
    if (description)
        *description = nullptr;
    lookUpThreadDescriptionFunctions();
    if (!getThreadDescription)
        return 5;
    return getThreadDescription(thread, description);
}
