#pragma once
// Small run-time services of the support library.
#include <windows.h>

#include <cstddef>

// Behaves as GetModuleFileNameW.
DWORD twlGetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD sizeInChars);
// Behave as memcpy and memset.
void* twlCopyMemory(void* destination, const void* source, std::size_t bytes);
void* twlFillMemory(void* destination, int value, std::size_t bytes);
