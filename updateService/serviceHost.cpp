#include "updateService/serviceHost.h"

#include "platform/support/uniqueHandle.h"
#include "updateService/updateServer.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace serviceHost {

const wchar_t defaultServiceName[] = L"TwlUpdateRegistryServiceX64";

namespace {

const wchar_t kDisplayName[] = L"Tarnwell registry update service (x64)";
const wchar_t kDescription[] =
    L"Copies the settings of Tarnwell products into the default user profile and the LocalService account "
    L"for users who are not administrators.";
const DWORD kStateWaitMilliseconds = 30000;

int report(const wchar_t* what, const wchar_t* name, DWORD error)
{
    if (error == 0)
        fwprintf(stdout, L"%ls: %ls\n", what, name);
    else
        fwprintf(stderr, L"%ls failed for %ls: error %lu\n", what, name, error);
    return error == 0 ? 0 : 1;
}

// Waits while the service is in the pending state; true when it reached wanted.
bool waitForState(SC_HANDLE service, DWORD wanted)
{
    const DWORD start = GetTickCount();
    for (;;) {
        SERVICE_STATUS_PROCESS status{};
        DWORD bytes = 0;
        if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                  &bytes))
            return false;
        if (status.dwCurrentState == wanted)
            return true;
        const bool pending =
            status.dwCurrentState == SERVICE_START_PENDING || status.dwCurrentState == SERVICE_STOP_PENDING ||
            (wanted == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED && GetTickCount() - start < 2000);
        if (!pending || GetTickCount() - start > kStateWaitMilliseconds)
            return false;
        Sleep(50);
    }
}

std::wstring quotedModulePath()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (chars == 0 || chars >= MAX_PATH * 4)
        return std::wstring();
    return L"\"" + std::wstring(path) + L"\"";
}

// The running service.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stopEvent = nullptr;
options g_options;
int g_exitCode = 0;

void setState(DWORD state, DWORD exitCode = NO_ERROR)
{
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    g_status.dwWin32ExitCode = exitCode;
    g_status.dwWaitHint = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? 10000 : 0;
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING)
        ++g_status.dwCheckPoint;
    else
        g_status.dwCheckPoint = 0;
    SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI controlHandler(DWORD control, DWORD, void*, void*)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        setState(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, wchar_t**)
{
    g_statusHandle = RegisterServiceCtrlHandlerExW(g_options.serviceName, controlHandler, nullptr);
    if (!g_statusHandle) {
        g_exitCode = 1;
        return;
    }
    setState(SERVICE_START_PENDING);
    uniqueKernelHandle stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_stopEvent = stopEvent.get();
    updateRequestHandler handler;
    updateServer server(handler);
    DWORD error = stopEvent ? 0 : GetLastError();
    if (stopEvent && server.start(g_options.pipeName, error)) {
        setState(SERVICE_RUNNING);
        WaitForSingleObject(g_stopEvent, INFINITE);
        setState(SERVICE_STOP_PENDING);
        server.stop();
        error = 0;
    }
    g_stopEvent = nullptr;
    stopEvent.close();
    g_exitCode = error == 0 ? 0 : 1;
    setState(SERVICE_STOPPED, error);
}

const wchar_t* pipeOf(const options& given)
{
    return given.pipeName ? given.pipeName : updateServiceProtocol::defaultPipeName;
}

} // namespace

int install(const options& given)
{
    const std::wstring module = quotedModulePath();
    if (module.empty())
        return report(L"install", given.serviceName, GetLastError());
    const std::wstring commandLine =
        module + L" service --name \"" + given.serviceName + L"\" --pipe \"" + pipeOf(given) + L"\"";
    uniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return report(L"install", given.serviceName, GetLastError());
    // No account: LocalSystem, which may write every user's hive.
    uniqueServiceHandle service(
        CreateServiceW(manager.get(), given.serviceName, kDisplayName, SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS,
                       SERVICE_WIN32_OWN_PROCESS, given.manualStart ? SERVICE_DEMAND_START : SERVICE_AUTO_START,
                       SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return report(L"install", given.serviceName, GetLastError());
    SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(kDescription)};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
    return report(L"installed", given.serviceName, 0);
}

int uninstall(const options& given)
{
    uniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return report(L"uninstall", given.serviceName, GetLastError());
    uniqueServiceHandle service(OpenServiceW(manager.get(), given.serviceName, DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        return report(L"uninstall", given.serviceName, GetLastError());
    SERVICE_STATUS status{};
    if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status))
        waitForState(service.get(), SERVICE_STOPPED);
    if (!DeleteService(service.get()))
        return report(L"uninstall", given.serviceName, GetLastError());
    return report(L"uninstalled", given.serviceName, 0);
}

int start(const options& given)
{
    uniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return report(L"start", given.serviceName, GetLastError());
    uniqueServiceHandle service(OpenServiceW(manager.get(), given.serviceName, SERVICE_START | SERVICE_QUERY_STATUS));
    if (!service)
        return report(L"start", given.serviceName, GetLastError());
    if (!StartServiceW(service.get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        return report(L"start", given.serviceName, GetLastError());
    if (!waitForState(service.get(), SERVICE_RUNNING))
        return report(L"start", given.serviceName, ERROR_SERVICE_REQUEST_TIMEOUT);
    return report(L"started", given.serviceName, 0);
}

int stop(const options& given)
{
    uniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return report(L"stop", given.serviceName, GetLastError());
    uniqueServiceHandle service(OpenServiceW(manager.get(), given.serviceName, SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        return report(L"stop", given.serviceName, GetLastError());
    SERVICE_STATUS status{};
    if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        return report(L"stop", given.serviceName, GetLastError());
    if (!waitForState(service.get(), SERVICE_STOPPED))
        return report(L"stop", given.serviceName, ERROR_SERVICE_REQUEST_TIMEOUT);
    return report(L"stopped", given.serviceName, 0);
}

int runAsService(const options& given)
{
    g_options = given;
    g_options.pipeName = pipeOf(given);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(given.serviceName), serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table))
        return report(L"service", given.serviceName, GetLastError());
    return g_exitCode;
}

} // namespace serviceHost
