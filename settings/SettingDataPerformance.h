#pragma once
// SettingDataPerformance: the profiler's own layer of the settings model, between SettingData
// and MemoryData (collectors, coverage and results colours, memory-mapped file counters,
// timing and sampling preferences).
#include "settings/SettingData.h"

class SettingDataPerformance : public SettingData {
public:
    explicit SettingDataPerformance(bool resetSymbolSettings);
    ~SettingDataPerformance() override;

    // Fields, in declaration order; the field name is the value name.
    //
    // ... displayExportConfirmationDialog, the seven colours, the collectors, the six
    //     memory-mapped file counters, noMemoryMappedFileCacheDirectory, the timing and
    //     sampling preferences and the four collect flags go here ...
};
