#pragma once
// The whole-file reads and writes of the support bundle. Every file of the bundle is written
// by writeWholeFile, so that one place decides how a file reaches the disk.
#include <windows.h>

#include <string>

// Creates `path` (a file that exists is refused: the bundle is built in a new folder) with
// exactly `bytes`, through the safe save (safeFileSave.h: a temporary file beside it, flushed,
// then renamed into place). ERROR_SUCCESS, or the system's error code with nothing left.
DWORD writeWholeFile(const std::wstring& path, const std::string& bytes);

// The file's last `maxBytes` bytes (all of it when it is no longer), read while others may
// write it. `totalBytes` receives the file's size. ERROR_SUCCESS or the system's error code.
DWORD readFileTail(const std::wstring& path, unsigned long long maxBytes, std::string& bytes,
                   unsigned long long& totalBytes);

// The file's size and last write time (UTC); ERROR_SUCCESS or the system's error code.
DWORD fileFacts(const std::wstring& path, unsigned long long& bytes, FILETIME& lastWrite);

// Deletes a folder and every file and folder below it; TRUE when nothing of it is left.
BOOL deleteFolderTree(const std::wstring& folder);

// The system's message for an error code ("error N" when it has none).
std::wstring errorText(DWORD status);
