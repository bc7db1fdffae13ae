#pragma once
// Thread descriptions (the names debuggers show for threads), through the system's
// SetThreadDescription / GetThreadDescription when Kernel32.dll has them. Older systems
// lack both: the functions then answer 5 and leave the thread without a description.
#include <windows.h>

// Looks up the two functions in Kernel32.dll, once per process; callers on other threads
// wait until the first look-up is complete.
void lookUpThreadDescriptionFunctions();

// 6 for a null thread (before any look-up), 5 when the system has no SetThreadDescription,
// otherwise the result of SetThreadDescription(thread, description).
HRESULT describeThread(HANDLE thread, const wchar_t* description);

// Sets *description to null, then: 5 when the system has no GetThreadDescription, otherwise
// the result of GetThreadDescription(thread, description); the text it returns is released
// by the caller with LocalFree.
HRESULT readThreadDescription(HANDLE thread, wchar_t** description);
