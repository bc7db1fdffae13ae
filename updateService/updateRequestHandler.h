#pragma once
// updateRequestHandler: what the registry update service does with one request.
//
// 1. The request is decoded and its fields checked: a known target, a plain product key name,
//    a full local path.
// 2. As the client (ImpersonateNamedPipeClient), the settings file is opened for reading with
//    writers and deleters shut out while it is open; it must be a disk file within the size
//    bound. Its bytes are checked (settingsFileCheck) and the file back-end loads it by the
//    path of the open file, still as the client: no client can make the service read a file
//    the client could not read, nor change the file between the check and the load. A registry
//    copy (a version 2 request) is checked and then applied from the bytes read.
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
