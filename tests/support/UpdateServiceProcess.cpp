#include "support/UpdateServiceProcess.h"

#include "support/startProcess.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace vxtest {

std::wstring randomName(const wchar_t* prefix)
{
    static std::mt19937_64 random(std::random_device{}() ^ GetTickCount64() ^ GetCurrentProcessId());
    wchar_t text[80];
    swprintf(text, 80, L"%ls-%lu-%012llx", prefix, GetCurrentProcessId(),
             static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return text;
}

// The build gives the program's path as seen from Linux; Wine sees the Linux root as Z:.
std::wstring servicePath()
{
    const std::string linuxPath = VX_UPDATE_SERVICE_PATH;
    std::wstring path = L"Z:";
    for (char c : linuxPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

bool pipeExists(const std::wstring& pipe)
{
    if (WaitNamedPipeW(pipe.c_str(), 1))
        return true;
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

bool waitForPipe(const std::wstring& pipe, HANDLE process, DWORD timeout)
{
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < timeout) {
        if (pipeExists(pipe))
            return true;
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
            return false;
        Sleep(20);
    }
    return false;
}

int runServiceCommand(const std::wstring& arguments, DWORD timeout)
{
    std::wstring commandLine = L"\"" + servicePath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!vxtest::createProcess(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        return -1;
    uniqueKernelHandle(process.hThread).close();
    const uniqueKernelHandle program(process.hProcess);
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(program.get(), timeout) == WAIT_OBJECT_0)
        GetExitCodeProcess(program.get(), &code);
    else
        TerminateProcess(program.get(), 1);
    return static_cast<int>(code);
}

foregroundService::~foregroundService()
{
    if (process_) {
        stop();
        if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0)
            TerminateProcess(process_.get(), 1);
    }
}

bool foregroundService::start()
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    uniqueKernelHandle inputRead;
    if (!CreatePipe(inputRead.put(), input_.put(), &inheritable, 0))
        return false;
    SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = L"\"" + servicePath() + L"\" console --pipe " + pipe_;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead.get();
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = vxtest::createProcess(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                               &startup, &process);
    inputRead.close();
    if (!started)
        return false;
    uniqueKernelHandle(process.hThread).close();
    process_.reset(process.hProcess);
    return waitForPipe(pipe_, process_.get(), 30000);
}

int foregroundService::stop()
{
    input_.close();
    DWORD code = static_cast<DWORD>(-1);
    if (process_ && WaitForSingleObject(process_.get(), 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process_.get(), &code);
    return static_cast<int>(code);
}

void foregroundService::sendLine(const char* line)
{
    DWORD written = 0;
    WriteFile(input_.get(), line, static_cast<DWORD>(strlen(line)), &written, nullptr);
}

} // namespace vxtest
