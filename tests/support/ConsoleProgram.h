#pragma once
// Runs the console companion as a separate process in this prefix, as a script would: with its
// arguments on the command line, its standard output and error read through one pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/support/uniqueHandle.h"
#include "support/BuildPaths.h"
#include "support/startProcess.h"

#include <string>
#include <vector>

namespace vxtest {

struct ConsoleRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output; // standard output and standard error, as the program wrote them (UTF-8)
};

// The build's console program as a Windows path.
inline std::wstring consolePath()
{
    return windowsPathOf(VX_CONSOLE_PATH);
}

// Quotes an argument for CommandLineToArgvW's rules (backslashes before a quote doubled).
inline std::wstring quoteArgument(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t ch : argument) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline ConsoleRun runConsole(const std::vector<std::wstring>& arguments, const std::wstring& program = consolePath())
{
    ConsoleRun run;
    std::wstring commandLine = quoteArgument(program);
    for (const std::wstring& argument : arguments)
        commandLine += L" " + quoteArgument(argument);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    uniqueKernelHandle reader(readEnd), writer(writeEnd);
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    PROCESS_INFORMATION started = {};
    if (!vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &started)) {
        ADD_FAILURE() << "cannot start the console program, error " << GetLastError();
        return run;
    }
    uniqueKernelHandle process(started.hProcess);
    uniqueKernelHandle(started.hThread).close();
    writer.close();
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        run.output.append(buffer, read);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 60000)) << "the console program did not end";
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

} // namespace vxtest
