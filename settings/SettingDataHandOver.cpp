// SettingData: the single values that the profiler's user interface and its stub hand to each
// other (the instance id, the pipe warning flags, the stub's handles, thread id and start
// value), the per-application launch counts and the .NET ignore switch.
#include "settings/SettingData.h"

#include "containers/hashMap.h"
#include "diagnostics/stubSingleLock.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/valueName.h"

namespace {

const int kReadAccess = 0;
const int kReadWriteAccess = 1;

const wchar_t kLaunchCountStem[] = L"applicationLaunchCount_";
const wchar_t kLaunchedCountStem[] = L"applicationLaunchedCount_";

// The key names every operation passes on.
struct keyNames {
    const wchar_t* software;
    const wchar_t* maker;
    const wchar_t* product;
    const wchar_t* hiveName;
    const wchar_t* log;
};

// Opens the current user's product key, hands it to use(HKEY) and closes it: use's result
// AND the close, or FALSE without calling use when the key does not open. The caller holds
// settingsLock.
template <typename Use> BOOL withCurrentUserKey(SettingData& settings, int accessMode, const keyNames& names, Use use)
{
    stubString errorText;
    stubString keyPath;
    if (!settings.openSettingsKey(names.log, accessMode, names.software, names.maker, names.product, names.hiveName,
                                  errorText, keyPath))
        return FALSE;
    const BOOL used = use(settings.registryKeys[SettingData::productKey]);
    const BOOL closed = settings.closeRegistryKeys(names.log);
    return used && closed ? TRUE : FALSE;
}

// The same with a registry reader on the key.
template <typename Read> BOOL readCurrentUserValues(SettingData& settings, const keyNames& names, Read read)
{
    return withCurrentUserKey(settings, kReadAccess, names, [&](HKEY key) {
        readWriteSettingsToRegistry reader;
        reader.setKey(key);
        return read(reader);
    });
}

// A 4-byte count of the key; 0 when it is missing. Data of another size is no count: a
// shorter value fills the low bytes, a longer one reads as 0.
DWORD queryCount(HKEY key, const wchar_t* name)
{
    DWORD count = 0;
    DWORD bytes = sizeof count;
    DWORD read = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &bytes) == ERROR_SUCCESS)
        count = read;
    return count;
}

LONG storeCount(HKEY key, const wchar_t* name, DWORD count)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
}

// "applicationLaunchCount_%d": the index as a signed decimal number, as "%d" writes it.
class launchCountName {
public:
    launchCountName(const wchar_t* stem, unsigned int index) : name_(valueName::indexed(stem, static_cast<int>(index)))
    {
    }
    const wchar_t* c_str() const { return name_.c_str(); }

private:
    valueName name_;
};

// The count of one application, of one kind (stem): 0 when it is missing or the key does
// not open.
DWORD readLaunchCount(SettingData& settings, const keyNames& names, const wchar_t* stem, unsigned int index)
{
    DWORD count = 0;
    withCurrentUserKey(settings, kReadAccess, names, [&](HKEY key) {
        count = queryCount(key, launchCountName(stem, index).c_str());
        return TRUE;
    });
    return count;
}

// Stores the count, or deletes it for 0.
void writeLaunchCount(SettingData& settings, const keyNames& names, const wchar_t* stem, unsigned int index,
                      DWORD value)
{
    withCurrentUserKey(settings, kReadWriteAccess, names, [&](HKEY key) {
        const launchCountName name(stem, index);
        if (value == 0)
            RegDeleteValueW(key, name.c_str());
        else
            storeCount(key, name.c_str(), value);
        return TRUE;
    });
}

// Deletes every value whose name begins with the stem (case-sensitive), the names listed first
// by the registry back-end.
void deleteLaunchCounts(SettingData& settings, const keyNames& names, const wchar_t* stem)
{
    withCurrentUserKey(settings, kReadWriteAccess, names, [&](HKEY key) {
        readWriteSettingsToRegistry reader;
        reader.setKey(key);
        readWriteSettings::valueNameMap found(10);
        reader.enumValueNames(stem, found);
        auto position = found.GetStartPosition();
        while (position) {
            stubString name;
            stubString same;
            found.GetNextAssoc(position, name, same);
            RegDeleteValueW(key, name);
        }
        return TRUE;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------
// The instance id, the pipe warnings, the stub's thread data and start value

BOOL SettingData::saveIDToRegistry(int saveTarget, const wchar_t* software, const wchar_t* maker,
                                   const wchar_t* product, const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::saveIDToRegistry()");
    return writeValuesToTarget(saveTarget, software, maker, product, hiveName, log,
                               [this](const wchar_t* writeLog, readWriteSettings& writer) {
                                   return writer.writeDword(writeLog, L"nexorID", nexorID);
                               });
}

BOOL SettingData::loadIDFromRegistry(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                     const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::loadIDFromRegistry()");
    return readCurrentUserValues(*this, {software, maker, product, hiveName, log}, [this](readWriteSettings& reader) {
        return reader.readDword(L"nexorID", nexorID);
    });
}

void SettingData::writeSuppressPipeWarning(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                           const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::writeSuppressPipeWarning()");
    const char suppress = suppressPipeWarnings ? 1 : 0;
    const char terminate = terminatePipeWarnings ? 1 : 0;
    writeValuesWithDefaultProfileCopy(software, maker, product, hiveName, log,
                                      [&](const wchar_t* writeLog, readWriteSettings& writer) {
                                          const bool first = writer.writeChar(writeLog, L"suppressPipeWarnings", suppress);
                                          const bool second =
                                              writer.writeChar(writeLog, L"terminatePipeWarnings", terminate);
                                          return first && second;
                                      });
}

BOOL SettingData::readThreadData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                 const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::readThreadData()");
    return readCurrentUserValues(*this, {software, maker, product, hiveName, log}, [this](readWriteSettings& reader) {
        const bool process = reader.readUInt64(L"stubProcessHandle", stubProcessHandle);
        const bool thread = reader.readUInt64(L"stubProcessMainThreadHandle", stubProcessMainThreadHandle);
        const bool threadId = reader.readDword(L"stubProcessMainThreadId", stubProcessMainThreadId);
        return process && thread && threadId;
    });
}

BOOL SettingData::writeThreadData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                  const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::writeThreadData()");
    return writeValuesWithDefaultProfileCopy(
        software, maker, product, hiveName, log, [this](const wchar_t* writeLog, readWriteSettings& writer) {
            const bool process = writer.writeUInt64(writeLog, L"stubProcessHandle", stubProcessHandle);
            const bool thread = writer.writeUInt64(writeLog, L"stubProcessMainThreadHandle", stubProcessMainThreadHandle);
            const bool threadId = writer.writeDword(writeLog, L"stubProcessMainThreadId", stubProcessMainThreadId);
            return process && thread && threadId;
        });
}

BOOL SettingData::readStubStartData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                    const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::readStubStartData()");
    bool lowRead = false;
    bool highRead = false;
    const BOOL read =
        readCurrentUserValues(*this, {software, maker, product, hiveName, log}, [&](readWriteSettings& reader) {
            lowRead = reader.readDword(L"stubStartLow", stubStartLow);
            highRead = reader.readDword(L"stubStartHigh", stubStartHigh);
            return lowRead && highRead;
        });
    if (!lowRead && !highRead)
        return FALSE; // nothing read, nothing to hand on
    // Only what was just read reaches the default profile.
    const BOOL copied =
        writeValuesToTarget(saveToDefaultUserProfile, software, maker, product, hiveName, log,
                            [&](const wchar_t* writeLog, readWriteSettings& writer) {
                                const bool low = !lowRead || writer.writeDword(writeLog, L"stubStartLow", stubStartLow);
                                const bool high =
                                    !highRead || writer.writeDword(writeLog, L"stubStartHigh", stubStartHigh);
                                return low && high;
                            });
    return read && copied ? TRUE : FALSE;
}

BOOL SettingData::writeStubStartData(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                     const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::writeStubStartData()");
    return writeValuesWithDefaultProfileCopy(software, maker, product, hiveName, log,
                                             [this](const wchar_t* writeLog, readWriteSettings& writer) {
                                                 const bool low = writer.writeDword(writeLog, L"stubStartLow", stubStartLow);
                                                 const bool high =
                                                     writer.writeDword(writeLog, L"stubStartHigh", stubStartHigh);
                                                 return low && high;
                                             });
}

// ---------------------------------------------------------------------------------------
// Launch counts

DWORD SettingData::getApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                             const wchar_t* hiveName, const wchar_t* log, unsigned int index)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::getApplicationLaunchCount()");
    return readLaunchCount(*this, {software, maker, product, hiveName, log}, kLaunchCountStem, index);
}

void SettingData::setApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                            const wchar_t* hiveName, const wchar_t* log, unsigned int index,
                                            DWORD value)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::setApplicationLaunchCount()");
    writeLaunchCount(*this, {software, maker, product, hiveName, log}, kLaunchCountStem, index, value);
}

DWORD SettingData::getApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                               const wchar_t* hiveName, const wchar_t* log, unsigned int index)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::getApplicationLaunchedCount()");
    return readLaunchCount(*this, {software, maker, product, hiveName, log}, kLaunchedCountStem, index);
}

void SettingData::setApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                              const wchar_t* hiveName, const wchar_t* log, unsigned int index,
                                              DWORD value)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::setApplicationLaunchedCount()");
    writeLaunchCount(*this, {software, maker, product, hiveName, log}, kLaunchedCountStem, index, value);
}

DWORD SettingData::incrementApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker,
                                                     const wchar_t* product, const wchar_t* hiveName,
                                                     const wchar_t* log, unsigned int index)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::incrementApplicationLaunchedCount()");
    DWORD stored = 0;
    withCurrentUserKey(*this, kReadWriteAccess, {software, maker, product, hiveName, log}, [&](HKEY key) {
        const launchCountName name(kLaunchedCountStem, index);
        stored = queryCount(key, name.c_str());
        if (storeCount(key, name.c_str(), stored + 1) == ERROR_SUCCESS)
            ++stored;
        return TRUE;
    });
    return stored;
}

void SettingData::resetApplicationLaunchCounts(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                               const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::resetApplicationLaunchCounts()");
    deleteLaunchCounts(*this, {software, maker, product, hiveName, log}, kLaunchCountStem);
}

void SettingData::resetApplicationLaunchedCounts(const wchar_t* software, const wchar_t* maker,
                                                 const wchar_t* product, const wchar_t* hiveName, const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::resetApplicationLaunchedCounts()");
    deleteLaunchCounts(*this, {software, maker, product, hiveName, log}, kLaunchedCountStem);
}

void SettingData::resetApplicationLaunchCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                              const wchar_t* hiveName, const wchar_t* log, unsigned int index)
{
    if (index == 0)
        resetApplicationLaunchCounts(software, maker, product, hiveName, log);
    else
        setApplicationLaunchCount(software, maker, product, hiveName, log, index, 0);
}

void SettingData::resetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker, const wchar_t* product,
                                                const wchar_t* hiveName, const wchar_t* log, unsigned int index)
{
    if (index == 0)
        resetApplicationLaunchedCounts(software, maker, product, hiveName, log);
    else
        setApplicationLaunchedCount(software, maker, product, hiveName, log, index, 0);
}

// ---------------------------------------------------------------------------------------
// The .NET ignore switch and the applications to monitor

void SettingData::setIgnoreDotNetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker,
                                                          const wchar_t* product, const wchar_t* hiveName,
                                                          const wchar_t* log, DWORD processId, DWORD enable)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::setIgnoreDotNetApplicationLaunchedCount()");
    withCurrentUserKey(*this, kReadWriteAccess, {software, maker, product, hiveName, log}, [&](HKEY key) {
        storeCount(key, L"applicationLaunchCountIgnoreProcessId", processId);
        storeCount(key, L"applicationLaunchCountIgnoreEnable", enable);
        return TRUE;
    });
}

void SettingData::getIgnoreDotNetApplicationLaunchedCount(const wchar_t* software, const wchar_t* maker,
                                                          const wchar_t* product, const wchar_t* hiveName,
                                                          const wchar_t* log, DWORD& processId, DWORD& enable)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::getIgnoreDotNetApplicationLaunchedCount()");
    withCurrentUserKey(*this, kReadAccess, {software, maker, product, hiveName, log}, [&](HKEY key) {
        readWriteSettingsToRegistry reader;
        reader.setKey(key);
        reader.readDword(L"applicationLaunchCountIgnoreProcessId", processId);
        reader.readDword(L"applicationLaunchCountIgnoreEnable", enable);
        return TRUE;
    });
}

BOOL SettingData::areApplicationsToMonitorInfoInRegistry(const wchar_t* software, const wchar_t* maker,
                                                         const wchar_t* product, const wchar_t* hiveName,
                                                         const wchar_t* log)
{
    stubSingleLock lock(&settingsLock, TRUE, L"SettingData::areApplicationsToMonitorInfoInRegistry()");
    BOOL present = FALSE;
    withCurrentUserKey(*this, kReadAccess, {software, maker, product, hiveName, log}, [&](HKEY key) {
        BYTE data[522];
        DWORD bytes = sizeof data;
        const LONG status = RegQueryValueExW(key, L"numApplicationsToMonitor", nullptr, nullptr, data, &bytes);
        present = status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
        return TRUE;
    });
    return present;
}
