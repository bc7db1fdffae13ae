// SettingData: opening and closing the product key chain in `registryKeys`.
#include "settings/SettingData.h"

#include "diagnostics/logFile.h"
#include "location/productRegistryKey.h"
#include "platform/serviceHelper/accountHelper.h"

#include <string>

namespace {

constexpr const char kCreatingKey[] = "Creating key";
constexpr const char kClosingKey[] = "Closing Key";

bool anyOpen(const HKEY (&keys)[SettingData::registryKeyCount])
{
    for (HKEY key : keys) {
        if (key != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

BOOL SettingData::openKeyChain(const wchar_t* log, HKEY root, int accessMode, const wchar_t* const names[4],
                               const registryKeySlot slots[4], const stubString displayPaths[4], int levelCount,
                               stubString& errorText, int* levelReached)
{
    if (anyOpen(registryKeys)) {
        closeRegistryKeys(log); // left open by an earlier operation that failed half-way
    }
    keyLevel levels[4];
    for (int i = 0; i < levelCount; ++i) {
        levels[i] = {names[i], &registryKeys[slots[i]], std::wstring(displayPaths[i])};
    }
    size_t failed = 0;
    const LONG status =
        openKeyLevels(root, levels, static_cast<size_t>(levelCount), productKeyAccess(accessMode), &failed);
    if (levelReached != nullptr) {
        *levelReached = static_cast<int>(failed < static_cast<size_t>(levelCount) ? failed : failed - 1);
    }
    if (status != ERROR_SUCCESS) {
        errorText = formatKeyFailureText(levels[failed].displayPath.c_str(), static_cast<DWORD>(status)).c_str();
    }
    logFile::writeErrorToLogFile(log, static_cast<DWORD>(status), kCreatingKey, "");
    return status == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL SettingData::openSettingsKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                                  const wchar_t* product, const wchar_t* hiveName, stubString& errorText,
                                  stubString& keyPath)
{
    (void)hiveName; // only the default user profile's opener uses it
    const wchar_t* const names[4] = {software, maker, product, nullptr};
    const registryKeySlot slots[4] = {softwareKey, makerKey, productKey, productKey};
    stubString paths[4];
    paths[0] = stubString(L"HKEY_CURRENT_USER\\") + software;
    paths[1] = paths[0] + L"\\" + maker;
    paths[2] = paths[1] + L"\\" + product;

    // keyPath names the level reached: the failing one, or the product key.
    int reached = 0;
    const BOOL opened = openKeyChain(log, HKEY_CURRENT_USER, accessMode, names, slots, paths, 3, errorText, &reached);
    keyPath = paths[reached];
    if (!opened) {
        closeRegistryKeys(log);
    }
    return opened;
}

BOOL SettingData::closeRegistryKeys(const wchar_t* log)
{
    bool ok = true;
    for (int slot = registryKeyCount - 1; slot >= 0; --slot) {
        if (registryKeys[slot] != nullptr) {
            const LONG status = RegCloseKey(registryKeys[slot]);
            logFile::writeErrorToLogFile(log, static_cast<DWORD>(status), kClosingKey, "");
            ok = ok && status == ERROR_SUCCESS;
            registryKeys[slot] = nullptr;
        }
    }
    return ok ? TRUE : FALSE;
}

BOOL SettingData::openDefaultUserKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                                     const wchar_t* product, const wchar_t* hiveName, stubString& errorText)
{
    const wchar_t* const names[4] = {hiveName, software, maker, product};
    const registryKeySlot slots[4] = {defaultUserRootKey, softwareKey, makerKey, productKey};
    // The first two levels are shown by their usual names whatever the arguments.
    stubString paths[4];
    paths[0] = L"HKEY_USERS\\.DEFAULT";
    paths[1] = L"HKEY_USERS\\.DEFAULT\\Software";
    paths[2] = stubString(L"HKEY_USERS\\.DEFAULT\\Software\\") + maker;
    paths[3] = paths[2] + L"\\" + product;
    return openKeyChain(log, HKEY_USERS, accessMode, names, slots, paths, 4, errorText, nullptr);
}

BOOL SettingData::openLocalServiceKey(const wchar_t* log, int accessMode, const wchar_t* software, const wchar_t* maker,
                                      const wchar_t* product, const wchar_t* hiveName, stubString& errorText)
{
    (void)hiveName;
    errorText.Empty();
    wchar_t sid[260] = L"";
    if (accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid) == 0) {
        return FALSE;
    }
    sid[259] = L'\0';
    const wchar_t* const names[4] = {sid, software, maker, product};
    const registryKeySlot slots[4] = {localServiceRootKey, softwareKey, makerKey, productKey};
    stubString paths[4];
    paths[0] = stubString(L"HKEY_USERS\\") + sid;
    paths[1] = paths[0] + L"\\Software\\";
    paths[2] = paths[1] + maker;
    paths[3] = paths[2] + L"\\" + product;
    return openKeyChain(log, HKEY_USERS, accessMode, names, slots, paths, 4, errorText, nullptr);
}
