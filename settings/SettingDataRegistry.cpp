// SettingData: the whole-object registry load and save, and the two-phase write that every
// registry save of the settings model goes through.
#include "settings/SettingData.h"

#include "diagnostics/stubSingleLock.h"
#include "location/productFolders.h"
#include "platform/serviceHelper/profileCopyRoute.h"
#include "platform/serviceHelper/updateViaService.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/readWriteSettingsToRegistryCopy.h"

#include <cstdlib>

namespace {

// A temporary file's name from createProfileTempFile: the file is deleted and the name freed
// when the scope ends.
class temporaryFile {
public:
    explicit temporaryFile(wchar_t* name) : name_(name) {}
    ~temporaryFile()
    {
        if (name_ != nullptr) {
            DeleteFileW(name_);
            free(name_);
        }
    }
    temporaryFile(const temporaryFile&) = delete;
    temporaryFile& operator=(const temporaryFile&) = delete;

    const wchar_t* name() const { return name_; }
    bool exists() const { return name_ != nullptr && GetFileAttributesW(name_) != INVALID_FILE_ATTRIBUTES; }

private:
    wchar_t* name_; // owned (malloc), or null
};

} // namespace

BOOL SettingData::loadFromRegistry(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                   const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::loadFromRegistry()");
    stubString errorText;
    stubString keyPath;
    if (!openSettingsKey(log, 0, software, maker, product, hiveName, errorText, keyPath))
        return FALSE;
    BOOL loaded = FALSE;
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(registryKeys[productKey]);
        reader.preloadValues(); // the load reads most of the key: one walk serves every read
        loaded = loadSettings(reader);
    }
    const BOOL closed = closeRegistryKeys(log);
    return loaded && closed ? TRUE : FALSE;
}

BOOL SettingData::saveToRegistry(int saveTarget, const wchar_t* software, const wchar_t* maker,
                                 const wchar_t* product, const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::saveToRegistry()");
    return writeValuesToTarget(saveTarget, software, maker, product, hiveName, log,
                               [this](const wchar_t* writeLog, readWriteSettings& writer) {
                                   return saveSettings(writeLog, writer);
                               });
}

BOOL SettingData::saveToAllTargets(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                   const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::saveToAllTargets()");
    BOOL saved = TRUE;
    for (int target : {saveToCurrentUser, saveToDefaultUserProfile, saveToLocalServiceAccount}) {
        if (!saveToRegistry(target, software, maker, product, hiveName, log))
            saved = FALSE;
    }
    return saved;
}

BOOL SettingData::writeValuesToTarget(int saveTarget, const wchar_t* software, const wchar_t* maker,
                                      const wchar_t* product, const wchar_t* hiveName, const wchar_t* log,
                                      const valueWrites& write)
{
    if (saveTarget != saveToCurrentUser && saveTarget != saveToDefaultUserProfile &&
        saveTarget != saveToLocalServiceAccount)
        return FALSE;
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;

    if (saveTarget == saveToCurrentUser || profileCopyRoute::isUserAnAdministrator()) {
        BOOL opened = FALSE;
        if (saveTarget == saveToCurrentUser) {
            stubString keyPath;
            opened = openSettingsKey(log, 1, software, maker, product, hiveName, errorText, keyPath);
        } else if (saveTarget == saveToDefaultUserProfile) {
            opened = openDefaultUserKey(log, 1, software, maker, product, hiveName, errorText);
        } else {
            opened = openLocalServiceKey(log, 1, software, maker, product, hiveName, errorText);
        }
        if (!opened) {
            closeRegistryKeys(log); // the levels opened before the failure
            return FALSE;
        }
        BOOL written = FALSE;
        {
            readWriteSettingsToRegistry writer;
            writer.setKey(registryKeys[productKey]);
            written = write(log, writer);
        }
        const BOOL closed = closeRegistryKeys(log);
        return written && closed ? TRUE : FALSE;
    }

    // Not an administrator: the registry update service writes the other account's key.
    temporaryFile file(createProfileTempFile(L"VXX"));
    if (file.name() == nullptr)
        return FALSE;
    BOOL written = FALSE;
    bool saved = false;
    {
        readWriteSettingsToRegistryCopy writer;
        saved = writer.setFileName(file.name());
        written = write(log, writer);
        saved = saved && writer.flush();
    }
    if (!saved || !file.exists())
        return FALSE;
    const wchar_t* pipe = profileCopyRoute::getServicePipeName();
    const int copied = saveTarget == saveToDefaultUserProfile
                           ? updateViaService::updateRegistryCopy(pipe, product, file.name())
                           : updateViaService::updateRegistryCopyLocalServiceAccount(pipe, product, file.name());
    return written && copied != 0 ? TRUE : FALSE;
}

BOOL SettingData::writeValuesWithDefaultProfileCopy(const wchar_t* software, const wchar_t* maker,
                                                    const wchar_t* product, const wchar_t* hiveName,
                                                    const wchar_t* log, const valueWrites& write)
{
    stubSingleLock lock(&settingsLock, TRUE);
    const BOOL currentUser = writeValuesToTarget(saveToCurrentUser, software, maker, product, hiveName, log, write);
    const BOOL defaultProfile =
        writeValuesToTarget(saveToDefaultUserProfile, software, maker, product, hiveName, log, write);
    return currentUser && defaultProfile ? TRUE : FALSE;
}
