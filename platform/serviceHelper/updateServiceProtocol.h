#pragma once
// updateServiceProtocol: the messages between the registry update client (updateViaService)
// and the registry update service.
//
// The service serves a message-mode named pipe. A client connects, writes one request
// message, reads one answer message and closes its handle; the service then disconnects.
// The service answers every request it could read, also a malformed one, and changes
// nothing unless the answer's status is updateStatusSuccess.
//
// All numbers are unsigned little-endian; texts are UTF-16LE without a terminating NUL, their
// lengths given in characters. Sizes of whole messages are in bytes.
//
// Request (20 bytes, then the texts):
//   offset size
//     0     4   magic "TWRQ" (the bytes 54 57 52 51)
//     4     2   version: 1 or 2, what the settings file holds (below)
//     6     2   target: 1 the default user profile, 2 the LocalService account
//     8     4   byte count of the whole request (header and texts)
//    12     4   product key name length in characters: 1 to 255
//    16     4   settings file name length in characters: 1 to 32767
//    20     …   product key name, then settings file name
// The product key name is one plain registry key name (no backslash, no NUL); the values go
// to HKEY_USERS\<hive>\Software\Tarnwell\<product key name>. The settings file name is a full
// local path ("C:\..."); the service opens it as the client.
//
// Version 1: the file is a settings file of the file back-end (storage/readWriteSettingsToFile.h):
// records of type 1 (REG_SZ) and 4 (REG_DWORD). Its values are set in the key; a later record
// of a name replaces an earlier one; nothing is deleted.
// Version 2: the file is a registry copy (storage/readWriteSettingsToRegistryCopy.h): the same
// record layout, with records of type 1, 3 (REG_BINARY) and 4 that set values, and records
// that delete a value or a run of indexed values ("[list]SS0" ...), applied in the order of the
// file. The key ends as the settings model's direct write would have left it, lists included
// (entries of a longer, older list are deleted). A version 1 service answers a version 2
// request with updateStatusUnsupportedVersion and changes nothing.
// Either way each value is stored with exactly the bytes of its record: a text record without
// its NUL gains none (only a version 2 record that says so is set as followed by its NUL).
//
// Answer, version 1 (24 bytes), to requests of either version:
//   offset size
//     0     4   magic "TWRA" (the bytes 54 57 52 41)
//     4     2   version: 1
//     6     2   0
//     8     4   byte count of the whole answer: 24
//    12     4   status, an updateStatus
//    16     4   the Win32 error behind the status, 0 when there is none
//    20     4   number of values written (version 2: number of records applied)
// A request of another version is answered with version 1 and updateStatusUnsupportedVersion.
#include <windows.h>

#include <string>
#include <vector>

enum updateTarget : WORD {
    updateTargetDefaultProfile = 1,      // HKEY_USERS\.DEFAULT
    updateTargetLocalServiceAccount = 2, // HKEY_USERS\<SID of LocalService>
};

enum updateStatus : DWORD {
    updateStatusSuccess = 0,
    updateStatusMalformedRequest = 1,   // not a request: size, magic or lengths wrong
    updateStatusUnsupportedVersion = 2, // a request of a version this service does not know
    updateStatusUnknownTarget = 3,
    updateStatusBadProductKey = 4,    // empty, too long, or not one plain key name
    updateStatusBadFileName = 5,      // not a full local path
    updateStatusFileNotReadable = 6,  // the client cannot open or read the file (see the error)
    updateStatusFileTooLarge = 7,     // more bytes or records than the service takes
    updateStatusFileDamaged = 8,      // not a whole settings file
    updateStatusAccountUnknown = 9,   // the account's security identifier cannot be found
    updateStatusRegistryFailure = 10, // the product key cannot be opened or a value not written
    updateStatusServiceFailure = 11,  // the service could not do its part (impersonation …)
};

namespace updateServiceProtocol {

// The pipe of the registry update service.
const wchar_t defaultPipeName[] = L"\\\\.\\pipe\\TwlUpdateRegistryServiceX64";

const WORD settingsFileVersion = 1; // request: a settings file
const WORD registryCopyVersion = 2; // request: a registry copy
const WORD answerVersion = 1;
const DWORD requestMagic = 0x51525754; // "TWRQ"
const DWORD answerMagic = 0x41525754;  // "TWRA"
const DWORD requestHeaderBytes = 20;
const DWORD answerBytes = 24;
const DWORD maxProductKeyChars = 255;
const DWORD maxSettingsFileChars = 32767;
const DWORD maxRequestBytes = requestHeaderBytes + (maxProductKeyChars + maxSettingsFileChars) * 2;

struct request {
    WORD version = settingsFileVersion;
    WORD target = 0;
    std::wstring productKey;
    std::wstring settingsFile;
};

struct answer {
    DWORD status = updateStatusServiceFailure;
    DWORD win32Error = 0;
    DWORD valuesWritten = 0;
};

// Builds the message of a request. False when a text is empty or too long for the format, or
// the version is not one of the two.
bool encodeRequest(const request& message, std::vector<BYTE>& bytes);
// Reads a request message of byteCount bytes, of either version; the result is
// updateStatusSuccess or the status to answer (malformed, unsupported version). Lengths and sizes are checked, the content of
// the texts is not (see isPlainKeyName, isFullLocalPath).
updateStatus decodeRequest(const BYTE* bytes, DWORD byteCount, request& message);

void encodeAnswer(const answer& message, BYTE (&bytes)[answerBytes]);
// False when the bytes are not a version 1 answer.
bool decodeAnswer(const BYTE* bytes, DWORD byteCount, answer& message);

// A registry key name of 1 to 255 characters that names one key: no backslash, no NUL.
bool isPlainKeyName(const std::wstring& name);
// A full path on a drive ("C:\..."), no NUL: no relative path, no UNC or device path.
bool isFullLocalPath(const std::wstring& path);

} // namespace updateServiceProtocol
