#pragma once
// updateServer: the named pipe server of the registry update service.
//
// The pipe is made only by this server: its first instance is created with
// FILE_FLAG_FIRST_PIPE_INSTANCE (and the server refuses to start when a pipe of that name is
// already served), so that no other program can take the name first and receive the clients'
// requests. Remote clients are rejected (PIPE_REJECT_REMOTE_CLIENTS). The pipe's access list
// gives SYSTEM and Administrators full access and interactive users the rights of a client
// (read, write data, write attributes for the message mode) and nothing more: no one else
// may add instances. The number of instances is fixed; each has a worker thread that
// connects one client at a time, reads its request (bounded in size and in time), answers
// it, waits for the client to close and disconnects.
//
// stop ends every worker and closes every instance: afterwards the pipe is gone.
#include "platform/support/uniqueHandle.h"
#include "updateService/updateRequestHandler.h"

#include <windows.h>

#include <string>
#include <vector>

class updateServer {
public:
    static const DWORD instanceCount = 8;
    // How long a client may take to send its request and to close after the answer.
    static const DWORD clientTimeoutMilliseconds = 10000;

    // Serves requests with handler, which must outlive the server.
    explicit updateServer(updateRequestHandler& handler);
    ~updateServer(); // stop
    updateServer(const updateServer&) = delete;
    updateServer& operator=(const updateServer&) = delete;

    // Creates every instance of pipeName ("\\.\pipe\...") and starts the workers. False with a
    // Win32 error in error when the pipe exists already (ERROR_ALREADY_EXISTS) or an instance,
    // a thread or the access list cannot be made; then nothing is left running.
    bool start(const wchar_t* pipeName, DWORD& error);
    // Ends the workers and closes every instance. Safe to call more than once.
    void stop();

    // Number of requests answered so far, and how many of them with success.
    LONG requestsAnswered() const { return answered_; }
    LONG requestsSucceeded() const { return succeeded_; }

    // Writes one line per refused request to the standard error (for the foreground mode).
    void setVerbose(bool verbose) { verbose_ = verbose; }

private:
    struct instance {
        updateServer* server = nullptr;
        uniqueKernelHandle pipe;
        uniqueKernelHandle ioEvent;
        uniqueKernelHandle thread;
    };

    static DWORD WINAPI workerMain(void* parameter);
    void serveInstance(instance& pipeInstance);
    bool waitForClient(instance& pipeInstance);
    void serveClient(instance& pipeInstance, std::vector<BYTE>& buffer);
    // Waits for the pending operation of the instance; false on stop or timeout (the operation
    // is then cancelled) or failure (GetLastError).
    bool finishIo(instance& pipeInstance, OVERLAPPED& overlapped, DWORD timeout, DWORD& bytes);

    updateRequestHandler& handler_;
    std::vector<instance> instances_;
    uniqueKernelHandle stopEvent_;
    volatile LONG answered_ = 0;
    volatile LONG succeeded_ = 0;
    bool verbose_ = false;
};
