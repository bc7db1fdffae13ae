// The soak client of the registry update service (scripts/soak.sh runs it):
//
//   vx_update_soak [--requests N] [--clients C] [--warm-up W]
//
// starts the real service program in the foreground ("console") on a pipe of its own, sends it
// N requests (100,000) from C clients (16) at once over that local pipe, in the real protocol,
// and checks every answer. It measures the service process's handle count and working set
// (from the service's own view: GetProcessHandleCount and GetProcessMemoryInfo of the service
// process, opened by its id) after the first W requests (1,000) and again after all of them,
// each time with every client idle, and prints both. Exit code 0 when every answer was right,
// the product key holds what the clients sent and both figures stayed within 5 %; 1 otherwise;
// 2 when the service could not be started.
//
// The requests: of every 8, six valid settings files (version 1), alternately to the default
// profile and to the LocalService account, each client alternating between two files of its
// own; one request with a damaged header (answered "malformed"); one naming a file that is
// not there (answered "file not readable"). The product key is "vxUpdateSoak-<process id>";
// it and the files are removed at the end.
#include "platform/framework/CString.h"
#include "platform/serviceHelper/accountHelper.h"
#include "platform/serviceHelper/updateServiceProtocol.h"
#include "platform/support/uniqueHandle.h"
#include "storage/readWriteSettingsToFile.h"

#include <psapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

struct soakOptions {
    unsigned long requests = 100000;
    unsigned long clients = 16;
    unsigned long warmUp = 1000;
};

bool readOptions(int argc, wchar_t** argv, soakOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        unsigned long* target = nullptr;
        if (wcscmp(argv[i], L"--requests") == 0)
            target = &options.requests;
        else if (wcscmp(argv[i], L"--clients") == 0)
            target = &options.clients;
        else if (wcscmp(argv[i], L"--warm-up") == 0)
            target = &options.warmUp;
        if (target == nullptr || i + 1 >= argc)
            return false;
        *target = wcstoul(argv[++i], nullptr, 10);
    }
    return options.clients > 0 && options.clients <= 64 && options.warmUp > 0 && options.warmUp < options.requests;
}

std::wstring servicePath()
{
    std::wstring path = L"Z:";
    for (const char* p = VX_UPDATE_SERVICE_PATH; *p != '\0'; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

// The service in the foreground, with its standard input a pipe of ours: "stop" ends it.
class serviceProcess {
public:
    bool start(const std::wstring& pipe)
    {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
            return false;
        uniqueKernelHandle childInput(readEnd);
        input_.reset(writeEnd);
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput.get();
        // The service's own lines (one per refused request) would drown the figures.
        uniqueKernelHandle discard(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                               OPEN_EXISTING, 0, nullptr));
        startup.hStdOutput = discard.get();
        startup.hStdError = discard.get();
        std::wstring commandLine = L"\"" + servicePath() + L"\" console --pipe " + pipe;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
            return false;
        CloseHandle(started.hThread);
        process_.reset(started.hProcess);
        id_ = started.dwProcessId;
        for (int i = 0; i < 1000; ++i) {
            if (WaitNamedPipeW(pipe.c_str(), 1) || GetLastError() == ERROR_SEM_TIMEOUT)
                return true;
            if (WaitForSingleObject(process_.get(), 20) == WAIT_OBJECT_0)
                return false;
        }
        return false;
    }
    // The exit code, or -1 when it did not end within a minute.
    int stop()
    {
        DWORD written = 0;
        WriteFile(input_.get(), "stop\n", 5, &written, nullptr);
        input_.close();
        if (WaitForSingleObject(process_.get(), 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            return -1;
        }
        DWORD code = 1;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
    }
    DWORD id() const { return id_; }

private:
    uniqueKernelHandle process_;
    uniqueKernelHandle input_;
    DWORD id_ = 0;
};

// The service process's own figures, asked of the process opened by its id.
struct processFigures {
    bool read = false;
    DWORD handles = 0;
    const wchar_t* handleSource = L"";
    SIZE_T workingSet = 0;
    SIZE_T committed = 0; // PagefileUsage: the private memory committed
};

// The system's list of open handles (SystemExtendedHandleInformation), one entry per handle.
struct handleEntryEx {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};
struct handleListEx {
    ULONG_PTR count;
    ULONG_PTR reserved;
    handleEntryEx handles[1];
};
typedef LONG(WINAPI* querySystemInformation)(ULONG, PVOID, ULONG, PULONG);

// The handles of the process in the system's handle list; false when the list cannot be had.
bool countHandlesInSystemList(DWORD processId, DWORD& count)
{
    const auto query = reinterpret_cast<querySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return false;
    const ULONG kSystemExtendedHandleInformation = 64;
    std::vector<BYTE> buffer(1 << 20);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status =
            query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const handleListEx* list = reinterpret_cast<const handleListEx*>(buffer.data());
            count = 0;
            for (ULONG_PTR i = 0; i < list->count; ++i)
                if (list->handles[i].processId == processId)
                    ++count;
            return true;
        }
        buffer.resize(needed > buffer.size() ? needed + 65536 : buffer.size() * 2);
    }
    return false;
}

processFigures measure(DWORD processId)
{
    processFigures figures;
    const uniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process)
        return figures;
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        return figures;
    figures.workingSet = memory.WorkingSetSize;
    figures.committed = memory.PagefileUsage;
    // A live process holds handles: a count of 0 is no count (Wine answers 0 for every process),
    // and the system's handle list is asked instead.
    figures.handleSource = L"GetProcessHandleCount";
    if (!GetProcessHandleCount(process.get(), &figures.handles) || figures.handles == 0) {
        figures.handleSource = L"the system handle list";
        if (!countHandlesInSystemList(processId, figures.handles))
            return figures;
    }
    figures.read = figures.handles > 0 && figures.workingSet > 0;
    return figures;
}

// One exchange over the pipe: the answer, or false when there was none.
bool exchange(const std::wstring& pipe, const std::vector<BYTE>& request, updateServiceProtocol::answer& answer)
{
    uniqueKernelHandle client;
    for (int attempt = 0; attempt < 1000 && !client; ++attempt) {
        client.reset(CreateFileW(pipe.c_str(), GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION, nullptr));
        if (!client) {
            if (GetLastError() != ERROR_PIPE_BUSY)
                return false;
            WaitNamedPipeW(pipe.c_str(), 100);
        }
    }
    if (!client)
        return false;
    DWORD mode = PIPE_READMODE_MESSAGE;
    BYTE bytes[64];
    DWORD written = 0;
    DWORD read = 0;
    return SetNamedPipeHandleState(client.get(), &mode, nullptr, nullptr) &&
           WriteFile(client.get(), request.data(), static_cast<DWORD>(request.size()), &written, nullptr) &&
           written == request.size() && ReadFile(client.get(), bytes, sizeof bytes, &read, nullptr) &&
           updateServiceProtocol::decodeAnswer(bytes, read, answer);
}

std::wstring valueName(unsigned long client, const wchar_t* what)
{
    wchar_t name[64];
    swprintf(name, 64, L"soakClient%02lu_%ls", client, what);
    return name;
}

// The two settings files of a client: a number and a text that name the file.
bool writeClientFile(const std::wstring& path, unsigned long client, int which)
{
    readWriteSettingsToFile writer;
    writer.setFileName(path.c_str());
    bool ok = writer.writeDword(nullptr, valueName(client, L"number").c_str(), static_cast<DWORD>(client * 10 + which));
    wchar_t text[32];
    swprintf(text, 32, L"file %d of client %lu", which, client);
    ok = writer.writeCString(nullptr, valueName(client, L"text").c_str(), CString(text)) && ok;
    return ok && writer.flush();
}

struct requestKind {
    std::vector<BYTE> bytes;
    updateServiceProtocol::answer expected;
};

struct clientWork {
    // [0..5] the valid requests in turn, [6] the damaged header, [7] the missing file.
    requestKind kinds[8];
};

bool buildRequest(WORD target, const std::wstring& product, const std::wstring& file, std::vector<BYTE>& bytes)
{
    updateServiceProtocol::request request;
    request.version = updateServiceProtocol::settingsFileVersion;
    request.target = target;
    request.productKey = product;
    request.settingsFile = file;
    return updateServiceProtocol::encodeRequest(request, bytes);
}

bool prepareClient(unsigned long client, const std::wstring& folder, const std::wstring& product, clientWork& work)
{
    std::wstring files[2];
    for (int which = 0; which < 2; ++which) {
        wchar_t name[64];
        swprintf(name, 64, L"\\VXX-soak-%02lu-%d.tmp", client, which + 1);
        files[which] = folder + name;
        if (!writeClientFile(files[which], client, which + 1))
            return false;
    }
    for (int k = 0; k < 6; ++k) {
        const WORD target = k % 2 == 0 ? updateTargetDefaultProfile : updateTargetLocalServiceAccount;
        if (!buildRequest(target, product, files[(k / 2) % 2], work.kinds[k].bytes))
            return false;
        work.kinds[k].expected.status = updateStatusSuccess;
        work.kinds[k].expected.valuesWritten = 2;
    }
    if (!buildRequest(updateTargetDefaultProfile, product, files[0], work.kinds[6].bytes))
        return false;
    work.kinds[6].bytes[0] ^= 0xFF; // not the request magic
    work.kinds[6].expected.status = updateStatusMalformedRequest;
    if (!buildRequest(updateTargetDefaultProfile, product, folder + L"\\VXX-soak-missing.tmp", work.kinds[7].bytes))
        return false;
    work.kinds[7].expected.status = updateStatusFileNotReadable;
    work.kinds[7].expected.win32Error = ERROR_FILE_NOT_FOUND;
    return true;
}

bool sameAnswer(const updateServiceProtocol::answer& got, const updateServiceProtocol::answer& expected)
{
    return got.status == expected.status && got.valuesWritten == expected.valuesWritten &&
           (expected.status == updateStatusSuccess || expected.status == updateStatusMalformedRequest ||
            got.win32Error == expected.win32Error);
}

// Clients take request numbers until `until`; each request's kind follows from its number.
struct soakRun {
    std::wstring pipe;
    std::vector<clientWork> work;
    std::atomic<unsigned long> next{0};
    std::atomic<unsigned long> answered{0};
    std::atomic<unsigned long> wrong{0};
    std::atomic<unsigned long> unanswered{0};

    void runClients(unsigned long until)
    {
        std::vector<std::thread> threads;
        for (unsigned long c = 0; c < work.size(); ++c)
            threads.emplace_back([this, c, until] {
                for (;;) {
                    const unsigned long number = next.fetch_add(1);
                    if (number >= until) {
                        next.fetch_sub(1);
                        return;
                    }
                    const requestKind& kind = work[c].kinds[number % 8];
                    updateServiceProtocol::answer answer;
                    if (!exchange(pipe, kind.bytes, answer)) {
                        if (unanswered.fetch_add(1) < 5)
                            std::fwprintf(stderr, L"request %lu of client %lu: no answer (error %lu)\n", number, c,
                                          GetLastError());
                        continue;
                    }
                    ++answered;
                    if (!sameAnswer(answer, kind.expected) && wrong.fetch_add(1) < 5)
                        std::fwprintf(stderr, L"request %lu of client %lu: status %lu error %lu values %lu\n", number,
                                      c, answer.status, answer.win32Error, answer.valuesWritten);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
};

std::wstring productKeyPath(const std::wstring& hive, const std::wstring& product)
{
    return hive + L"\\Software\\Tarnwell\\" + product;
}

// Each client's two values in the key come from one of its two files, as a pair.
unsigned long checkKey(const std::wstring& path, unsigned long clients)
{
    unsigned long bad = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return clients;
    for (unsigned long c = 0; c < clients; ++c) {
        DWORD number = 0;
        DWORD bytes = sizeof number;
        wchar_t text[64] = L"";
        DWORD textBytes = sizeof text - sizeof(wchar_t);
        const bool read = RegQueryValueExW(key, valueName(c, L"number").c_str(), nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&number), &bytes) == ERROR_SUCCESS &&
                          RegQueryValueExW(key, valueName(c, L"text").c_str(), nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(text), &textBytes) == ERROR_SUCCESS;
        wchar_t expected[64];
        swprintf(expected, 64, L"file %lu of client %lu", number - c * 10, c);
        if (!read || (number != c * 10 + 1 && number != c * 10 + 2) || wcscmp(text, expected) != 0)
            ++bad;
    }
    RegCloseKey(key);
    return bad;
}

void removeProductKey(const std::wstring& hive, const std::wstring& product)
{
    const std::wstring path = productKeyPath(hive, product);
    RegDeleteTreeW(HKEY_USERS, path.c_str());
    RegDeleteKeyW(HKEY_USERS, path.c_str());
    RegDeleteKeyW(HKEY_USERS, (hive + L"\\Software\\Tarnwell").c_str());
}

double percentChange(double before, double after)
{
    return before > 0 ? (after - before) * 100.0 / before : 0.0;
}

void printFigures(const wchar_t* when, const processFigures& figures)
{
    std::wprintf(L"%-28ls handles %5lu (%ls)   working set %8.1f KiB   committed %8.1f KiB\n", when, figures.handles,
                 figures.handleSource, figures.workingSet / 1024.0, figures.committed / 1024.0);
}

// Every client idle: the service's instances have gone back to waiting.
processFigures settledFigures(DWORD processId)
{
    Sleep(2000);
    return measure(processId);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    soakOptions options;
    if (!readOptions(argc, argv, options)) {
        std::fwprintf(stderr, L"usage: vx_update_soak [--requests N] [--clients C (1-64)] [--warm-up W (< N)]\n");
        return 1;
    }
    wchar_t unique[64];
    swprintf(unique, 64, L"vxUpdateSoak-%lu", GetCurrentProcessId());
    const std::wstring product = unique;
    soakRun run;
    run.pipe = std::wstring(L"\\\\.\\pipe\\") + unique; // a local pipe: requests go nowhere else
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + unique;
    CreateDirectoryW(folder.c_str(), nullptr);
    run.work.resize(options.clients);
    for (unsigned long c = 0; c < options.clients; ++c)
        if (!prepareClient(c, folder, product, run.work[c])) {
            std::fwprintf(stderr, L"cannot write the settings files in %ls\n", folder.c_str());
            return 1;
        }

    serviceProcess service;
    if (!service.start(run.pipe)) {
        std::fwprintf(stderr, L"the service does not serve %ls\n", run.pipe.c_str());
        return 2;
    }
    const processFigures atStart = settledFigures(service.id());
    ULONGLONG started = GetTickCount64();
    run.runClients(options.warmUp);
    const ULONGLONG warmUpTime = GetTickCount64() - started;
    const processFigures afterWarmUp = settledFigures(service.id());
    started = GetTickCount64();
    run.runClients(options.requests);
    const ULONGLONG restTime = GetTickCount64() - started;
    const processFigures afterAll = settledFigures(service.id());
    const int serviceExit = service.stop();

    wchar_t sid[260] = L"";
    accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid);
    const unsigned long badDefault = checkKey(productKeyPath(L".DEFAULT", product), options.clients);
    const unsigned long badLocalService = checkKey(productKeyPath(sid, product), options.clients);
    removeProductKey(L".DEFAULT", product);
    removeProductKey(sid, product);
    for (unsigned long c = 0; c < options.clients; ++c)
        for (int which = 1; which <= 2; ++which) {
            wchar_t name[64];
            swprintf(name, 64, L"\\VXX-soak-%02lu-%d.tmp", c, which);
            DeleteFileW((folder + name).c_str());
        }
    RemoveDirectoryW(folder.c_str());

    const double seconds = (warmUpTime + restTime) / 1000.0;
    const double handleChange = percentChange(afterWarmUp.handles, afterAll.handles);
    const double workingSetChange =
        percentChange(static_cast<double>(afterWarmUp.workingSet), static_cast<double>(afterAll.workingSet));
    std::wprintf(L"%lu requests from %lu clients in %.1f s (%.0f per second; the first %lu in %.1f s)\n",
                 run.answered.load() + run.unanswered.load(), options.clients, seconds,
                 seconds > 0 ? options.requests / seconds : 0.0, options.warmUp, warmUpTime / 1000.0);
    std::wprintf(L"answers: %lu, wrong %lu, none %lu; product keys: %lu wrong client values\n", run.answered.load(),
                 run.wrong.load(), run.unanswered.load(), badDefault + badLocalService);
    printFigures(L"service at start:", atStart);
    printFigures(L"after the first requests:", afterWarmUp);
    printFigures(L"after all requests:", afterAll);
    std::wprintf(L"change after the first %lu: handles %+.1f %%, working set %+.1f %%; service exit code %d\n",
                 options.warmUp, handleChange, workingSetChange, serviceExit);
    const bool right = run.wrong.load() == 0 && run.unanswered.load() == 0 && run.answered.load() == options.requests &&
                       badDefault == 0 && badLocalService == 0;
    const bool flat = afterWarmUp.read && afterAll.read && handleChange <= 5.0 && handleChange >= -5.0 &&
                      workingSetChange <= 5.0 && workingSetChange >= -5.0;
    std::wprintf(L"%ls\n", right && flat && serviceExit == 0 ? L"soak: passed" : L"soak: FAILED");
    return right && flat && serviceExit == 0 ? 0 : 1;
}
