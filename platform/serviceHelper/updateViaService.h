#pragma once
// updateViaService: the client of the registry update service.
//
// A user who is not an administrator cannot write the product key of another account. The
// settings model writes the values into a settings file instead (readWriteSettingsToFile) and
// asks the service, through its pipe, to copy them into
//   HKEY_USERS\.DEFAULT\Software\Tarnwell\<productKey>          (updateRegistrySettings) or
//   HKEY_USERS\<LocalService SID>\Software\Tarnwell\<productKey> (…LocalServiceAccount).
// The service opens the file as the calling user, so the caller must be able to read it.
//
// Each call sends one request and waits for the answer (the messages are described in
// updateServiceProtocol.h): when it returns, the service is done with the file and the caller
// may delete it. The result is non-zero when the service wrote every value of the file; 0 when
// the service is not running, is busy for longer than the wait, or refused or failed the
// request.
#include <windows.h>

class updateViaService {
public:
    // pipeName: the service's pipe, "\\.\pipe\TwlUpdateRegistryServiceX64" for the installed
    // service; productKey: one key name ("Velotracex64"); settingsFile: the file's path (a
    // relative path is made full first).
    static int updateRegistrySettings(const wchar_t* pipeName, const wchar_t* productKey, const wchar_t* settingsFile);
    static int updateRegistrySettingsLocalServiceAccount(const wchar_t* pipeName, const wchar_t* productKey,
                                                         const wchar_t* settingsFile);

    // The same for a registry copy (readWriteSettingsToRegistryCopy): the service replays its
    // records, deletions included, so that the target key ends as a direct write would leave
    // it. A service that does not know registry copies refuses them (result 0).
    static int updateRegistryCopy(const wchar_t* pipeName, const wchar_t* productKey, const wchar_t* copyFile);
    static int updateRegistryCopyLocalServiceAccount(const wchar_t* pipeName, const wchar_t* productKey,
                                                     const wchar_t* copyFile);

    // How long a call waits for a free pipe instance while the service is busy, in milliseconds.
    static const DWORD busyWaitMilliseconds = 60000;
};
