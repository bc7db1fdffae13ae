#pragma once
// updateServer: the named pipe server of the registry update service.
//
// The pipe is made only by this server: its first instance is created with
// FILE_FLAG_FIRST_PIPE_INSTANCE (and the server refuses to start when a pipe of that name is
// already served), so that no other program can take the name first and receive the clients'
// requests. Remote clients are rejected (PIPE_REJECT_REMOTE_CLIENTS). The pipe's access list
// gives SYSTEM and Administrators full access and interactive users the rights of a client
// (read, write data, write attributes for the message mode) and nothing more: no one else
// may add instances.
//
// Each instance has a worker thread that connects one client at a time, reads its request,
// answers it, waits for the client to close and disconnects. A client that has not sent its
// whole request within requestTimeoutMilliseconds of connecting, or has not closed within
// closeTimeoutMilliseconds of the answer, is dropped. Clients that connect and then stall do
// not keep others out: whenever a client takes a listening instance, a new one is made so that
// spareInstances listen, up to maxInstances in all; when a client is done and twice that many
// instances listen, its instance goes.
// So a good request waits only while maxInstances clients are connected at the same moment.
//
// stop ends every worker and closes every instance: afterwards the pipe is gone.
#include "platform/support/uniqueHandle.h"
#include "updateService/updateRequestHandler.h"

#include <windows.h>

#include <list>
#include <mutex>
#include <string>
#include <vector>

class updateServer {
public:
    // The most instances that exist at once (clients served at the same moment).
    static const DWORD maxInstances = 64;
    // Instances made at start, and the least number of listening instances kept afterwards.
    static const DWORD spareInstances = 8;
    // How long a client may take, from connecting, to send its whole request.
    static const DWORD requestTimeoutMilliseconds = 1000;
    // How long a client may take to close its end after the answer.
    static const DWORD closeTimeoutMilliseconds = 1000;

    // Serves requests with handler, which must outlive the server.
    explicit updateServer(updateRequestHandler& handler);
    ~updateServer(); // stop
    updateServer(const updateServer&) = delete;
    updateServer& operator=(const updateServer&) = delete;

    // Creates the first instances of pipeName ("\\.\pipe\...") and starts their workers. False
    // with a Win32 error in error when the pipe exists already (ERROR_ALREADY_EXISTS) or an
    // instance, a thread or the access list cannot be made; then nothing is left running.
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
        std::vector<BYTE> buffer; // for the request
        bool finished = false; // the worker has closed its pipe and is leaving
    };

    // Makes one more instance and starts its worker; the caller holds poolLock_. False (with
    // a Win32 error) when the server stops, is at its bound, or something cannot be made.
    bool addInstance(DWORD& error);
    // Forgets instances whose worker has left; the caller holds poolLock_.
    void removeFinishedInstances();

    static DWORD WINAPI workerMain(void* parameter);
    void serveInstance(instance& pipeInstance);
    bool waitForClient(instance& pipeInstance);
    void serveClient(instance& pipeInstance);
    // Waits for the pending operation of the instance; false on stop or timeout (the operation
    // is then cancelled) or failure (GetLastError).
    bool finishIo(instance& pipeInstance, OVERLAPPED& overlapped, DWORD timeout, DWORD& bytes);

    updateRequestHandler& handler_;
    std::wstring pipeName_;
    uniqueLocalMemory pipeAccess_; // the security descriptor of every instance
    std::mutex poolLock_;          // guards the four members below
    std::list<instance> instances_;
    DWORD listening_ = 0;    // instances waiting for a client
    bool firstMade_ = false; // the first instance, which claims the name, was made
    bool stopping_ = false;
    uniqueKernelHandle stopEvent_;
    volatile LONG answered_ = 0;
    volatile LONG succeeded_ = 0;
    bool verbose_ = false;
};
