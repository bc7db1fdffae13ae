// The main of every test program: GoogleTest's and GoogleMock's, after one sign for the runner.
//
// build/winerun-test names a file in VX_TEST_STARTED_FILE; creating it tells the runner that
// this program reached main, so that a failed run is a test result and is never started again.
// The variable is taken out of the environment, so that programs the tests start do not see it.
#include <gmock/gmock.h>

#include <windows.h>

namespace {

void signalStarted()
{
    const wchar_t* const name = L"VX_TEST_STARTED_FILE";
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(name, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetEnvironmentVariableW(name, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    signalStarted();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
