#include "updateService/updateServer.h"

#include "platform/support/outOfMemoryFails.h"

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
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeAccess, SDDL_REVISION_1, &descriptor, nullptr)) {
        error = GetLastError();
        return false;
    }
    pipeAccess_.reset(descriptor);
    stopEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) {
        error = GetLastError();
        return false;
    }
    if (!outOfMemoryFails(false, [&] {
            pipeName_ = pipeName;
            return true;
        })) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    bool started = true;
    {
        std::lock_guard<std::mutex> guard(poolLock_);
        stopping_ = false;
        firstMade_ = false;
        for (DWORD i = 0; i < spareInstances && started; ++i) {
            started = addInstance(error);
            if (!started && i == 0 && error == ERROR_ACCESS_DENIED)
                error = ERROR_ALREADY_EXISTS; // the first instance exists: somebody else's
        }
    }
    if (!started)
        stop();
    return started;
}

bool updateServer::addInstance(DWORD& error)
{
    if (stopping_) {
        error = ERROR_OPERATION_ABORTED;
        return false;
    }
    removeFinishedInstances();
    if (instances_.size() >= maxInstances) {
        error = ERROR_PIPE_BUSY;
        return false;
    }
    if (!outOfMemoryFails(false, [&] {
            instances_.emplace_back();
            return true;
        })) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    instance& pipeInstance = instances_.back();
    pipeInstance.server = this;
    if (!outOfMemoryFails(false, [&] {
            pipeInstance.buffer.resize(updateServiceProtocol::maxRequestBytes + 1);
            return true;
        })) {
        instances_.pop_back();
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, pipeAccess_.get(), FALSE};
    const DWORD openMode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (firstMade_ ? 0 : FILE_FLAG_FIRST_PIPE_INSTANCE);
    pipeInstance.pipe.reset(CreateNamedPipeW(pipeName_.c_str(), openMode,
                                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                                 PIPE_REJECT_REMOTE_CLIENTS,
                                             maxInstances, kPipeBufferBytes, kPipeBufferBytes, 0, &attributes));
    if (pipeInstance.pipe)
        pipeInstance.ioEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (pipeInstance.ioEvent)
        pipeInstance.thread.reset(CreateThread(nullptr, 0, workerMain, &pipeInstance, 0, nullptr));
    if (!pipeInstance.thread) {
        error = GetLastError();
        instances_.pop_back();
        return false;
    }
    ++listening_;
    firstMade_ = true;
    return true;
}

void updateServer::removeFinishedInstances()
{
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (it->finished && WaitForSingleObject(it->thread.get(), 0) == WAIT_OBJECT_0)
            it = instances_.erase(it);
        else
            ++it;
    }
}

void updateServer::stop()
{
    {
        std::lock_guard<std::mutex> guard(poolLock_);
        stopping_ = true; // no instance is added or removed from here on
    }
    if (stopEvent_)
        SetEvent(stopEvent_.get());
    for (instance& pipeInstance : instances_)
        if (pipeInstance.thread)
            WaitForSingleObject(pipeInstance.thread.get(), INFINITE);
    std::lock_guard<std::mutex> guard(poolLock_);
    instances_.clear();
    listening_ = 0;
    stopEvent_.reset();
}

DWORD WINAPI updateServer::workerMain(void* parameter)
{
    instance& pipeInstance = *static_cast<instance*>(parameter);
    // The thread's entry, a boundary that must stop everything: an exception that left it would
    // end the whole service. Running out of memory is answered inside (a failure status); what
    // still arrives here is a fault of ours, and it ends this instance only. Its client sees the
    // pipe closed without an answer (never a success); the other instances go on serving.
    try {
        pipeInstance.server->serveInstance(pipeInstance);
    } catch (...) {
        std::lock_guard<std::mutex> guard(pipeInstance.server->poolLock_);
        pipeInstance.pipe.reset();
        pipeInstance.ioEvent.reset();
        pipeInstance.finished = true;
    }
    return 0;
}

void updateServer::serveInstance(instance& pipeInstance)
{
    for (;;) {
        const bool connected = waitForClient(pipeInstance);
        {
            // Others keep listening while this instance serves: a client that comes next finds
            // a free instance at once instead of waiting for one to be made.
            std::lock_guard<std::mutex> guard(poolLock_);
            --listening_;
            DWORD ignored = 0;
            if (listening_ < spareInstances)
                addInstance(ignored);
        }
        if (connected)
            serveClient(pipeInstance);
        DisconnectNamedPipe(pipeInstance.pipe.get());

        std::lock_guard<std::mutex> guard(poolLock_);
        // Instances go only when twice the spares listen, so that clients coming and going
        // do not make and end a thread each.
        if (!stopping_ && listening_ < 2 * spareInstances) {
            ++listening_;
            continue;
        }
        // Enough others listen (or the server stops): this instance goes.
        pipeInstance.pipe.reset();
        pipeInstance.ioEvent.reset();
        pipeInstance.finished = true;
        return;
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

void updateServer::serveClient(instance& pipeInstance)
{
    const HANDLE pipe = pipeInstance.pipe.get();
    std::vector<BYTE>& buffer = pipeInstance.buffer;
    OVERLAPPED overlapped{};
    overlapped.hEvent = pipeInstance.ioEvent.get();
    ResetEvent(overlapped.hEvent);
    DWORD received = 0;
    // The whole request must come soon after the connection: a client that stays silent or
    // sends part of it is dropped without an answer.
    bool read = ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &overlapped) != FALSE;
    DWORD error = read ? 0 : GetLastError();
    if (read || error == ERROR_IO_PENDING || error == ERROR_MORE_DATA) {
        read = finishIo(pipeInstance, overlapped, requestTimeoutMilliseconds, received);
        error = read ? 0 : GetLastError();
    }
    updateServiceProtocol::answer answer;
    if (read) {
        answer = handler_.serve(pipe, buffer.data(), received);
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
    ResetEvent(overlapped.hEvent);
    DWORD written = 0;
    if (!WriteFile(pipe, bytes, sizeof bytes, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
        return;
    if (!finishIo(pipeInstance, overlapped, closeTimeoutMilliseconds, written))
        return;
    // Disconnecting drops what the client has not read yet: wait until it has closed its end
    // (whatever else it still sends is read and dropped).
    const ULONGLONG start = GetTickCount64();
    BYTE extra[512];
    for (;;) {
        const ULONGLONG waited = GetTickCount64() - start;
        if (waited >= closeTimeoutMilliseconds)
            return;
        ResetEvent(overlapped.hEvent);
        DWORD ignored = 0;
        if (!ReadFile(pipe, extra, sizeof extra, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING &&
            GetLastError() != ERROR_MORE_DATA)
            return; // closed (ERROR_BROKEN_PIPE)
        if (!finishIo(pipeInstance, overlapped, static_cast<DWORD>(closeTimeoutMilliseconds - waited), ignored) &&
            GetLastError() != ERROR_MORE_DATA)
            return;
    }
}
