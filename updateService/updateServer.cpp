#include "updateService/updateServer.h"

#include <sddl.h>

#include <cstdio>

namespace {

// SYSTEM and Administrators: everything. Interactive users: FILE_GENERIC_READ, FILE_WRITE_DATA
// and FILE_WRITE_ATTRIBUTES (0x0012018B), not FILE_CREATE_PIPE_INSTANCE. Protected: nothing
// is inherited.
const wchar_t kPipeAccess[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x0012018b;;;IU)";

const DWORD kPipeBufferBytes = 4096;

// A server of that name exists already when one of its instances is free or every one is busy.
bool pipeIsServed(const wchar_t* pipeName)
{
    if (WaitNamedPipeW(pipeName, 1))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_SEM_TIMEOUT || error == ERROR_PIPE_BUSY;
}

} // namespace

updateServer::updateServer(updateRequestHandler& handler) : handler_(handler) {}

updateServer::~updateServer()
{
    stop();
}

bool updateServer::start(const wchar_t* pipeName, DWORD& error)
{
    error = 0;
    if (!instances_.empty() || !pipeName) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // FILE_FLAG_FIRST_PIPE_INSTANCE below is the guarantee; this also catches systems that
    // do not enforce that flag.
    if (pipeIsServed(pipeName)) {
        error = ERROR_ALREADY_EXISTS;
        return false;
    }
    uniqueLocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeAccess, SDDL_REVISION_1, descriptor.put(),
                                                              nullptr)) {
        error = GetLastError();
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    stopEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) {
        error = GetLastError();
        return false;
    }
    try {
        instances_.resize(instanceCount);
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        stop();
        return false;
    }
    for (DWORD i = 0; i < instanceCount; ++i) {
        instance& pipeInstance = instances_[i];
        pipeInstance.server = this;
        const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (i == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        pipeInstance.pipe.reset(CreateNamedPipeW(
            pipeName, openMode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            instanceCount, kPipeBufferBytes, kPipeBufferBytes, 0, &attributes));
        if (!pipeInstance.pipe.get()) {
            error = GetLastError();
            if (i == 0 && error == ERROR_ACCESS_DENIED)
                error = ERROR_ALREADY_EXISTS; // the first instance exists: somebody else's
            stop();
            return false;
        }
        pipeInstance.ioEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!pipeInstance.ioEvent) {
            error = GetLastError();
            stop();
            return false;
        }
    }
    for (instance& pipeInstance : instances_) {
        pipeInstance.thread.reset(CreateThread(nullptr, 0, workerMain, &pipeInstance, 0, nullptr));
        if (!pipeInstance.thread) {
            error = GetLastError();
            stop();
            return false;
        }
    }
    return true;
}

void updateServer::stop()
{
    if (stopEvent_)
        SetEvent(stopEvent_.get());
    // Every worker ends before any instance it serves is closed.
    for (instance& pipeInstance : instances_) {
        if (pipeInstance.thread)
            WaitForSingleObject(pipeInstance.thread.get(), INFINITE);
    }
    instances_.clear(); // closes every thread, pipe and event
    stopEvent_.close();
}

DWORD WINAPI updateServer::workerMain(void* parameter)
{
    instance& pipeInstance = *static_cast<instance*>(parameter);
    pipeInstance.server->serveInstance(pipeInstance);
    return 0;
}

void updateServer::serveInstance(instance& pipeInstance)
{
    std::vector<BYTE> buffer;
    try {
        buffer.resize(updateServiceProtocol::maxRequestBytes + 1);
    } catch (...) {
        return;
    }
    while (WaitForSingleObject(stopEvent_.get(), 0) == WAIT_TIMEOUT) {
        if (waitForClient(pipeInstance))
            serveClient(pipeInstance, buffer);
        DisconnectNamedPipe(pipeInstance.pipe.get());
    }
}

bool updateServer::finishIo(instance& pipeInstance, OVERLAPPED& overlapped, DWORD timeout, DWORD& bytes)
{
    const HANDLE events[2] = {stopEvent_.get(), pipeInstance.ioEvent.get()};
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, timeout);
    if (woken != WAIT_OBJECT_0 + 1) {
        CancelIoEx(pipeInstance.pipe.get(), &overlapped);
        GetOverlappedResult(pipeInstance.pipe.get(), &overlapped, &bytes, TRUE);
        SetLastError(woken == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED);
        return false;
    }
    return GetOverlappedResult(pipeInstance.pipe.get(), &overlapped, &bytes, FALSE) != FALSE;
}

bool updateServer::waitForClient(instance& pipeInstance)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = pipeInstance.ioEvent.get();
    ResetEvent(pipeInstance.ioEvent.get());
    if (ConnectNamedPipe(pipeInstance.pipe.get(), &overlapped))
        return true;
    switch (GetLastError()) {
    case ERROR_PIPE_CONNECTED:
        return true;
    case ERROR_IO_PENDING: {
        DWORD bytes = 0;
        return finishIo(pipeInstance, overlapped, INFINITE, bytes);
    }
    default:
        // A client that came and went (ERROR_NO_DATA), or a failure: disconnect and listen
        // again, without spinning.
        WaitForSingleObject(stopEvent_.get(), 10);
        return false;
    }
}

void updateServer::serveClient(instance& pipeInstance, std::vector<BYTE>& buffer)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = pipeInstance.ioEvent.get();
    ResetEvent(pipeInstance.ioEvent.get());
    DWORD received = 0;
    bool read =
        ReadFile(pipeInstance.pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &overlapped) != FALSE;
    DWORD error = read ? 0 : GetLastError();
    if (read || error == ERROR_IO_PENDING || error == ERROR_MORE_DATA) {
        read = finishIo(pipeInstance, overlapped, clientTimeoutMilliseconds, received);
        error = read ? 0 : GetLastError();
    }
    updateServiceProtocol::answer answer;
    if (read) {
        answer = handler_.serve(pipeInstance.pipe.get(), buffer.data(), received);
    } else if (error == ERROR_MORE_DATA) {
        answer.status = updateStatusMalformedRequest; // longer than any request
    } else {
        return; // the client left, was too slow, or the service stops: nobody to answer
    }
    InterlockedIncrement(&answered_);
    if (answer.status == updateStatusSuccess)
        InterlockedIncrement(&succeeded_);
    else if (verbose_)
        fwprintf(stderr, L"request refused: status %lu, error %lu\n", answer.status, answer.win32Error);

    BYTE bytes[updateServiceProtocol::answerBytes];
    updateServiceProtocol::encodeAnswer(answer, bytes);
    ResetEvent(pipeInstance.ioEvent.get());
    DWORD written = 0;
    if (!WriteFile(pipeInstance.pipe.get(), bytes, sizeof bytes, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
        return;
    if (!finishIo(pipeInstance, overlapped, clientTimeoutMilliseconds, written))
        return;
    // Disconnecting drops what the client has not read yet: wait until it has closed its end
    // (whatever else it still sends is read and dropped).
    const ULONGLONG start = GetTickCount64();
    BYTE extra[512];
    for (;;) {
        const ULONGLONG waited = GetTickCount64() - start;
        if (waited >= clientTimeoutMilliseconds)
            return;
        ResetEvent(pipeInstance.ioEvent.get());
        DWORD ignored = 0;
        if (!ReadFile(pipeInstance.pipe.get(), extra, sizeof extra, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA)
            return; // closed (ERROR_BROKEN_PIPE)
        if (!finishIo(pipeInstance, overlapped, static_cast<DWORD>(clientTimeoutMilliseconds - waited), ignored) &&
            GetLastError() != ERROR_MORE_DATA)
            return;
    }
}
