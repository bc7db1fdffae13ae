#pragma once
// The sign a program gives build/winerun-test (cmake/winerun-test.in): it creates the file the
// runner names in VX_TEST_STARTED_FILE when its main is reached, and writes main's result into
// it once its output is flushed. The runner tells by it a run that Wine ended before main (it
// starts that one again) from a test result, and takes main's result when the Linux loader
// fails its own check in the process's shutdown after main returned. Without the variable (a
// program run by hand, or by a script) nothing is written.
//
//     int main(...) { vxtest::runnerSignal signal; ...; return signal.finished(result); }
#include "platform/support/uniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace vxtest {

class runnerSignal {
public:
    // Takes the file's name out of the environment (programs this one starts do not see it)
    // and creates the file, empty.
    runnerSignal()
    {
        const wchar_t* const name = L"VX_TEST_STARTED_FILE";
        wchar_t path[1024];
        const DWORD length = GetEnvironmentVariableW(name, path, static_cast<DWORD>(sizeof path / sizeof path[0]));
        SetEnvironmentVariableW(name, nullptr);
        if (length > 0 && length < sizeof path / sizeof path[0])
            file_.assign(path, length);
        write(std::string());
    }
    runnerSignal(const runnerSignal&) = delete;
    runnerSignal& operator=(const runnerSignal&) = delete;

    // Flushes the standard streams, writes the result into the file and returns it.
    int finished(int result)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        write(std::to_string(result) + "\n");
        return result;
    }

private:
    void write(const std::string& text) const
    {
        if (file_.empty())
            return;
        const uniqueKernelHandle file(
            CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file && !text.empty())
            WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    std::wstring file_;
};

} // namespace vxtest
