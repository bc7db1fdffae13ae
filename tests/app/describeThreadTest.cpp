// Thread descriptions through the system's functions, looked up once per process. The
// results are the system's own (some systems answer success with a facility bit set), so
// they are compared with what the system function itself returns.
#include "app/describeThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetThreadDescriptionFunction systemSetThreadDescription()
{
    FARPROC address = GetProcAddress(GetModuleHandleA("Kernel32.dll"), "SetThreadDescription");
    return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(address));
}

TEST(describeThread, aNullThreadGivesSix)
{
    EXPECT_EQ(6, describeThread(nullptr, L"Main Thread"));
}

TEST(describeThread, describesAndReadsBackTheDescription)
{
    SetThreadDescriptionFunction system = systemSetThreadDescription();
    if (!system) {
        EXPECT_EQ(5, describeThread(GetCurrentThread(), L"Main Thread"));
        return;
    }
    const HRESULT expected = system(GetCurrentThread(), L"before");
    const HRESULT described = describeThread(GetCurrentThread(), L"Main Thread");
    EXPECT_EQ(expected, described);
    EXPECT_TRUE(SUCCEEDED(described));

    wchar_t* description = reinterpret_cast<wchar_t*>(1);
    HRESULT result = readThreadDescription(GetCurrentThread(), &description);
    if (!GetProcAddress(GetModuleHandleA("Kernel32.dll"), "GetThreadDescription")) {
        EXPECT_EQ(5, result);
        EXPECT_EQ(nullptr, description);
        return;
    }
    ASSERT_TRUE(SUCCEEDED(result));
    ASSERT_NE(nullptr, description);
    EXPECT_EQ(std::wstring(L"Main Thread"), description);
    LocalFree(description);
}

TEST(describeThread, firstUseFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<HRESULT> results(8, E_FAIL);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = describeThread(GetCurrentThread(), L"worker"); });
    for (std::thread& t : threads)
        t.join();
    SetThreadDescriptionFunction system = systemSetThreadDescription();
    const HRESULT expected = system ? system(GetCurrentThread(), L"worker") : HRESULT(5);
    for (HRESULT r : results)
        EXPECT_EQ(expected, r);
}

} // namespace
