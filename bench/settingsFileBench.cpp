// The file back-end against building and parsing the same settings file by hand.
#include "bench/benchHarness.h"

#include "platform/support/uniqueHandle.h"
#include "storage/readWriteSettingsToFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const int kValueCount = 10000;

// Distinct names in a scrambled order, so that the store's ordering does real work.
std::vector<std::wstring> scrambledNames()
{
    std::vector<std::wstring> names;
    for (int i = 0; i < kValueCount; ++i)
        names.push_back(L"value" + std::to_wstring(i));
    unsigned int seed = 12345;
    for (size_t i = names.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(names[i], names[(seed >> 8) % (i + 1)]);
    }
    return names;
}

void appendDword(std::vector<BYTE>& out, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>(value >> shift));
}

DWORD dwordAt(const BYTE* bytes)
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
           static_cast<DWORD>(bytes[3]) << 24;
}

bool writeWhole(const wchar_t* path, const std::vector<BYTE>& bytes)
{
    uniqueKernelHandle file(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    return file.close() == ERROR_SUCCESS && ok;
}

// The durable steps of a safe save with raw calls: a new temporary file beside the target, one
// WriteFile, FlushFileBuffers, and the rename that keeps the target's attributes and security
// (ReplaceFileW; MoveFileExW where there is no target yet).
bool writeWholeDurably(const wchar_t* path, const std::vector<BYTE>& bytes)
{
    const std::wstring temporary = std::wstring(path) + L".floor.tmp";
    {
        uniqueKernelHandle file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file.get());
        if (file.close() != ERROR_SUCCESS || !ok) {
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (ReplaceFileW(path, temporary.c_str(), nullptr, 0, nullptr, nullptr) ||
        (GetLastError() == ERROR_FILE_NOT_FOUND && MoveFileExW(temporary.c_str(), path, MOVEFILE_WRITE_THROUGH)))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

std::vector<BYTE> readWhole(const wchar_t* path)
{
    std::vector<BYTE> bytes;
    const uniqueKernelHandle file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return bytes;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file.get(), &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        bytes.clear();
    return bytes;
}

// The floor's store: name to type and bytes.
struct rawValue {
    DWORD type;
    std::string bytes;
};
typedef std::unordered_map<std::wstring, rawValue> rawStore;

// The hand parse of a settings file: count, then name byte count, name, type, data byte
// count, data per record, every field checked against what is left.
void parse(const std::vector<BYTE>& file, rawStore& store)
{
    size_t at = 0;
    const size_t length = file.size();
    if (length < 4)
        return;
    DWORD count = dwordAt(file.data());
    at = 4;
    store.reserve(count < length / 16 ? count : length / 16);
    for (DWORD i = 0; i < count; ++i) {
        if (length - at < 4)
            break;
        DWORD nameBytes = dwordAt(&file[at]);
        at += 4;
        if (nameBytes < 2 || nameBytes % 2 || length - at < nameBytes + 8ull)
            break;
        const wchar_t* name = reinterpret_cast<const wchar_t*>(&file[at]);
        at += nameBytes;
        DWORD type = dwordAt(&file[at]);
        DWORD dataBytes = dwordAt(&file[at + 4]);
        at += 8;
        if (length - at < dataBytes)
            break;
        rawValue& value = store[std::wstring(name, nameBytes / 2 - 1)];
        value.type = type;
        value.bytes.assign(reinterpret_cast<const char*>(&file[at]), dataBytes);
        at += dataBytes;
    }
}

void runSettingsFileCases(bench::benchRun& run)
{
    const std::vector<std::wstring> names = scrambledNames();
    bench::scratchFile projectFile(L"vxBenchProject");
    bench::scratchFile floorFile(L"vxBenchFloor");

    bench::timedSide project;
    project.run = [&] {
        readWriteSettingsToFile settings; // its destructor writes the file, as callers use it
        settings.setFileName(projectFile.path());
        for (int i = 0; i < kValueCount; ++i)
            settings.writeInt(nullptr, names[i].c_str(), i);
    };
    // The floor: the same bytes built by hand from the same names and values (the records
    // sorted by name, code unit by code unit, as the file lists them), then written.
    auto buildByHand = [&names](std::vector<BYTE>& bytes) {
        std::vector<std::pair<const std::wstring*, int>> records;
        records.reserve(names.size());
        for (int i = 0; i < kValueCount; ++i)
            records.emplace_back(&names[i], i);
        std::sort(records.begin(), records.end(),
                  [](const std::pair<const std::wstring*, int>& a, const std::pair<const std::wstring*, int>& b) {
                      return *a.first < *b.first; // names of this case are plain ASCII
                  });
        size_t total = 4;
        for (const auto& record : records)
            total += 16 + (record.first->size() + 1) * 2 + 4;
        bytes.clear();
        bytes.reserve(total);
        appendDword(bytes, static_cast<DWORD>(records.size()));
        for (const auto& record : records) {
            const std::wstring& name = *record.first;
            appendDword(bytes, static_cast<DWORD>((name.size() + 1) * 2));
            const BYTE* nameBytes = reinterpret_cast<const BYTE*>(name.c_str());
            bytes.insert(bytes.end(), nameBytes, nameBytes + (name.size() + 1) * 2);
            appendDword(bytes, REG_DWORD);
            appendDword(bytes, 4);
            appendDword(bytes, static_cast<DWORD>(record.second));
        }
    };
    // Like for like: the project's flush is a safe save, so the floor takes the same durable
    // steps with raw calls.
    bench::timedSide floor;
    floor.run = [&] {
        std::vector<BYTE> bytes;
        buildByHand(bytes);
        writeWholeDurably(floorFile.path(), bytes);
    };
    const std::string writeCase = "settings file: 10,000 writeInt + the file written";
    run.compareTime(writeCase, project, floor);
    if (run.selected(writeCase)) {
        project.run();
        floor.run();
        if (readWhole(projectFile.path()) != readWhole(floorFile.path()))
            run.mismatch(writeCase, "the two files differ");
    }
    // And against the plain floor: the bytes written in place with one WriteFile, which keeps
    // nothing when the write fails half-way.
    bench::timedSide plainFloor;
    plainFloor.run = [&] {
        std::vector<BYTE> bytes;
        buildByHand(bytes);
        writeWhole(floorFile.path(), bytes);
    };
    const std::string plainCase = "settings file: 10,000 writeInt + the file written, against one plain WriteFile";
    run.compareTime(plainCase, project, plainFloor);
    if (run.selected(plainCase)) {
        project.run();
        plainFloor.run();
        if (readWhole(projectFile.path()) != readWhole(floorFile.path()))
            run.mismatch(plainCase, "the two files differ");
    }

    // Both sides read the project's file (written above).
    project.run();
    long long projectSum = 0;
    long long floorSum = 0;
    bench::timedSide projectLoad;
    projectLoad.run = [&] {
        readWriteSettingsToFile settings;
        settings.loadFromFile(projectFile.path());
        projectSum = 0;
        for (int i = 0; i < kValueCount; ++i) {
            int value = 0;
            if (settings.readInt(names[i].c_str(), value))
                projectSum += value;
        }
    };
    bench::timedSide floorLoad;
    floorLoad.run = [&] {
        rawStore store;
        parse(readWhole(projectFile.path()), store);
        floorSum = 0;
        for (int i = 0; i < kValueCount; ++i) {
            auto found = store.find(names[i]);
            if (found != store.end() && found->second.type == REG_DWORD && found->second.bytes.size() == 4) {
                int value = 0;
                std::memcpy(&value, found->second.bytes.data(), 4);
                floorSum += value;
            }
        }
    };
    const std::string loadCase = "settings file: loadFromFile + 10,000 readInt";
    run.compareTime(loadCase, projectLoad, floorLoad);
    if (run.selected(loadCase) &&
        (projectSum != floorSum || floorSum != static_cast<long long>(kValueCount) * (kValueCount - 1) / 2))
        run.mismatch(loadCase, "the sums of the values read differ");

    // Allocations per value: storing (without the file) and loading, against the floor's.
    {
        bench::allocationScope projectCount;
        {
            readWriteSettingsToFile settings;
            for (int i = 0; i < kValueCount; ++i)
                settings.writeInt(nullptr, names[i].c_str(), i);
            const double perValue = static_cast<double>(projectCount.count()) / kValueCount;
            bench::allocationScope floorCount;
            rawStore store;
            for (int i = 0; i < kValueCount; ++i) {
                rawValue& value = store[names[i]];
                value.type = REG_DWORD;
                value.bytes.assign(reinterpret_cast<const char*>(&i), 4);
            }
            run.reportCount("settings file: heap allocations per value stored", perValue,
                            static_cast<double>(floorCount.count()) / kValueCount);
        }
        bench::allocationScope projectLoadCount;
        {
            readWriteSettingsToFile settings;
            settings.loadFromFile(projectFile.path());
            const double perRecord = static_cast<double>(projectLoadCount.count()) / kValueCount;
            bench::allocationScope floorLoadCount;
            rawStore store;
            parse(readWhole(projectFile.path()), store);
            run.reportCount("settings file: heap allocations per record loaded", perRecord,
                            static_cast<double>(floorLoadCount.count()) / kValueCount);
        }
    }

    run.compareMemory(
        "settings file: heap bytes a load of 10,000 values holds",
        [&](bench::memoryProbe& probe) {
            readWriteSettingsToFile settings;
            settings.loadFromFile(projectFile.path());
            probe.measure();
        },
        [&](bench::memoryProbe& probe) {
            rawStore store;
            parse(readWhole(projectFile.path()), store);
            probe.measure();
        });
}

const bench::groupRegistration settingsFileGroup("settings file", runSettingsFileCases);

} // namespace
