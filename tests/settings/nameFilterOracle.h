#pragma once
// The name filter queries of MemoryData as they were before they were compiled: every query
// walks its lists entry by entry. The differential test and the benchmark take these answers
// as the truth. The int arguments of the exported forms are left out (they have no effect).
#include "settings/MemoryData.h"

namespace nameFilterOracle {

int isClassMethodFiltered(const MemoryData& settings, const wchar_t* name);
int isClassMethodFiltered(const MemoryData& settings, const char* name);
int isFileNameClassMethodFiltered(const MemoryData& settings, const char* fileName, const char* className,
                                  const char* methodName);
int isFileNameClassMethodFiltered(const MemoryData& settings, const wchar_t* fileName, const wchar_t* className,
                                  const wchar_t* methodName);
int isLineTimingClassMethodFiltered(const MemoryData& settings, const wchar_t* name);
int isLineTimingClassMethodFiltered(const MemoryData& settings, const char* className, const char* methodName);
int isLineTimingClassMethodFiltered(const MemoryData& settings, const wchar_t* className, const wchar_t* methodName);
int hasCollectorsAndFilters(const MemoryData& settings);
int hasLineTimingFilters(const MemoryData& settings);
int isFileFiltered(const MemoryData& settings, const wchar_t* path);
int isDLLFiltered(const MemoryData& settings, const wchar_t* dllName);
BOOL acceptsFileName(const MemoryData& settings, const wchar_t* name);

} // namespace nameFilterOracle
