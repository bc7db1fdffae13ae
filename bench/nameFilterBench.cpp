// MemoryData's name filters and its whole registry load and save, against raw calls that do
// the same work: shlwapi's PathMatchSpecW for the wildcard rules, the C runtime's searches for
// the name and path rules, and RegSetValueExW / RegQueryValueExW / RegDeleteValueW replaying
// the values that the object stores.
#include "bench/benchHarness.h"

#include "settings/MemoryData.h"
#include "settings/nameFilters.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "tests/support/importPatch.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kQueries = 2000;
const int kListSizes[] = {10, 100, 1000};

typedef BOOL(WINAPI* pathMatchSpecFunction)(LPCWSTR, LPCWSTR);

pathMatchSpecFunction pathMatchSpec()
{
    static pathMatchSpecFunction function = reinterpret_cast<pathMatchSpecFunction>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shlwapi.dll"), "PathMatchSpecW")));
    return function;
}

// GetFileAttributesW calls of the project's code (linked into this program), counted through
// this program's import entry.
typedef DWORD(WINAPI* getFileAttributesFunction)(LPCWSTR);
getFileAttributesFunction realGetFileAttributes = nullptr;
std::atomic<unsigned long long> fileAttributeCalls{0};

DWORD WINAPI countingGetFileAttributes(LPCWSTR path)
{
    fileAttributeCalls.fetch_add(1, std::memory_order_relaxed);
    return realGetFileAttributes(path);
}

bool hookGetFileAttributes()
{
    if (realGetFileAttributes == nullptr) {
        const importPatch patch = {"GetFileAttributesW", reinterpret_cast<void**>(&realGetFileAttributes),
                                   reinterpret_cast<void*>(&countingGetFileAttributes)};
        patchImports(nullptr, &patch, 1);
    }
    return realGetFileAttributes != nullptr;
}

std::string sized(const char* what, int entries, int queries = kQueries)
{
    char name[160];
    std::snprintf(name, sizeof name, "filters: %s, %d entries, %d queries", what, entries, queries);
    return name;
}

// ns per query from the case just timed (project side), and the allocations of one batch.
void reportPerQuery(bench::benchRun& run, const std::string& caseName, const std::function<void()>& batch,
                    int queries = kQueries)
{
    if (!run.selected(caseName))
        return;
    for (const auto& row : run.results())
        if (row.caseName == caseName)
            run.reportCount(caseName + ": ns per query", row.project * 1e6 / queries, row.floor * 1e6 / queries, "ns");
    bench::allocationScope allocations;
    batch();
    run.reportCount(caseName + ": heap allocations per query", static_cast<double>(allocations.count()) / queries, 0,
                    "allocations");
}

void compareAnswers(bench::benchRun& run, const std::string& caseName, const std::vector<int>& project,
                    const std::vector<int>& floor)
{
    if (run.selected(caseName) && project != floor)
        run.mismatch(caseName, "the project's answers differ from the floor's");
}

std::vector<std::wstring> numbered(const wchar_t* stem, int count, const wchar_t* tail = L"")
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(stem + std::to_wstring(i) + tail);
    return names;
}

// Function and file names: one in eight matches an entry, the others are compared with all.
void functionCases(bench::benchRun& run, int entries)
{
    MemoryData settings(FALSE);
    const std::vector<std::wstring> classPatterns = numbered(L"Class", entries, L"::*");
    const std::vector<std::wstring> filePatterns = numbered(L"*\\generated", entries, L"\\*");
    for (int i = 0; i < entries; ++i) {
        settings.hookClassTypes.addString(classPatterns[i].c_str());
        settings.dontHookFiles.addString(filePatterns[i].c_str());
    }
    settings.hookClassType = MemoryData::listModeOne;
    settings.hookControl = MemoryData::listModeOne;
    std::vector<std::string> classes, methods, files;
    std::vector<std::wstring> wideClasses, wideMethods, wideFiles;
    for (int q = 0; q < kQueries; ++q) {
        const int index = q % 8 == 0 ? (q * 7) % entries : entries + q;
        classes.push_back("Class" + std::to_string(index));
        methods.push_back("method" + std::to_string(q % 50));
        files.push_back("c:\\work\\project\\source\\module" + std::to_string(q % 100) + "\\file.cpp");
        wideClasses.push_back(std::wstring(classes.back().begin(), classes.back().end()));
        wideMethods.push_back(std::wstring(methods.back().begin(), methods.back().end()));
        wideFiles.push_back(std::wstring(files.back().begin(), files.back().end()));
    }
    std::vector<int> projectAnswers(kQueries), floorAnswers(kQueries);
    auto floorQuery = [&](int q) {
        wchar_t qualified[520];
        std::swprintf(qualified, 520, L"%ls::%ls", wideClasses[q].c_str(), wideMethods[q].c_str());
        bool matched = false;
        for (int i = 0; i < entries && !matched; ++i)
            matched = pathMatchSpec()(qualified, classPatterns[i].c_str()) != FALSE;
        bool fileMatched = false;
        for (int i = 0; i < entries && !fileMatched; ++i)
            fileMatched = pathMatchSpec()(wideFiles[q].c_str(), filePatterns[i].c_str()) != FALSE;
        return (matched || fileMatched) ? 1 : 0;
    };
    bench::timedSide floor;
    floor.run = [&] {
        for (int q = 0; q < kQueries; ++q)
            floorAnswers[q] = floorQuery(q);
    };

    bench::timedSide narrow;
    auto narrowBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] =
                settings.isFileNameClassMethodFiltered(files[q].c_str(), 0, classes[q].c_str(), methods[q].c_str(), 0);
    };
    narrow.run = narrowBatch;
    const std::string narrowName = sized("isFileNameClassMethodFiltered (char)", entries);
    run.compareTime(narrowName, narrow, floor);
    compareAnswers(run, narrowName, projectAnswers, floorAnswers);
    reportPerQuery(run, narrowName, narrowBatch);

    bench::timedSide wide;
    auto wideBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] = settings.isFileNameClassMethodFiltered(wideFiles[q].c_str(), 0, wideClasses[q].c_str(),
                                                                       wideMethods[q].c_str(), 0);
    };
    wide.run = wideBatch;
    const std::string wideName = sized("isFileNameClassMethodFiltered (wchar_t)", entries);
    run.compareTime(wideName, wide, floor);
    compareAnswers(run, wideName, projectAnswers, floorAnswers);
    reportPerQuery(run, wideName, wideBatch);

    // Line timing by two names: the same patterns on the line list.
    for (const auto& pattern : classPatterns)
        settings.hookLineTypes.addString(pattern.c_str());
    bench::timedSide lineFloor;
    lineFloor.run = [&] {
        for (int q = 0; q < kQueries; ++q) {
            wchar_t qualified[520];
            std::swprintf(qualified, 520, L"%ls::%ls", wideClasses[q].c_str(), wideMethods[q].c_str());
            bool matched = false;
            for (int i = 0; i < entries && !matched; ++i)
                matched = pathMatchSpec()(qualified, classPatterns[i].c_str()) != FALSE;
            floorAnswers[q] = matched ? 1 : 0;
        }
    };
    bench::timedSide lineNarrow;
    auto lineNarrowBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] = settings.isLineTimingClassMethodFiltered(classes[q].c_str(), methods[q].c_str(), 0);
    };
    lineNarrow.run = lineNarrowBatch;
    const std::string lineNarrowName = sized("isLineTimingClassMethodFiltered (char, char)", entries);
    run.compareTime(lineNarrowName, lineNarrow, lineFloor);
    compareAnswers(run, lineNarrowName, projectAnswers, floorAnswers);
    reportPerQuery(run, lineNarrowName, lineNarrowBatch);

    bench::timedSide lineWide;
    auto lineWideBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] =
                settings.isLineTimingClassMethodFiltered(wideClasses[q].c_str(), wideMethods[q].c_str(), 0);
    };
    lineWide.run = lineWideBatch;
    const std::string lineWideName = sized("isLineTimingClassMethodFiltered (wchar_t, wchar_t)", entries);
    run.compareTime(lineWideName, lineWide, lineFloor);
    compareAnswers(run, lineWideName, projectAnswers, floorAnswers);
    reportPerQuery(run, lineWideName, lineWideBatch);

    bench::timedSide hasLines;
    int count = 0;
    auto hasLinesBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            count += settings.hasLineTimingFilters();
    };
    hasLines.run = hasLinesBatch;
    bench::timedSide hasLinesFloor;
    hasLinesFloor.run = [&] {
        for (int q = 0; q < kQueries; ++q)
            count += settings.hookLineTypes.GetCount() != 0 ? 1 : 0;
    };
    const std::string hasName = sized("hasLineTimingFilters", entries);
    run.compareTime(hasName, hasLines, hasLinesFloor);
    reportPerQuery(run, hasName, hasLinesBatch);

    bench::timedSide hasFilters;
    auto hasFiltersBatch = [&] {
        for (int q = 0; q < kQueries; ++q)
            count += settings.hasCollectorsAndFilters();
    };
    hasFilters.run = hasFiltersBatch;
    bench::timedSide hasFiltersFloor;
    hasFiltersFloor.run = [&] {
        for (int q = 0; q < kQueries; ++q)
            count += settings.collectorNames.GetCount() != 0 || settings.hookClassTypes.GetCount() != 0 ||
                             settings.dontHookFiles.GetCount() != 0
                         ? 1
                         : 0;
    };
    const std::string hasFiltersName = sized("hasCollectorsAndFilters", entries);
    run.compareTime(hasFiltersName, hasFilters, hasFiltersFloor);
    reportPerQuery(run, hasFiltersName, hasFiltersBatch);
}

// One-argument line timing by the name-part rules: qualified names against method names.
void namePartCases(bench::benchRun& run, int entries)
{
    MemoryData settings(FALSE);
    const std::vector<std::wstring> methods = numbered(L"method", entries);
    for (const auto& method : methods)
        settings.hookLineTypes.addString(method.c_str());
    settings.hookLineType = MemoryData::listModeTwo;
    std::vector<std::wstring> names;
    for (int q = 0; q < kQueries; ++q)
        names.push_back(L"ns::Class" + std::to_wstring(q % 40) + L"::" +
                        (q % 8 == 0 ? methods[(q * 7) % entries] : L"other" + std::to_wstring(q)));
    std::vector<int> projectAnswers(kQueries), floorAnswers(kQueries);
    bench::timedSide project;
    auto batch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] = settings.isLineTimingClassMethodFiltered(names[q].c_str());
    };
    project.run = batch;
    bench::timedSide floor;
    floor.run = [&] {
        for (int q = 0; q < kQueries; ++q) {
            int answer = 0;
            for (int i = 0; i < entries; ++i) {
                const wchar_t* at = std::wcsstr(names[q].c_str(), methods[i].c_str());
                if (at != nullptr && at != names[q].c_str() && at[-1] == L':') {
                    answer = std::wcscmp(at, methods[i].c_str()) == 0 ? 1 : 0;
                    break;
                }
            }
            floorAnswers[q] = answer;
        }
    };
    const std::string name = sized("isLineTimingClassMethodFiltered (name)", entries);
    run.compareTime(name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch);
}

// Source file paths: extensions, folder prefixes and wildcard rules.
void fileCases(bench::benchRun& run, int entries)
{
    MemoryData settings(FALSE);
    const std::vector<std::wstring> extensions = numbered(L"ext", entries);
    std::vector<std::wstring> rules;
    for (int i = 0; i < entries; ++i)
        rules.push_back(i % 4 == 0 ? L"*\\gen" + std::to_wstring(i) + L"\\*" : L"c:\\lib" + std::to_wstring(i));
    for (int i = 0; i < entries; ++i) {
        settings.hookFileExts.addString(extensions[i].c_str());
        settings.dontHookFiles.addString(rules[i].c_str());
    }
    settings.hookControlExts = MemoryData::listModeOne;
    settings.hookControl = MemoryData::listModeOne;
    std::vector<std::wstring> paths;
    for (int q = 0; q < kQueries; ++q)
        paths.push_back(q % 8 == 0 ? rules[(q * 3) % entries].substr(rules[(q * 3) % entries][0] == L'*' ? 1 : 0) +
                                         L"\\x.cpp"
                                   : L"c:\\work\\src\\module" + std::to_wstring(q) + L"\\file.cpp");
    for (auto& path : paths)
        if (path[0] == L'\\')
            path = L"c:" + path;
    std::vector<int> projectAnswers(kQueries), floorAnswers(kQueries);
    bench::timedSide project;
    auto batch = [&] {
        for (int q = 0; q < kQueries; ++q)
            projectAnswers[q] = settings.isFileFiltered(paths[q].c_str());
    };
    project.run = batch;
    bench::timedSide floor;
    floor.run = [&] {
        for (int q = 0; q < kQueries; ++q) {
            const wchar_t* path = paths[q].c_str();
            const wchar_t* dot = std::wcsrchr(path, L'.');
            bool matched = false;
            for (int i = 0; i < entries && !matched; ++i)
                matched = dot != nullptr && _wcsicmp(dot + 1, extensions[i].c_str()) == 0;
            for (int i = 0; i < entries && !matched; ++i) {
                const std::wstring& rule = rules[i];
                matched = rule[0] == L'*' ? pathMatchSpec()(path, rule.c_str()) != FALSE
                                          : _wcsnicmp(path, rule.c_str(), rule.size()) == 0;
            }
            floorAnswers[q] = matched ? 1 : 0;
        }
    };
    const std::string name = sized("isFileFiltered", entries);
    run.compareTime(name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch);
}

// DLL names against DLL paths (and a few wildcard rules), no folder among them.
void dllCases(bench::benchRun& run, int entries)
{
    MemoryData settings(FALSE);
    std::vector<std::wstring> names;
    for (int i = 0; i < entries; ++i) {
        names.push_back(i % 10 == 0 ? L"*\\plugins" + std::to_wstring(i) + L"\\*"
                                    : L"c:\\program files\\app\\bin\\lib" + std::to_wstring(i) + L".dll");
        settings.dllHookStatus.SetAt(names.back().c_str(), i % 2);
    }
    settings.hookDLLRule = MemoryData::hookAllButChosenDlls;
    // The floor asks the file system about every entry: fewer queries for long lists.
    const int queries = kQueries * 10 / entries < kQueries ? kQueries * 10 / entries : kQueries;
    std::vector<std::wstring> dlls;
    for (int q = 0; q < queries; ++q)
        dlls.push_back(L"lib" + std::to_wstring(q % 8 == 0 ? (q * 3) % entries : entries + q) + L".dll");
    std::vector<int> projectAnswers(queries), floorAnswers(queries);
    bench::timedSide project;
    auto batch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] = settings.isDLLFiltered(dlls[q].c_str());
    };
    project.run = batch;
    // The floor walks the same map and asks the file system about every entry it looks at,
    // as a plain reading of the rule would.
    bench::timedSide floor;
    unsigned long long floorAttributeCalls = 0;
    floor.run = [&] {
        floorAttributeCalls = 0;
        for (int q = 0; q < queries; ++q) {
            int answer = 0;
            for (HASHMAP_POSITION position = settings.dllHookStatus.GetStartPosition(); position != nullptr;) {
                const stubString* entry = nullptr;
                const unsigned int* status = nullptr;
                settings.dllHookStatus.GetNextAssoc(position, entry, status);
                ++floorAttributeCalls;
                const DWORD attributes = GetFileAttributesW(entry->c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    continue;
                bool matched = entry->Find(L'*') >= 0 ? pathMatchSpec()(dlls[q].c_str(), entry->c_str()) != FALSE
                                                      : findNoCase(entry->c_str(), dlls[q].c_str()) != nullptr;
                if (matched) {
                    answer = (entry->Find(L'*') >= 0 || *status != 0) ? 1 : 0;
                    break;
                }
            }
            floorAnswers[q] = answer;
        }
    };
    const std::string name = sized("isDLLFiltered", entries, queries);
    run.compareTime(name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch, queries);
    if (run.selected(name) && hookGetFileAttributes()) {
        fileAttributeCalls = 0;
        batch();
        run.reportCount(name + ": GetFileAttributesW calls per query",
                        static_cast<double>(fileAttributeCalls.load()) / queries,
                        static_cast<double>(floorAttributeCalls) / queries, "calls");
    }
}

void wildcardCases(bench::benchRun& run)
{
    const wchar_t* const patterns[] = {L"*.dll",          L"*.cpp",       L"kernel*",        L"*\\system32\\*",
                                       L"c:\\src\\*.h",   L"*foo*bar*",   L"lib?.lib",       L"*.designer.cs",
                                       L"*\\obj\\*\\*.o", L"x*y*z",       L"*",              L"report??",
                                       L"*.g.i.cs",       L"tmp*",        L"*\\include\\*",  L"ab*cd*ef*gh"};
    std::vector<std::wstring> texts;
    for (int i = 0; i < 64; ++i) {
        texts.push_back(L"c:\\windows\\system32\\kernel" + std::to_wstring(i) + L".dll");
        texts.push_back(L"c:\\src\\project\\module" + std::to_wstring(i) + L"\\form.designer.cs");
        texts.push_back(L"report" + std::to_wstring(i % 100));
        texts.push_back(L"abxxcdyyefzzgh" + std::to_wstring(i));
    }
    const size_t patternCount = sizeof patterns / sizeof patterns[0];
    std::vector<int> projectAnswers, floorAnswers;
    bench::timedSide project;
    project.run = [&] {
        projectAnswers.clear();
        for (const auto& text : texts)
            for (size_t p = 0; p < patternCount; ++p)
                projectAnswers.push_back(matchesWildcard(patterns[p], text.c_str(), FALSE) ? 1 : 0);
    };
    bench::timedSide floor;
    floor.run = [&] {
        floorAnswers.clear();
        for (const auto& text : texts)
            for (size_t p = 0; p < patternCount; ++p)
                floorAnswers.push_back(pathMatchSpec()(text.c_str(), patterns[p]) ? 1 : 0);
    };
    const std::string name = "filters: matchesWildcard vs PathMatchSpecW, 16 patterns x 256 texts";
    run.compareTime(name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
}

// The raw registry calls that the object's save and load make, recorded once (untimed) through
// this program's import entries, so that the floor replays exactly them.
struct recordedCall {
    bool isDelete;
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};
std::vector<recordedCall>* recordedWrites = nullptr;
std::vector<std::wstring>* recordedQueries = nullptr;
typedef LSTATUS(WINAPI* regSetValueFunction)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
typedef LSTATUS(WINAPI* regDeleteValueFunction)(HKEY, LPCWSTR);
typedef LSTATUS(WINAPI* regQueryValueFunction)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
regSetValueFunction realRegSetValue = nullptr;
regDeleteValueFunction realRegDeleteValue = nullptr;
regQueryValueFunction realRegQueryValue = nullptr;

LSTATUS WINAPI recordingRegSetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes)
{
    if (recordedWrites != nullptr)
        recordedWrites->push_back({false, name ? name : L"", type, std::vector<BYTE>(data, data + bytes)});
    return realRegSetValue(key, name, reserved, type, data, bytes);
}
LSTATUS WINAPI recordingRegDeleteValue(HKEY key, LPCWSTR name)
{
    if (recordedWrites != nullptr)
        recordedWrites->push_back({true, name ? name : L"", 0, {}});
    return realRegDeleteValue(key, name);
}
LSTATUS WINAPI recordingRegQueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                      LPDWORD bytes)
{
    if (recordedQueries != nullptr)
        recordedQueries->push_back(name ? name : L"");
    return realRegQueryValue(key, name, reserved, type, data, bytes);
}

bool hookRegistryCalls()
{
    if (realRegSetValue == nullptr) {
        const importPatch patches[] = {
            {"RegSetValueExW", reinterpret_cast<void**>(&realRegSetValue), reinterpret_cast<void*>(&recordingRegSetValue)},
            {"RegDeleteValueW", reinterpret_cast<void**>(&realRegDeleteValue),
             reinterpret_cast<void*>(&recordingRegDeleteValue)},
            {"RegQueryValueExW", reinterpret_cast<void**>(&realRegQueryValue),
             reinterpret_cast<void*>(&recordingRegQueryValue)},
        };
        patchImports(nullptr, patches, sizeof patches / sizeof patches[0]);
    }
    return realRegSetValue != nullptr && realRegDeleteValue != nullptr && realRegQueryValue != nullptr;
}

void fillSettings(MemoryData& settings)
{
    for (int i = 0; i < 20; ++i) {
        const std::wstring n = std::to_wstring(i);
        settings.hookClassTypes.addString((L"Class" + n + L"::*").c_str());
        settings.hookLineTypes.addString((L"method" + n).c_str());
        settings.dontHookFiles.addString((L"c:\\generated" + n).c_str());
        settings.hookFileExts.addString((L"ext" + n).c_str());
        settings.sourceCodePaths.addString((L"c:\\source" + n).c_str());
        settings.mapPaths.addString((L"c:\\maps" + n).c_str());
        settings.pdbPaths.addString((L"c:\\pdb" + n).c_str());
        settings.inlineNames.addString((L"inline" + n).c_str());
        settings.cacheNames.addString((L"cache" + n).c_str());
    }
    settings.hookClassType = MemoryData::listModeOne;
    settings.webRoot = L"c:\\inetpub\\wwwroot";
}

void saveWhole(MemoryData& settings, HKEY key)
{
    readWriteSettingsToRegistry writer;
    writer.setKey(key);
    settings.saveSettings(nullptr, writer);
    settings.saveHookClassTypes(nullptr, writer);
    settings.saveHookLineTypes(nullptr, writer);
    settings.saveHookFileRules(nullptr, writer);
    settings.saveSourceAndSymbolPaths(nullptr, writer);
}

// The whole object saved (saveSettings of every layer and the list writers) and loaded,
// against replaying the same raw calls: every RegSetValueExW and RegDeleteValueW of the save
// (the list rewrites delete their 1000 old entries first), and every RegQueryValueExW of the load.
void registryCases(bench::benchRun& run)
{
    const std::string saveName = "MemoryData: whole registry save vs the same RegSetValueExW / RegDeleteValueW calls";
    const std::string loadName = "MemoryData: whole registry load vs the same RegQueryValueExW calls";
    if ((!run.selected(saveName) && !run.selected(loadName)) || !hookRegistryCalls())
        return;
    bench::scratchKey key;
    MemoryData settings(FALSE);
    fillSettings(settings);
    std::vector<recordedCall> writes;
    recordedWrites = &writes;
    saveWhole(settings, key.get());
    recordedWrites = nullptr;

    bench::timedSide project;
    project.prepare = [&] { key.empty(); };
    project.run = [&] { saveWhole(settings, key.get()); };
    bench::timedSide floor;
    floor.prepare = project.prepare;
    floor.run = [&] {
        for (const auto& call : writes) {
            if (call.isDelete)
                realRegDeleteValue(key.get(), call.name.c_str());
            else
                realRegSetValue(key.get(), call.name.c_str(), 0, call.type, call.data.data(),
                                static_cast<DWORD>(call.data.size()));
        }
    };
    run.compareTime(saveName, project, floor);

    saveWhole(settings, key.get());
    std::vector<std::wstring> queries;
    recordedQueries = &queries;
    stubString floorItems; // the object that the floor's load gave, as its item text
    {
        // The floor's calls are those of a load that asks the registry for every value it
        // reads (the reader keeps no snapshot): one RegQueryValueExW per value.
        MemoryData loaded(FALSE);
        readWriteSettingsToRegistry reader;
        reader.setKey(key.get());
        reader.useValueSnapshot(false);
        loaded.loadSettings(reader);
        if (loaded.hookClassTypes.GetCount() != settings.hookClassTypes.GetCount() ||
            loaded.webRoot != settings.webRoot)
            run.mismatch(loadName, "the loaded object differs from the saved one");
        loaded.saveToItemText(floorItems);
    }
    recordedQueries = nullptr;
    std::unique_ptr<MemoryData> target;
    bench::timedSide projectLoad;
    projectLoad.prepare = [&] { target.reset(new MemoryData(FALSE)); };
    projectLoad.run = [&] { // as loadFromRegistry reads the product key
        readWriteSettingsToRegistry reader;
        reader.setKey(key.get());
        reader.preloadValues();
        target->loadSettings(reader);
    };
    bench::timedSide floorLoad;
    floorLoad.run = [&] {
        static BYTE buffer[4096];
        for (const auto& name : queries) {
            DWORD bytes = sizeof buffer;
            DWORD type = 0;
            realRegQueryValue(key.get(), name.c_str(), nullptr, &type, buffer, &bytes);
        }
    };
    run.compareTime(loadName, projectLoad, floorLoad);
    stubString projectItems;
    if (!target || !target->saveToItemText(projectItems) || !(projectItems == floorItems))
        run.mismatch(loadName, "the preloaded load gives another object than one that asks the registry for every value");
}

void runFilterCases(bench::benchRun& run)
{
    if (pathMatchSpec() == nullptr) {
        std::fprintf(stderr, "  PathMatchSpecW not found: name filter cases skipped\n");
        return;
    }
    wildcardCases(run);
    registryCases(run);
    for (int entries : kListSizes) {
        functionCases(run, entries);
        namePartCases(run, entries);
        fileCases(run, entries);
        dllCases(run, entries);
    }
}

const bench::groupRegistration filters("name filters", runFilterCases);

} // namespace
