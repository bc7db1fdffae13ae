// MemoryData's name filters and its whole registry load and save, against raw calls that do
// the same work: shlwapi's PathMatchSpecW for the wildcard rules, the C runtime's searches for
// the name and path rules, and RegSetValueExW / RegQueryValueExW / RegDeleteValueW replaying
// the values that the object stores.
#include "bench/benchHarness.h"

#include "settings/MemoryData.h"
#include "settings/nameFilters.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "tests/settings/nameFilterOracle.h"
#include "tests/support/importPatch.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kQueries = 2000;
const int kListSizes[] = {10, 100, 1000, 10000};

// The floors and the walk look at every entry: fewer queries for the longest lists.
int queriesFor(int entries)
{
    return entries >= 10000 ? 200 : kQueries;
}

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

// Times a query case with warm caches, as millions of queries in a row meet them: each side
// runs one untimed batch before each of its rounds (the project's first one also compiles the
// lists, so that the time is that of compiled queries).
void compareWarm(bench::benchRun& run, const std::string& caseName, bench::timedSide project, bench::timedSide floor)
{
    project.prepare = project.run;
    floor.prepare = floor.run;
    run.compareTime(caseName, project, floor);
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

// The same queries answered by the entry-by-entry walk that the compiled lists replaced
// (nameFilterOracle): the compiled form's time against the walk's, and the same answers.
void compareWithWalk(bench::benchRun& run, const std::string& caseName, const bench::timedSide& project,
                     const std::vector<int>& projectAnswers, const std::function<void(std::vector<int>&)>& walk)
{
    const std::string name = caseName + ", compiled vs the entry-by-entry walk";
    if (!run.selected(name))
        return;
    std::vector<int> walkAnswers;
    bench::timedSide walked;
    walked.run = [&] { walk(walkAnswers); };
    compareWarm(run, name, project, walked);
    compareAnswers(run, name, projectAnswers, walkAnswers);
}

// The heap bytes of an object's compiled lists against the bytes of the lists' text.
void reportCompiledBytes(bench::benchRun& run, const std::string& what, int entries, const MemoryData& settings,
                         std::initializer_list<const CPersistStubStringArray*> lists,
                         const MemoryData::dllStatusMap* dlls)
{
    char name[160];
    std::snprintf(name, sizeof name,
                  "filters: %s, %d entries: heap bytes of the compiled lists (floor: the lists' text)", what.c_str(),
                  entries);
    if (!run.selected(name))
        return;
    double text = 0;
    for (const CPersistStubStringArray* list : lists)
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            text += (list->GetAt(i)->GetLength() + 1) * sizeof(wchar_t);
    if (dlls != nullptr)
        for (HASHMAP_POSITION at = dlls->GetStartPosition(); at != nullptr;) {
            const stubString* key = nullptr;
            const unsigned int* status = nullptr;
            dlls->GetNextAssoc(at, key, status);
            text += (key->GetLength() + 1) * sizeof(wchar_t);
        }
    run.reportCount(name, static_cast<double>(settings.compiledFilters().bytes()), text, "bytes");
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
    const int queries = queriesFor(entries);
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
    for (int q = 0; q < queries; ++q) {
        const int index = q % 8 == 0 ? (q * 7) % entries : entries + q;
        classes.push_back("Class" + std::to_string(index));
        methods.push_back("method" + std::to_string(q % 50));
        files.push_back("c:\\work\\project\\source\\module" + std::to_string(q % 100) + "\\file.cpp");
        wideClasses.push_back(std::wstring(classes.back().begin(), classes.back().end()));
        wideMethods.push_back(std::wstring(methods.back().begin(), methods.back().end()));
        wideFiles.push_back(std::wstring(files.back().begin(), files.back().end()));
    }
    std::vector<int> projectAnswers(queries), floorAnswers(queries);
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
        for (int q = 0; q < queries; ++q)
            floorAnswers[q] = floorQuery(q);
    };

    bench::timedSide narrow;
    auto narrowBatch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] =
                settings.isFileNameClassMethodFiltered(files[q].c_str(), 0, classes[q].c_str(), methods[q].c_str(), 0);
    };
    narrow.run = narrowBatch;
    const std::string narrowName = sized("isFileNameClassMethodFiltered (char)", entries, queries);
    compareWarm(run, narrowName, narrow, floor);
    compareAnswers(run, narrowName, projectAnswers, floorAnswers);
    reportPerQuery(run, narrowName, narrowBatch, queries);
    compareWithWalk(run, narrowName, narrow, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isFileNameClassMethodFiltered(settings, files[q].c_str(), classes[q].c_str(),
                                                                         methods[q].c_str());
    });

    bench::timedSide wide;
    auto wideBatch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] = settings.isFileNameClassMethodFiltered(wideFiles[q].c_str(), 0, wideClasses[q].c_str(),
                                                                       wideMethods[q].c_str(), 0);
    };
    wide.run = wideBatch;
    const std::string wideName = sized("isFileNameClassMethodFiltered (wchar_t)", entries, queries);
    compareWarm(run, wideName, wide, floor);
    compareAnswers(run, wideName, projectAnswers, floorAnswers);
    reportPerQuery(run, wideName, wideBatch, queries);
    compareWithWalk(run, wideName, wide, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isFileNameClassMethodFiltered(
                settings, wideFiles[q].c_str(), wideClasses[q].c_str(), wideMethods[q].c_str());
    });

    // Line timing by two names: the same patterns on the line list.
    for (const auto& pattern : classPatterns)
        settings.hookLineTypes.addString(pattern.c_str());
    bench::timedSide lineFloor;
    lineFloor.run = [&] {
        for (int q = 0; q < queries; ++q) {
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
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] = settings.isLineTimingClassMethodFiltered(classes[q].c_str(), methods[q].c_str(), 0);
    };
    lineNarrow.run = lineNarrowBatch;
    const std::string lineNarrowName = sized("isLineTimingClassMethodFiltered (char, char)", entries, queries);
    compareWarm(run, lineNarrowName, lineNarrow, lineFloor);
    compareAnswers(run, lineNarrowName, projectAnswers, floorAnswers);
    reportPerQuery(run, lineNarrowName, lineNarrowBatch, queries);
    compareWithWalk(run, lineNarrowName, lineNarrow, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] =
                nameFilterOracle::isLineTimingClassMethodFiltered(settings, classes[q].c_str(), methods[q].c_str());
    });

    bench::timedSide lineWide;
    auto lineWideBatch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] =
                settings.isLineTimingClassMethodFiltered(wideClasses[q].c_str(), wideMethods[q].c_str(), 0);
    };
    lineWide.run = lineWideBatch;
    const std::string lineWideName = sized("isLineTimingClassMethodFiltered (wchar_t, wchar_t)", entries, queries);
    compareWarm(run, lineWideName, lineWide, lineFloor);
    compareAnswers(run, lineWideName, projectAnswers, floorAnswers);
    reportPerQuery(run, lineWideName, lineWideBatch, queries);
    compareWithWalk(run, lineWideName, lineWide, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isLineTimingClassMethodFiltered(settings, wideClasses[q].c_str(),
                                                                           wideMethods[q].c_str());
    });

    bench::timedSide hasLines;
    int count = 0;
    auto hasLinesBatch = [&] {
        for (int q = 0; q < queries; ++q)
            count += settings.hasLineTimingFilters();
    };
    hasLines.run = hasLinesBatch;
    bench::timedSide hasLinesFloor;
    hasLinesFloor.run = [&] {
        for (int q = 0; q < queries; ++q)
            count += settings.hookLineTypes.GetCount() != 0 ? 1 : 0;
    };
    const std::string hasName = sized("hasLineTimingFilters", entries, queries);
    compareWarm(run, hasName, hasLines, hasLinesFloor);
    reportPerQuery(run, hasName, hasLinesBatch, queries);

    bench::timedSide hasFilters;
    auto hasFiltersBatch = [&] {
        for (int q = 0; q < queries; ++q)
            count += settings.hasCollectorsAndFilters();
    };
    hasFilters.run = hasFiltersBatch;
    bench::timedSide hasFiltersFloor;
    hasFiltersFloor.run = [&] {
        for (int q = 0; q < queries; ++q)
            count += settings.collectorNames.GetCount() != 0 || settings.hookClassTypes.GetCount() != 0 ||
                             settings.dontHookFiles.GetCount() != 0
                         ? 1
                         : 0;
    };
    const std::string hasFiltersName = sized("hasCollectorsAndFilters", entries, queries);
    compareWarm(run, hasFiltersName, hasFilters, hasFiltersFloor);
    reportPerQuery(run, hasFiltersName, hasFiltersBatch, queries);
    reportCompiledBytes(run, "class, line and file patterns", entries, settings,
                        {&settings.hookClassTypes, &settings.hookLineTypes, &settings.dontHookFiles}, nullptr);
}

// One-argument line timing by the name-part rules: qualified names against method names.
void namePartCases(bench::benchRun& run, int entries)
{
    const int queries = queriesFor(entries);
    MemoryData settings(FALSE);
    const std::vector<std::wstring> methods = numbered(L"method", entries);
    for (const auto& method : methods)
        settings.hookLineTypes.addString(method.c_str());
    settings.hookLineType = MemoryData::listModeTwo;
    std::vector<std::wstring> names;
    for (int q = 0; q < queries; ++q)
        names.push_back(L"ns::Class" + std::to_wstring(q % 40) + L"::" +
                        (q % 8 == 0 ? methods[(q * 7) % entries] : L"other" + std::to_wstring(q)));
    std::vector<int> projectAnswers(queries), floorAnswers(queries);
    bench::timedSide project;
    auto batch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] = settings.isLineTimingClassMethodFiltered(names[q].c_str());
    };
    project.run = batch;
    bench::timedSide floor;
    floor.run = [&] {
        for (int q = 0; q < queries; ++q) {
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
    const std::string name = sized("isLineTimingClassMethodFiltered (name)", entries, queries);
    compareWarm(run, name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch, queries);
    compareWithWalk(run, name, project, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isLineTimingClassMethodFiltered(settings, names[q].c_str());
    });
    reportCompiledBytes(run, "method names", entries, settings, {&settings.hookLineTypes}, nullptr);
}

// Source file paths: extensions, folder prefixes and wildcard rules.
void fileCases(bench::benchRun& run, int entries)
{
    const int queries = queriesFor(entries);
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
    for (int q = 0; q < queries; ++q)
        paths.push_back(q % 8 == 0
                            ? rules[(q * 3) % entries].substr(rules[(q * 3) % entries][0] == L'*' ? 1 : 0) + L"\\x.cpp"
                            : L"c:\\work\\src\\module" + std::to_wstring(q) + L"\\file.cpp");
    for (auto& path : paths)
        if (path[0] == L'\\')
            path = L"c:" + path;
    std::vector<int> projectAnswers(queries), floorAnswers(queries);
    bench::timedSide project;
    auto batch = [&] {
        for (int q = 0; q < queries; ++q)
            projectAnswers[q] = settings.isFileFiltered(paths[q].c_str());
    };
    project.run = batch;
    bench::timedSide floor;
    floor.run = [&] {
        for (int q = 0; q < queries; ++q) {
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
    const std::string name = sized("isFileFiltered", entries, queries);
    compareWarm(run, name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch, queries);
    compareWithWalk(run, name, project, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isFileFiltered(settings, paths[q].c_str());
    });
    reportCompiledBytes(run, "extensions and file rules", entries, settings,
                        {&settings.hookFileExts, &settings.dontHookFiles}, nullptr);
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
    const int queries = entries >= 1000 ? 20 : kQueries * 10 / entries;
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
    compareWarm(run, name, project, floor);
    compareAnswers(run, name, projectAnswers, floorAnswers);
    reportPerQuery(run, name, batch, queries);
    compareWithWalk(run, name, project, projectAnswers, [&](std::vector<int>& answers) {
        answers.resize(queries);
        for (int q = 0; q < queries; ++q)
            answers[q] = nameFilterOracle::isDLLFiltered(settings, dlls[q].c_str());
    });
    reportCompiledBytes(run, "DLL rules", entries, settings, {}, &settings.dllHookStatus);
    if (run.selected(name) && hookGetFileAttributes()) {
        fileAttributeCalls = 0;
        batch();
        run.reportCount(name + ": GetFileAttributesW calls per query",
                        static_cast<double>(fileAttributeCalls.load()) / queries,
                        static_cast<double>(floorAttributeCalls) / queries, "calls");
    }
}

// The first query after a change compiles the list it reads: 20 changes of a list of 1,000
// entries, each followed by one query, against 20 queries that walk the list entry by entry.
void compileCases(bench::benchRun& run)
{
    const int entries = 1000;
    const int changes = 20;
    struct compileCase {
        const char* what;
        std::function<void(MemoryData&, int)> fill;
        std::function<CPersistStubStringArray*(MemoryData&)> list; // null: the DLL map
        std::function<int(MemoryData&)> query;
        std::function<int(const MemoryData&)> walk;
    };
    const compileCase cases[] = {
        // Each query's text matches no entry, so that the walk looks at every one.
        {"hookClassTypes, name parts (isClassMethodFiltered)",
         [](MemoryData& s, int i) { s.hookClassTypes.addString((L"method" + std::to_wstring(i)).c_str()); },
         [](MemoryData& s) { return &s.hookClassTypes; },
         [](MemoryData& s) { return s.isClassMethodFiltered(L"ns::Class7::other77"); },
         [](const MemoryData& s) { return nameFilterOracle::isClassMethodFiltered(s, L"ns::Class7::other77"); }},
        {"hookClassTypes, patterns (isFileNameClassMethodFiltered)",
         [](MemoryData& s, int i) { s.hookClassTypes.addString((L"Class" + std::to_wstring(i) + L"::*").c_str()); },
         [](MemoryData& s) { return &s.hookClassTypes; },
         [](MemoryData& s) { return s.isFileNameClassMethodFiltered(L"c:\\a.cpp", 0, L"Other77", L"run", 0); },
         [](const MemoryData& s) {
             return nameFilterOracle::isFileNameClassMethodFiltered(s, L"c:\\a.cpp", L"Other77", L"run");
         }},
        {"dontHookFiles, file rules (isFileFiltered)",
         [](MemoryData& s, int i) {
             s.dontHookFiles.addString(
                 (i % 4 == 0 ? L"*\\gen" + std::to_wstring(i) + L"\\*" : L"c:\\lib" + std::to_wstring(i)).c_str());
         },
         [](MemoryData& s) { return &s.dontHookFiles; },
         [](MemoryData& s) { return s.isFileFiltered(L"c:\\other\\x.cpp"); },
         [](const MemoryData& s) { return nameFilterOracle::isFileFiltered(s, L"c:\\other\\x.cpp"); }},
        {"hookFileExts, extensions (isFileFiltered)",
         [](MemoryData& s, int i) { s.hookFileExts.addString((L"ext" + std::to_wstring(i)).c_str()); },
         [](MemoryData& s) { return &s.hookFileExts; },
         [](MemoryData& s) { return s.isFileFiltered(L"c:\\src\\x.other"); },
         [](const MemoryData& s) { return nameFilterOracle::isFileFiltered(s, L"c:\\src\\x.other"); }},
        {"dllHookStatus (isDLLFiltered)",
         [](MemoryData& s, int i) {
             s.dllHookStatus.SetAt((L"c:\\program files\\app\\bin\\lib" + std::to_wstring(i) + L".dll").c_str(), i % 2);
         },
         [](MemoryData&) { return static_cast<CPersistStubStringArray*>(nullptr); },
         [](MemoryData& s) { return s.isDLLFiltered(L"other.dll"); },
         [](const MemoryData& s) { return nameFilterOracle::isDLLFiltered(s, L"other.dll"); }},
    };
    for (const compileCase& c : cases) {
        const std::string name =
            std::string("filters: compile 1,000 entries of ") + c.what + " and answer, 20 times, vs 20 walked queries";
        if (!run.selected(name))
            continue;
        MemoryData settings(FALSE);
        for (int i = 0; i < entries; ++i)
            c.fill(settings, i);
        settings.hookClassType = MemoryData::listModeTwo;
        settings.hookControl = MemoryData::listModeOne;
        settings.hookControlExts = MemoryData::listModeOne;
        settings.hookDLLRule = MemoryData::hookAllButChosenDlls;
        auto touch = [&] { // counted as a change; nothing changes
            if (CPersistStubStringArray* list = c.list(settings))
                list->GetAt(0);
            else
                settings.dllHookStatus.PLookup(L"");
        };
        int projectAnswer = 0, walkAnswer = 0;
        bench::timedSide project;
        project.run = [&] {
            for (int k = 0; k < changes; ++k) {
                touch();
                projectAnswer = c.query(settings);
            }
        };
        bench::timedSide walk;
        walk.run = [&] {
            for (int k = 0; k < changes; ++k) {
                touch();
                walkAnswer = c.walk(settings);
            }
        };
        run.compareTime(name, project, walk);
        if (projectAnswer != walkAnswer)
            run.mismatch(name, "the compiled answer differs from the walk's");
        for (const auto& row : run.results())
            if (row.caseName == name)
                run.reportCount(name + ": ms per compile", row.project / changes, row.floor / changes, "ms");
    }
}

// Eight threads query one object at once: their answers are the walk's, and a change made
// between two rounds of queries (an entry changed in place, the mode switched) is seen by the
// first query of every thread after it.
void threadCases(bench::benchRun& run)
{
    const int entries = 1000;
    const int threads = 8;
    const int queries = 2000; // per thread
    const std::string name = "filters: 8 threads at once, 1,000 entries, 2000 queries each, a change before each round";
    if (!run.selected(name))
        return;
    MemoryData settings(FALSE);
    for (int i = 0; i < entries; ++i) {
        settings.hookClassTypes.addString((L"Class" + std::to_wstring(i) + L"::*").c_str());
        settings.dontHookFiles.addString((L"*\\generated" + std::to_wstring(i) + L"\\*").c_str());
        settings.hookLineTypes.addString((L"method" + std::to_wstring(i)).c_str());
    }
    settings.hookControl = MemoryData::listModeOne;
    settings.hookLineType = MemoryData::listModeTwo;
    std::vector<std::wstring> classes, files, names;
    for (int q = 0; q < queries; ++q) {
        classes.push_back(L"Class" + std::to_wstring(q % 8 == 0 ? (q * 7) % entries : entries + q));
        files.push_back(L"c:\\work\\module" + std::to_wstring(q % 100) + L"\\file.cpp");
        names.push_back(L"ns::Class" + std::to_wstring(q % 40) + L"::method" + std::to_wstring(q % 1500));
    }
    // The probe that every thread asks first: its answer flips with each round's change.
    const wchar_t* probeClass = L"Probe";
    int round = 0;
    std::vector<int> expectedFunctions(queries), expectedNames(queries);
    int expectedProbe = 0;
    std::atomic<int> wrong{0}, wrongProbes{0};
    auto change = [&] {
        ++round;
        *settings.hookClassTypes.GetAt(0) = round % 2 ? L"Probe::*" : L"Class0::*"; // in place
        settings.hookClassType = round % 3 == 0 ? MemoryData::listModeTwo : MemoryData::listModeOne;
        expectedProbe = nameFilterOracle::isFileNameClassMethodFiltered(settings, L"c:\\x.cpp", probeClass, L"run");
        for (int q = 0; q < queries; ++q) {
            expectedFunctions[q] =
                nameFilterOracle::isFileNameClassMethodFiltered(settings, files[q].c_str(), classes[q].c_str(), L"run");
            expectedNames[q] = nameFilterOracle::isLineTimingClassMethodFiltered(settings, names[q].c_str());
        }
    };
    auto threaded = [&](bool compiled) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                const int probe =
                    compiled
                        ? settings.isFileNameClassMethodFiltered(L"c:\\x.cpp", 0, probeClass, L"run", 0)
                        : nameFilterOracle::isFileNameClassMethodFiltered(settings, L"c:\\x.cpp", probeClass, L"run");
                wrongProbes += probe != expectedProbe;
                int local = 0;
                for (int k = 0; k < queries; ++k) {
                    const int q = (k + t * 250) % queries;
                    if (k % 2 == 0) {
                        const int answer = compiled ? settings.isFileNameClassMethodFiltered(
                                                          files[q].c_str(), 0, classes[q].c_str(), L"run", 0)
                                                    : nameFilterOracle::isFileNameClassMethodFiltered(
                                                          settings, files[q].c_str(), classes[q].c_str(), L"run");
                        local += answer != expectedFunctions[q];
                    } else {
                        const int answer =
                            compiled ? settings.isLineTimingClassMethodFiltered(names[q].c_str())
                                     : nameFilterOracle::isLineTimingClassMethodFiltered(settings, names[q].c_str());
                        local += answer != expectedNames[q];
                    }
                }
                wrong += local;
            });
        for (auto& worker : workers)
            worker.join();
    };
    bench::timedSide project;
    project.prepare = change;
    project.run = [&] { threaded(true); };
    bench::timedSide walk;
    walk.prepare = change;
    walk.run = [&] { threaded(false); };
    run.compareTime(name + ", compiled vs the entry-by-entry walk", project, walk);
    run.reportCount(name + ": answers that differ from the walk's (first queries after the change)",
                    wrong.load() + wrongProbes.load(), 0, "answers");
    if (wrong.load() != 0 || wrongProbes.load() != 0)
        run.mismatch(name + ", compiled vs the entry-by-entry walk", "a thread's answer differs from the walk's");
}

void wildcardCases(bench::benchRun& run)
{
    const wchar_t* const patterns[] = {
        L"*.dll",      L"*.cpp",    L"kernel*",       L"*\\system32\\*", L"c:\\src\\*.h",
        L"*foo*bar*",  L"lib?.lib", L"*.designer.cs", L"*\\obj\\*\\*.o", L"x*y*z",
        L"*",          L"report??", L"*.g.i.cs",      L"tmp*",           L"*\\include\\*",
        L"ab*cd*ef*gh"};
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
            {"RegSetValueExW", reinterpret_cast<void**>(&realRegSetValue),
             reinterpret_cast<void*>(&recordingRegSetValue)},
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
        run.mismatch(loadName,
                     "the preloaded load gives another object than one that asks the registry for every value");
}

void runFilterCases(bench::benchRun& run)
{
    if (pathMatchSpec() == nullptr) {
        std::fprintf(stderr, "  PathMatchSpecW not found: name filter cases skipped\n");
        return;
    }
    wildcardCases(run);
    registryCases(run);
    compileCases(run);
    threadCases(run);
    for (int entries : kListSizes) {
        functionCases(run, entries);
        namePartCases(run, entries);
        fileCases(run, entries);
        dllCases(run, entries);
    }
}

const bench::groupRegistration filters("name filters", runFilterCases);

} // namespace
