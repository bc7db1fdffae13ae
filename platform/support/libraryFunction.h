#pragma once
// A function of a library looked up at run time, as its own pointer type (through the generic
// function pointer type, so that no cast between unrelated function types is needed). Null when
// the module is null or does not export the name.
#include <windows.h>

template <typename Function> Function findLibraryFunction(HMODULE module, const char* name)
{
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
