// The registry back-end against the raw registry calls on the same key.
#include "bench/benchHarness.h"

#include "storage/CPersistStubStringArray.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/valueName.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const int kScalarCount = 10000;
const int kStringCount = 2000;
const int kListCount = 1000;
const wchar_t kListBase[] = L"benchList";

std::vector<std::wstring> numberedNames(const wchar_t* stem, int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(stem + std::to_wstring(i));
    return names;
}

// A text of a typical path's length, different for every index.
std::wstring textFor(int index)
{
    return L"C:\\Program Files\\Tarnwell\\Velotrace x64\\modules\\item" + std::to_wstring(index) + L".dll";
}

void scalarCases(bench::benchRun& run, bench::scratchKey& key)
{
    const std::vector<std::wstring> names = numberedNames(L"intValue", kScalarCount);
    readWriteSettingsToRegistry settings;
    settings.setKey(key.get());

    bench::timedSide project;
    project.prepare = [&] { key.empty(); };
    project.run = [&] {
        for (int i = 0; i < kScalarCount; ++i)
            settings.writeInt(nullptr, names[i].c_str(), i);
    };
    bench::timedSide floor;
    floor.prepare = project.prepare;
    floor.run = [&] {
        for (int i = 0; i < kScalarCount; ++i) {
            DWORD value = static_cast<DWORD>(i);
            RegSetValueExW(key.get(), names[i].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value);
        }
    };
    run.compareTime("registry: 10,000 writeInt", project, floor);

    // The key now holds the values (whichever side wrote last: the same ones).
    long long projectSum = 0;
    long long floorSum = 0;
    bench::timedSide projectRead;
    projectRead.run = [&] {
        projectSum = 0;
        for (int i = 0; i < kScalarCount; ++i) {
            int value = 0;
            if (settings.readInt(names[i].c_str(), value))
                projectSum += value;
        }
    };
    bench::timedSide floorRead;
    floorRead.run = [&] {
        floorSum = 0;
        for (int i = 0; i < kScalarCount; ++i) {
            DWORD value = 0;
            DWORD size = sizeof value;
            if (RegQueryValueExW(key.get(), names[i].c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                 &size) == ERROR_SUCCESS)
                floorSum += static_cast<int>(value);
        }
    };
    run.compareTime("registry: 10,000 readInt", projectRead, floorRead);
    if (run.selected("registry: 10,000 readInt") &&
        (projectSum != floorSum || floorSum != static_cast<long long>(kScalarCount) * (kScalarCount - 1) / 2))
        run.mismatch("registry: 10,000 readInt", "the sums of the values read differ");
}

void stringCases(bench::benchRun& run, bench::scratchKey& key)
{
    const std::vector<std::wstring> names = numberedNames(L"textValue", kStringCount);
    std::vector<stubString> texts;
    for (int i = 0; i < kStringCount; ++i)
        texts.push_back(textFor(i).c_str());
    readWriteSettingsToRegistry settings;
    settings.setKey(key.get());

    bench::timedSide project;
    project.prepare = [&] { key.empty(); };
    project.run = [&] {
        for (int i = 0; i < kStringCount; ++i)
            settings.writeStubString(nullptr, names[i].c_str(), texts[i]);
    };
    bench::timedSide floor;
    floor.prepare = project.prepare;
    floor.run = [&] {
        for (int i = 0; i < kStringCount; ++i)
            RegSetValueExW(key.get(), names[i].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(texts[i].c_str()),
                           static_cast<DWORD>((texts[i].GetLength() + 1) * sizeof(wchar_t)));
    };
    run.compareTime("registry: 2,000 writeStubString", project, floor);

    std::vector<stubString> projectTexts(kStringCount);
    std::vector<std::wstring> floorTexts(kStringCount);
    bench::timedSide projectRead;
    projectRead.run = [&] {
        for (int i = 0; i < kStringCount; ++i)
            settings.readStubString(names[i].c_str(), projectTexts[i]);
    };
    bench::timedSide floorRead;
    floorRead.run = [&] {
        for (int i = 0; i < kStringCount; ++i) {
            wchar_t buffer[261];
            DWORD size = sizeof buffer;
            if (RegQueryValueExW(key.get(), names[i].c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                 &size) == ERROR_SUCCESS)
                floorTexts[i].assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
        }
    };
    run.compareTime("registry: 2,000 readStubString", projectRead, floorRead);
    for (int i = 0; run.selected("registry: 2,000 readStubString") && i < kStringCount; ++i)
        if (projectTexts[i].str() != floorTexts[i] || floorTexts[i] != texts[i].str()) {
            run.mismatch("registry: 2,000 readStubString", "a text read differs");
            break;
        }
}

void listCases(bench::benchRun& run, bench::scratchKey& key)
{
    CPersistStubStringArray list;
    for (int i = 0; i < kListCount; ++i)
        list.addString(textFor(i).c_str());
    readWriteSettingsToRegistry settings;
    settings.setKey(key.get());

    bench::timedSide project;
    project.prepare = [&] { key.empty(); };
    project.run = [&] { settings.writeStringArray(nullptr, list, kListBase); };
    bench::timedSide floor;
    floor.prepare = project.prepare;
    floor.run = [&] {
        for (int i = 0; i < kListCount; ++i) {
            const valueName name = valueName::stringListItem(kListBase, i);
            const stubString& text = *list.GetAt(static_cast<unsigned int>(i));
            RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t)));
        }
    };
    run.compareTime("registry: 1,000-string list, writeStringArray", project, floor);

    // Reading walks the key's values: the list's (whichever side wrote last, the same ones).
    CPersistStubStringArray projectList;
    std::vector<std::wstring> floorList;
    bench::timedSide projectRead;
    projectRead.prepare = [&] { projectList.removeAllStrings(); };
    projectRead.run = [&] { // a reader of its own, as every load makes one: a walk of its own
        readWriteSettingsToRegistry reader;
        reader.setKey(key.get());
        reader.readStringArray(projectList, kListBase);
    };
    bench::timedSide floorRead;
    floorRead.prepare = [&] { floorList.clear(); };
    floorRead.run = [&] {
        const valueName prefix = valueName::stringListPrefix(kListBase);
        const size_t prefixLength = prefix.length();
        for (DWORD index = 0;; ++index) {
            wchar_t name[260];
            wchar_t data[260];
            DWORD nameChars = 260;
            DWORD dataBytes = sizeof data;
            LONG status = RegEnumValueW(key.get(), index, name, &nameChars, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(data), &dataBytes);
            if (status == ERROR_MORE_DATA)
                continue;
            if (status != ERROR_SUCCESS)
                break;
            if (wcsncmp(name, prefix, prefixLength) == 0)
                floorList.emplace_back(data, wcsnlen(data, dataBytes / sizeof(wchar_t)));
        }
    };
    run.compareTime("registry: 1,000-string list, readStringArray", projectRead, floorRead);
    if (run.selected("registry: 1,000-string list, readStringArray")) {
        std::vector<std::wstring> projectTexts;
        for (unsigned int i = 0; i < projectList.GetCount(); ++i)
            projectTexts.push_back(projectList.GetAt(i)->str());
        std::sort(projectTexts.begin(), projectTexts.end());
        std::sort(floorList.begin(), floorList.end());
        if (projectTexts != floorList || floorList.size() != static_cast<size_t>(kListCount))
            run.mismatch("registry: 1,000-string list, readStringArray", "the lists read differ");
    }
}

void runRegistryCases(bench::benchRun& run)
{
    bench::scratchKey key;
    if (!key.get()) {
        run.mismatch("registry", "the scratch key could not be created");
        return;
    }
    scalarCases(run, key);
    stringCases(run, key);
    listCases(run, key);
}

const bench::groupRegistration registryGroup("registry back-end", runRegistryCases);

} // namespace
