#include "settings/SettingDataPerformance.h"

SettingDataPerformance::SettingDataPerformance(bool resetSymbolSettings) : SettingData(resetSymbolSettings) {}

SettingDataPerformance::~SettingDataPerformance() = default;
