// The registry update service: copies the values of a settings file into the product key of
// the default user profile or of the LocalService account, on request of users who may not
// write those keys themselves.
//
//   twlUpdateRegistryService_x64 install   [--name <service>] [--pipe <pipe>] [--manual]
//   twlUpdateRegistryService_x64 uninstall [--name <service>]
//   twlUpdateRegistryService_x64 start     [--name <service>]
//   twlUpdateRegistryService_x64 stop      [--name <service>]
//   twlUpdateRegistryService_x64 console   [--pipe <pipe>]
//   twlUpdateRegistryService_x64 service   [--name <service>] [--pipe <pipe>]
//
// console serves in the foreground (for development and tests) until Ctrl+C, or until its
// standard input, when that is a pipe, reaches its end or reads the line "stop". service is
// what the service control manager runs. The pipe is "\\.\pipe\TwlUpdateRegistryServiceX64"
// unless another "\\.\pipe\..." name is given.
#include "platform/support/stubHeap.h"
#include "platform/support/uniqueHandle.h"
#include "updateService/serviceHost.h"
#include "updateService/updateServer.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HANDLE g_consoleStop = nullptr;

BOOL WINAPI consoleControl(DWORD)
{
    SetEvent(g_consoleStop);
    return TRUE;
}

// Reads the standard input when it is a pipe: its end, or a line "stop", stops the service.
DWORD WINAPI watchInput(void*)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char line[64];
    size_t used = 0;
    for (;;) {
        char c = 0;
        DWORD read = 0;
        if (!ReadFile(input, &c, 1, &read, nullptr) || read == 0)
            break;
        if (c == '\n' || c == '\r') {
            line[used] = '\0';
            if (strcmp(line, "stop") == 0)
                break;
            used = 0;
        } else if (used + 1 < sizeof line) {
            line[used++] = c;
        }
    }
    SetEvent(g_consoleStop);
    return 0;
}

int runInConsole(const wchar_t* pipeName)
{
    g_consoleStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_consoleStop)
        return 1;
    updateRequestHandler handler;
    updateServer server(handler);
    server.setVerbose(true);
    DWORD error = 0;
    if (!server.start(pipeName, error)) {
        fwprintf(stderr, L"cannot serve %ls: error %lu\n", pipeName, error);
        return 2;
    }
    SetConsoleCtrlHandler(consoleControl, TRUE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_PIPE) {
        // The thread runs on its own: its handle is not needed.
        uniqueKernelHandle watcher(CreateThread(nullptr, 0, watchInput, nullptr, 0, nullptr));
    }
    fwprintf(stdout, L"serving %ls\n", pipeName);
    fflush(stdout);
    WaitForSingleObject(g_consoleStop, INFINITE);
    server.stop();
    fwprintf(stdout, L"stopped: %ld requests answered, %ld served\n", server.requestsAnswered(),
             server.requestsSucceeded());
    fflush(stdout);
    return 0;
}

int usage()
{
    fwprintf(stderr, L"usage: twlUpdateRegistryService_x64 install|uninstall|start|stop|console|service "
                     L"[--name <service>] [--pipe \\\\.\\pipe\\<name>] [--manual]\n");
    return 3;
}

bool isPipeName(const wchar_t* name)
{
    const wchar_t prefix[] = L"\\\\.\\pipe\\";
    const size_t prefixChars = wcslen(prefix);
    return _wcsnicmp(name, prefix, prefixChars) == 0 && wcslen(name) > prefixChars && wcslen(name) < 256;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return usage();
    serviceHost::options options;
    for (int i = 2; i < argc; ++i) {
        if (wcscmp(argv[i], L"--name") == 0 && i + 1 < argc && *argv[i + 1])
            options.serviceName = argv[++i];
        else if (wcscmp(argv[i], L"--pipe") == 0 && i + 1 < argc && isPipeName(argv[i + 1]))
            options.pipeName = argv[++i];
        else if (wcscmp(argv[i], L"--manual") == 0)
            options.manualStart = true;
        else
            return usage();
    }
    const wchar_t* command = argv[1];
    createStubHeap();
    int result = 0;
    if (wcscmp(command, L"install") == 0)
        result = serviceHost::install(options);
    else if (wcscmp(command, L"uninstall") == 0)
        result = serviceHost::uninstall(options);
    else if (wcscmp(command, L"start") == 0)
        result = serviceHost::start(options);
    else if (wcscmp(command, L"stop") == 0)
        result = serviceHost::stop(options);
    else if (wcscmp(command, L"console") == 0)
        result = runInConsole(options.pipeName ? options.pipeName : updateServiceProtocol::defaultPipeName);
    else if (wcscmp(command, L"service") == 0)
        result = serviceHost::runAsService(options);
    else
        result = usage();
    destroyStubHeap();
    return result;
}
