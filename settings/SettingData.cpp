#include "settings/SettingData.h"

#include "location/productFolders.h"

SettingData::SettingData(bool resetSymbolSettings)
{
    (void)resetSymbolSettings; // the symbol settings join this layer later
    // Last construction step: the function hook information debug record.
    fhiDebugData.reset(getProductLogFilePath(L"", kProductDisplayName, kProductLogFileName));
}

SettingData::~SettingData()
{
    closeRegistryKeys(nullptr);
}

BOOL SettingData::readFhiDebugSettings(readWriteSettings* reader)
{
    return readFhiDebugData(fhiDebugData, reader);
}

BOOL SettingData::writeFhiDebugSettings(const wchar_t* log, readWriteSettings* writer, BOOL saveDeveloperOptions,
                                        BOOL saveStandardOptions)
{
    return writeFhiDebugData(fhiDebugData, log, writer, saveDeveloperOptions, saveStandardOptions);
}
