// SettingDataPerformance: this layer's archive section, which follows SettingData's.
#include "settings/SettingDataPerformance.h"

#include "platform/framework/CArchive.h"
#include "storage/archiveField.h"
#include "storage/settingFields.h"

namespace {

const DWORD kSectionVersion = 4;

void validatePerformanceType(SettingDataPerformance& settings)
{
    settings.validatePerformanceType();
}

void validatePerformanceTypeLine(SettingDataPerformance& settings)
{
    settings.validatePerformanceTypeLine();
}

typedef archiveField<SettingDataPerformance> element;
#define ELEMENT(name) SETTING_FIELD(SettingDataPerformance, name)

// The section, in file order: the element, the lowest version whose files hold it, what an
// older file leaves. The memory-mapped file counters are not in it.
const element kSection[] = {
    {archiveVersion, kSectionVersion, 1},
    {ELEMENT(unvisitedColour), 1, unchanged},
    {ELEMENT(visitedColour), 1, unchanged},
    {ELEMENT(visitedAllColour), 1, unchanged},
    {ELEMENT(UnhookedColour), 1, unchanged},
    {ELEMENT(resultsUnvisitedColour), 1, unchanged},
    {ELEMENT(resultsVisitedColour), 1, unchanged},
    {ELEMENT(resultsVisitedAllColour), 1, unchanged},
    {ELEMENT(displayExportConfirmationDialog), 2, unchanged},
    {ELEMENT(collectorsNormallyOn), 1, unchanged},
    {ELEMENT(collectorNames), 1, unchanged},
    {ELEMENT(collectorOnOff), 1, unchanged},
    {ELEMENT(collectorEnable), 1, unchanged},
    {ELEMENT(noMemoryMappedFileCacheDirectory), 1, unchanged},
    {ELEMENT(performanceType), 1, unchanged},
    {L"function timing method validated", whenLoading, &validatePerformanceType},
    {ELEMENT(performanceTypeLine), 3, unchanged},
    {ELEMENT(askedForTimingPreferences), lowByte, 3, unchanged},
    {L"line timing method validated", whenLoading, &validatePerformanceTypeLine, 3},
    {ELEMENT(samplingInterval), 1, unchanged},
    {archiveConstant, 1, 1},
    {archiveConstant, 0xFFFFFFFF, 1},
    {ELEMENT(sampleThreadName), 1, unchanged},
    {ELEMENT(collectFunctionTimes), 1, unchanged},
    {ELEMENT(collectLineTimes), 1, unchanged},
    {ELEMENT(collectDotNetFunctionTimes), 4, olderNumber(0)},
    {ELEMENT(collectDotNetLineTimes), 4, olderNumber(0)},
};

#undef ELEMENT

} // namespace

void SettingDataPerformance::loadFromArchive(CArchive& archive)
{
    SettingData::loadFromArchive(archive);
    loadArchiveElements(*this, archive, kSection);
}

void SettingDataPerformance::storeToArchive(CArchive& archive)
{
    SettingData::storeToArchive(archive);
    storeArchiveElements(*this, archive, kSection);
}
