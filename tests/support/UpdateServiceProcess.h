#pragma once
// The real registry update service as a child process of a test, and the names tests give it.
//
// The service is another process: the registry sandbox of the tests does not reach it, so it
// writes the prefix's real HKEY_USERS. Tests use pipe and product key names of their own
// (randomName) and remove the keys afterwards.
#include "platform/support/uniqueHandle.h"

#include <windows.h>

#include <string>

namespace vxtest {

// prefix-<process id>-<random hex>: unique to the test run.
std::wstring randomName(const wchar_t* prefix);
// The service program as Wine sees it.
std::wstring servicePath();
// Is a server listening on the pipe (or busy)?
bool pipeExists(const std::wstring& pipe);
// Waits until the pipe is served; false when the process ended first or time ran out.
bool waitForPipe(const std::wstring& pipe, HANDLE process, DWORD timeout);
// Runs the service program with arguments and returns its exit code (or -1).
int runServiceCommand(const std::wstring& arguments, DWORD timeout = 60000);

// The service in the foreground ("console"), stopped by closing its standard input.
class foregroundService {
public:
    explicit foregroundService(const std::wstring& pipe) : pipe_(pipe) {}
    ~foregroundService();
    foregroundService(const foregroundService&) = delete;
    foregroundService& operator=(const foregroundService&) = delete;

    // Starts the program; true when it serves the pipe.
    bool start();
    // Asks the program to stop (the end of its input) and returns its exit code, -1 when it
    // did not end in time.
    int stop();
    // Writes a line to the program's input.
    void sendLine(const char* line);

    HANDLE process() const { return process_.get(); }

private:
    std::wstring pipe_;
    uniqueKernelHandle process_;
    uniqueKernelHandle input_;
};

} // namespace vxtest
