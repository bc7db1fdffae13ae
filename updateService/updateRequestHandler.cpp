#include "updateService/updateRequestHandler.h"

#include "platform/serviceHelper/accountHelper.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/uniqueHandle.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistryCopy.h"
#include "updateService/settingsFileCheck.h"

#include <vector>

namespace {

const wchar_t kMakerKeyPath[] = L"\\Software\\Tarnwell\\";

updateServiceProtocol::answer failure(DWORD status, DWORD win32Error = 0)
{
    updateServiceProtocol::answer answer;
    answer.status = status;
    answer.win32Error = win32Error;
    return answer;
}

// Undoes the impersonation when it leaves scope. A thread that cannot return to the service's
// own identity must not go on: the process ends.
class clientImpersonation {
public:
    explicit clientImpersonation(HANDLE pipe) : active_(ImpersonateNamedPipeClient(pipe) != FALSE) {}
    ~clientImpersonation() { revert(); }
    clientImpersonation(const clientImpersonation&) = delete;
    clientImpersonation& operator=(const clientImpersonation&) = delete;

    bool active() const { return active_; }
    void revert()
    {
        if (active_ && !RevertToSelf())
            TerminateProcess(GetCurrentProcess(), ERROR_CANNOT_IMPERSONATE);
        active_ = false;
    }

private:
    bool active_;
};

bool readWhole(HANDLE file, std::vector<BYTE>& bytes, DWORD& error)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        error = GetLastError();
        return false;
    }
    if (size.QuadPart > settingsFileCheck::maxFileBytes) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())) {
        error = read != bytes.size() ? ERROR_HANDLE_EOF : GetLastError();
        return false;
    }
    return true;
}

// Step 2: opens and reads the file as the client, and checks its bytes: a settings file is
// loaded from them into store, a registry copy is applied from bytes.
updateServiceProtocol::answer loadAsClient(HANDLE pipe, const updateServiceProtocol::request& request,
                                           readWriteSettingsToFile& store, std::vector<BYTE>& bytes)
{
    const std::wstring& path = request.settingsFile;
    clientImpersonation client(pipe);
    if (!client.active())
        return failure(updateStatusServiceFailure, GetLastError());
    // Identification only: a file name that names someone's pipe must not lend it the token.
    uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                        nullptr));
    if (!file.valid())
        return failure(updateStatusFileNotReadable, GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(updateStatusFileNotReadable, ERROR_BAD_FILE_TYPE);
    DWORD error = 0;
    bool read = false;
    if (!outOfMemoryFails(false, [&] {
            read = readWhole(file.get(), bytes, error);
            return true;
        }))
        return failure(updateStatusServiceFailure, ERROR_NOT_ENOUGH_MEMORY);
    if (!read)
        return failure(error == ERROR_FILE_TOO_LARGE ? updateStatusFileTooLarge : updateStatusFileNotReadable, error);
    updateServiceProtocol::answer answer;
    answer.status = updateStatusSuccess;
    DWORD names = 0;
    if (request.version == updateServiceProtocol::registryCopyVersion) {
        const updateStatus checked = settingsFileCheck::checkCopy(bytes.data(), bytes.size(), answer.valuesWritten);
        return checked == updateStatusSuccess ? answer : failure(checked);
    }
    const updateStatus checked = settingsFileCheck::check(bytes.data(), bytes.size(), names);
    if (checked == updateStatusServiceFailure)
        return failure(checked, ERROR_NOT_ENOUGH_MEMORY);
    if (checked != updateStatusSuccess)
        return failure(checked);
    // The bytes that were checked, not the file again: a second read could find other bytes
    // (a folder on the way renamed meanwhile, a network drive that answers differently).
    if (!store.loadFromMemory(bytes.data(), bytes.size()) || store.getValues().size() != names)
        return failure(updateStatusFileDamaged);
    answer.valuesWritten = names;
    return answer;
}

} // namespace

updateServiceProtocol::answer updateRequestHandler::serve(HANDLE pipe, const BYTE* bytes, DWORD byteCount)
{
    updateServiceProtocol::request request;
    const updateStatus decoded = updateServiceProtocol::decodeRequest(bytes, byteCount, request);
    if (decoded != updateStatusSuccess)
        return failure(decoded);
    if (request.target != updateTargetDefaultProfile && request.target != updateTargetLocalServiceAccount)
        return failure(updateStatusUnknownTarget);
    if (!updateServiceProtocol::isPlainKeyName(request.productKey))
        return failure(updateStatusBadProductKey);
    if (!updateServiceProtocol::isFullLocalPath(request.settingsFile))
        return failure(updateStatusBadFileName);

    wchar_t hive[260] = L".DEFAULT";
    if (request.target == updateTargetLocalServiceAccount &&
        !accountHelper::convertAccountNameToSidString(L"LocalService", 260, hive))
        return failure(updateStatusAccountUnknown, GetLastError());

    return outOfMemoryFails(failure(updateStatusServiceFailure, ERROR_NOT_ENOUGH_MEMORY), [&] {
        readWriteSettingsToFile store; // no file name: it writes nothing when destroyed
        std::vector<BYTE> copy;
        updateServiceProtocol::answer answer = loadAsClient(pipe, request, store, copy);
        if (answer.status != updateStatusSuccess)
            return answer;

        const std::wstring keyPath = hive + (kMakerKeyPath + request.productKey);
        std::lock_guard<std::mutex> guard(applyLock_);
        uniqueKey key;
        LONG created = ERROR_KEY_DELETED;
        // The key is made one level at a time: when a parent key that was empty is deleted
        // meanwhile (ERROR_KEY_DELETED), the path is made again.
        for (int attempt = 0; attempt < 5 && created == ERROR_KEY_DELETED; ++attempt)
            created = RegCreateKeyExW(HKEY_USERS, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, key.put(), nullptr);
        if (created != ERROR_SUCCESS)
            return failure(updateStatusRegistryFailure, static_cast<DWORD>(created));
        DWORD records = 0;
        const bool applied =
            request.version == updateServiceProtocol::registryCopyVersion
                ? readWriteSettingsToRegistryCopy::applyToKey(copy.data(), copy.size(), key.get(), records)
                : store.applyToKey(key.get());
        key.close();
        if (!applied)
            return failure(updateStatusRegistryFailure);
        if (request.version == updateServiceProtocol::registryCopyVersion)
            answer.valuesWritten = records;
        return answer;
    });
}
