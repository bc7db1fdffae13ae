#include "platform/support/twlSupport.h"

#include <cstring>

DWORD twlGetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD sizeInChars)
{
    return GetModuleFileNameW(module, fileName, sizeInChars);
}

void* twlCopyMemory(void* destination, const void* source, std::size_t bytes)
{
    return bytes ? std::memcpy(destination, source, bytes) : destination;
}

void* twlFillMemory(void* destination, int value, std::size_t bytes)
{
    return bytes ? std::memset(destination, value, bytes) : destination;
}
