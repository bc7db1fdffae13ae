#include "platform/serviceHelper/updateViaService.h"

#include "platform/serviceHelper/updateServiceProtocol.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/uniqueHandle.h"

#include <string>
#include <vector>

namespace {

// Opens the pipe, waiting while every instance is busy. The service may read and write and
// may impersonate the caller (it opens the settings file as the caller); nothing else: no
// right to make pipe instances.
HANDLE connectToService(const wchar_t* pipeName)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE pipe = CreateFileW(pipeName, GENERIC_READ | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return pipe;
        if (GetLastError() != ERROR_PIPE_BUSY)
            return INVALID_HANDLE_VALUE; // not running (ERROR_FILE_NOT_FOUND) or not ours to open
        const DWORD waited = GetTickCount() - start;
        if (waited >= updateViaService::busyWaitMilliseconds)
            return INVALID_HANDLE_VALUE;
        // Another client may take the instance that becomes free: then wait again.
        if (!WaitNamedPipeW(pipeName, updateViaService::busyWaitMilliseconds - waited) &&
            GetLastError() != ERROR_SEM_TIMEOUT && GetLastError() != ERROR_PIPE_BUSY)
            return INVALID_HANDLE_VALUE;
    }
}

bool fullPath(const wchar_t* path, std::wstring& full)
{
    DWORD chars = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (chars == 0)
        return false;
    if (!outOfMemoryFails(false, [&] {
            full.assign(chars, L'\0');
            return true;
        }))
        return false;
    chars = GetFullPathNameW(path, chars, &full[0], nullptr);
    if (chars == 0 || chars >= full.size())
        return false;
    full.resize(chars);
    return true;
}

int sendRequest(WORD version, WORD target, const wchar_t* pipeName, const wchar_t* productKey, const wchar_t* settingsFile)
{
    if (!pipeName || !productKey || !settingsFile || !*settingsFile)
        return 0;
    updateServiceProtocol::request request;
    std::vector<BYTE> bytes;
    request.version = version;
    request.target = target;
    if (!outOfMemoryFails(false, [&] {
            request.productKey = productKey;
            return true;
        }))
        return 0;
    if (!fullPath(settingsFile, request.settingsFile) || !updateServiceProtocol::encodeRequest(request, bytes))
        return 0;

    const uniqueKernelHandle pipe(connectToService(pipeName));
    if (!pipe)
        return 0;
    DWORD mode = PIPE_READMODE_MESSAGE;
    BYTE answerBytes[updateServiceProtocol::answerBytes + 1];
    DWORD written = 0, read = 0;
    updateServiceProtocol::answer answer;
    // The answer comes when the service is done with the file.
    const bool answered =
        SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr) &&
        WriteFile(pipe.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && ReadFile(pipe.get(), answerBytes, sizeof answerBytes, &read, nullptr) &&
        updateServiceProtocol::decodeAnswer(answerBytes, read, answer);
    return answered && answer.status == updateStatusSuccess ? 1 : 0;
}

} // namespace

int updateViaService::updateRegistrySettings(const wchar_t* pipeName, const wchar_t* productKey,
                                             const wchar_t* settingsFile)
{
    return sendRequest(updateServiceProtocol::settingsFileVersion, updateTargetDefaultProfile, pipeName, productKey,
                       settingsFile);
}

int updateViaService::updateRegistrySettingsLocalServiceAccount(const wchar_t* pipeName, const wchar_t* productKey,
                                                                const wchar_t* settingsFile)
{
    return sendRequest(updateServiceProtocol::settingsFileVersion, updateTargetLocalServiceAccount, pipeName,
                       productKey, settingsFile);
}

int updateViaService::updateRegistryCopy(const wchar_t* pipeName, const wchar_t* productKey, const wchar_t* copyFile)
{
    return sendRequest(updateServiceProtocol::registryCopyVersion, updateTargetDefaultProfile, pipeName, productKey,
                       copyFile);
}

int updateViaService::updateRegistryCopyLocalServiceAccount(const wchar_t* pipeName, const wchar_t* productKey,
                                                            const wchar_t* copyFile)
{
    return sendRequest(updateServiceProtocol::registryCopyVersion, updateTargetLocalServiceAccount, pipeName,
                       productKey, copyFile);
}
