// The main of every test program: GoogleTest's and GoogleMock's, with two signs for the runner.
//
// build/winerun-test names a file in VX_TEST_STARTED_FILE. This program creates it first thing,
// which tells the runner that main was reached (a failed run is then a test result and is never
// started again), and writes main's result into it last, once the output is flushed (the result
// stands even when the Linux loader fails its own check in the process's shutdown after it).
// The variable is taken out of the environment, so that programs the tests start do not see it.
#include <gmock/gmock.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The runner's file (empty when it named none), taken out of the environment.
std::wstring takeStartedFile()
{
    const wchar_t* const name = L"VX_TEST_STARTED_FILE";
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(name, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
    SetEnvironmentVariableW(name, nullptr);
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return std::wstring();
    return std::wstring(path, length);
}

// Creates (empty) or rewrites the runner's file with the given text.
void writeStartedFile(const std::wstring& path, const std::string& text)
{
    if (path.empty())
        return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (!text.empty())
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int main(int argc, char** argv)
{
    const std::wstring startedFile = takeStartedFile();
    writeStartedFile(startedFile, std::string());
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    writeStartedFile(startedFile, std::to_string(result) + "\n");
    return result;
}
