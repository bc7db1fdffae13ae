#pragma once
// updateRequestHandler: what the registry update service does with one request.
//
// 1. The request is decoded and its fields checked: a known target, a plain product key name,
//    a full local path.
// 2. As the client (ImpersonateNamedPipeClient), the settings file is opened for reading with
//    writers and deleters shut out while it is open and read whole; it must be a disk file
//    within the size bound: no client can make the service read a file the client could not
//    read. Its bytes are checked (settingsFileCheck) and everything after that works on the
//    bytes read, never on the file again: the file back-end loads a settings file from them, a
//    registry copy (a version 2 request) is applied from them.
// 3. As the service, the product key HKEY_USERS\<hive>\Software\Tarnwell\<product> is
//    created or opened for setting values, and the file's values are written to it (a registry
//    copy's records replayed in order, deletions included). Nothing is written before every
//    check has passed. Requests are applied one at a time.
#include "platform/serviceHelper/updateServiceProtocol.h"

#include <windows.h>

#include <mutex>
#include <string>

class updateRequestHandler {
public:
    updateRequestHandler() = default;
    updateRequestHandler(const updateRequestHandler&) = delete;
    updateRequestHandler& operator=(const updateRequestHandler&) = delete;

    // Serves the request message that was read from pipe (a connected server instance).
    updateServiceProtocol::answer serve(HANDLE pipe, const BYTE* bytes, DWORD byteCount);

private:
    std::mutex applyLock_;
};
