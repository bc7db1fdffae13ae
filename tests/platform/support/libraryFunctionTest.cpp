/*
 * Checks a typed look-up of functions exported by Windows system libraries, using version.dll for
 * success and a null result for each kind of failure.
 */
#include "platform/support/libraryFunction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using getFileVersionInfoSizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);

// A library that this test program does not import is loaded by the first look-up and stays.
TEST(systemLibraryFunction, loadsTheLibraryFromTheSystemFolderOnFirstUseAndKeepsIt)
{
    const auto size = findSystemLibraryFunction<getFileVersionInfoSizeFunction>(L"version.dll", "GetFileVersionInfoSizeW");
    ASSERT_NE(nullptr, size);
    // GetModuleHandleW finds only modules already loaded and adds no reference, so a handle here
    // shows that the look-up left the library in the process.
    HMODULE loaded = GetModuleHandleW(L"version.dll");
    ASSERT_NE(nullptr, loaded);
    wchar_t path[MAX_PATH] = L"", system[MAX_PATH] = L"";
    ASSERT_NE(0u, GetModuleFileNameW(loaded, path, MAX_PATH));
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    // Compares just the folder prefix, without case, since Windows may report the same path in
    // different case.
    EXPECT_EQ(0, _wcsnicmp(path, system, wcslen(system))) << testing::PrintToString(std::wstring(path));

    EXPECT_EQ(size, findSystemLibraryFunction<getFileVersionInfoSizeFunction>(L"version.dll", "GetFileVersionInfoSizeW"));
    EXPECT_EQ(loaded, GetModuleHandleW(L"version.dll"));
}

TEST(systemLibraryFunction, aMissingFunctionOrLibraryIsNull)
{
    EXPECT_EQ(nullptr, findSystemLibraryFunction<getFileVersionInfoSizeFunction>(L"version.dll", "NoSuchFunction"));
    EXPECT_EQ(nullptr,
              findSystemLibraryFunction<getFileVersionInfoSizeFunction>(L"vxNoSuchLibrary.dll", "GetFileVersionInfoSizeW"));
    // 260 characters without the terminator, so the name alone overfills a MAX_PATH buffer before
    // any folder is added.
    const std::wstring tooLong(MAX_PATH, L'x');
    EXPECT_EQ(nullptr, findSystemLibraryFunction<getFileVersionInfoSizeFunction>(tooLong.c_str(), "Anything"));
}

} // namespace
