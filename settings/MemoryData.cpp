#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "location/productRegistryKey.h"
#include "storage/readWriteSettingsToRegistry.h"

MemoryData::MemoryData(BOOL discoverDebugHelp) : SettingDataPerformance(true)
{
    (void)discoverDebugHelp; // the debug help library choice joins this layer later
    // Last construction step: the profiler hook tracing record.
    phdd.reset();
}

MemoryData::~MemoryData() = default;

BOOL MemoryData::readProfilerTracingSettings(readWriteSettings& reader)
{
    return readProfilerHookDebugData(phdd, reader);
}

BOOL MemoryData::writeProfilerTracingSettings(const wchar_t* log, readWriteSettings& writer, BOOL saveDeveloperOptions,
                                              BOOL saveStandardOptions)
{
    return writeProfilerHookDebugData(phdd, log, writer, saveDeveloperOptions, saveStandardOptions);
}

int MemoryData::loadProfilerTracingSettings(_profilerHookDebugData& settings)
{
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;
    stubString keyPath;
    if (!openSettingsKey(nullptr, 0, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText,
                         keyPath)) {
        return 0;
    }
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(registryKeys[productKey]);
        readProfilerTracingSettings(reader);
        settings = phdd;
    }
    closeRegistryKeys(nullptr);
    return 1;
}

BOOL MemoryData::saveInstrumentationSettingsLastTime()
{
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;
    stubString keyPath;
    if (!openSettingsKey(nullptr, 1, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText,
                         keyPath)) {
        return FALSE;
    }
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(registryKeys[productKey]);
        writer.writeDword(nullptr, L"instrumentationSettingsLastTime", instrumentationSettingsLastTime);
    }
    closeRegistryKeys(nullptr);
    return TRUE;
}
