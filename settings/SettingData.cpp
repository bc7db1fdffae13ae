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

// The layer's own values join these operations as they are filled in.
BOOL SettingData::loadSettings(readWriteSettings& reader)
{
    (void)reader;
    return TRUE;
}

BOOL SettingData::saveSettings(const wchar_t* log, readWriteSettings& writer)
{
    (void)log;
    (void)writer;
    return TRUE;
}

void SettingData::clearHookDllLists() {}

BOOL SettingData::describeSettings(loadSaveDataTypeSet& set)
{
    (void)set;
    return TRUE;
}

BOOL SettingData::loadFromArchiveFile()
{
    return FALSE;
}

BOOL SettingData::saveToArchiveFile()
{
    return FALSE;
}

void SettingData::loadFromArchive(CArchive& archive)
{
    (void)archive;
}

void SettingData::storeToArchive(CArchive& archive)
{
    (void)archive;
}

BOOL SettingData::acceptsFileName(const wchar_t* name)
{
    (void)name;
    return TRUE;
}

BOOL SettingData::reservedOperation()
{
    return TRUE;
}
