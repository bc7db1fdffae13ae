#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "location/productFolders.h"
#include "support/ProductFolderSandbox.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using vxtest::dwordBytes;
using vxtest::queryRawValue;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

class MemoryDataTest : public vxtest::ProductFolderSandbox {
protected:
    static HKEY createKey(const wchar_t* path, DWORD options = 0)
    {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }
    static void setDword(const wchar_t* name, DWORD value)
    {
        HKEY key = createKey(kProductPath);
        ASSERT_NE(nullptr, key);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    // A volatile maker key refuses the non-volatile product key below it.
    static void blockProductKey()
    {
        HKEY key = createKey(L"Software\\Tarnwell", REG_OPTION_VOLATILE);
        ASSERT_NE(nullptr, key);
        RegCloseKey(key);
    }

    static bool allKeysClosed(const SettingData& settings)
    {
        for (HKEY key : settings.registryKeys)
            if (key != nullptr)
                return false;
        return true;
    }
};

_profilerHookDebugData filledRecord()
{
    _profilerHookDebugData record;
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    wcscpy(record.hookingLogFile, L"C:\\caller.log");
    return record;
}

// Export names of a PE file held in memory as it lies on disk (not mapped).
std::vector<std::string> exportNamesOfFile(const std::vector<char>& file)
{
    std::vector<std::string> names;
    if (file.size() < sizeof(IMAGE_DOS_HEADER))
        return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    auto atRva = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return file.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(atRva(directory.VirtualAddress));
    if (exports == nullptr)
        return names;
    const auto* nameRvas = reinterpret_cast<const DWORD*>(atRva(exports->AddressOfNames));
    for (DWORD i = 0; nameRvas != nullptr && i < exports->NumberOfNames; ++i) {
        const char* name = atRva(nameRvas[i]);
        if (name != nullptr)
            names.push_back(name);
    }
    return names;
}

bool exportsTracingLoad(const wchar_t* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& name : exportNamesOfFile(file))
        if (name.find("MemoryData") != std::string::npos &&
            name.find("loadProfilerTracingSettings") != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(MemoryDataTest, FreshObjectHoldsTheDefaultsOfBothRecords)
{
    MemoryData settings(FALSE);
    EXPECT_EQ(appDataPath() + L"\\Tarnwell\\Velotrace x64\\vxLog_x64.txt",
              std::wstring(settings.fhiDebugData.fhiDebugLogFileName));
    const int* fhiSwitches = &settings.fhiDebugData.fhiDebugDoDisassembly;
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(0, fhiSwitches[i]) << i;

    const int* phiSwitches = &settings.phdd.disassembleLineHooking;
    EXPECT_EQ(L'\0', settings.phdd.hookingLogFile[0]);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(0, phiSwitches[i]) << i;

    EXPECT_EQ(0, settings.debugDllMainHook);
    EXPECT_EQ(0xFFFFFFFFu, settings.instrumentationSettingsLastTime);
    EXPECT_TRUE(allKeysClosed(settings));
    EXPECT_EQ(&settings.settingsLock, settings.getSettingsLock());
}

TEST_F(MemoryDataTest, TracingLoadCopiesTheStoredValuesAndKeepsHeldValuesForMissingOnes)
{
    setDword(L"phiTrackFunctionHooking", 1);
    setDword(L"phiTrackDotNetProfiler", 7);
    MemoryData settings(FALSE);
    settings.phdd.trackFileLineHooks = 3; // held before: comes back for the missing value
    wcscpy(settings.phdd.hookingLogFile, L"C:\\held.log");

    _profilerHookDebugData caller = filledRecord();
    EXPECT_NE(0, settings.loadProfilerTracingSettings(caller));
    EXPECT_EQ(L'\0', caller.hookingLogFile[0]); // a missing path comes back empty
    EXPECT_EQ(1, caller.trackFunctionHooking);
    EXPECT_EQ(7, caller.trackDotNetProfiler);
    EXPECT_EQ(3, caller.trackFileLineHooks);
    EXPECT_EQ(0, caller.trackFunctionCallsExtra);
    EXPECT_EQ(0, std::memcmp(&settings.phdd.disassembleLineHooking, &caller.disassembleLineHooking, 11 * sizeof(int)));
    EXPECT_TRUE(allKeysClosed(settings));
}

TEST_F(MemoryDataTest, TracingLoadLeavesTheCallersRecordWhenTheKeyCannotBeOpened)
{
    blockProductKey();
    MemoryData settings(FALSE);
    _profilerHookDebugData caller = filledRecord();
    const _profilerHookDebugData before = caller;
    EXPECT_EQ(0, settings.loadProfilerTracingSettings(caller));
    EXPECT_EQ(0, std::memcmp(&before, &caller, sizeof caller));
    EXPECT_TRUE(allKeysClosed(settings));
}

TEST_F(MemoryDataTest, TracingLoadWaitsForTheSettingsLock)
{
    MemoryData settings(FALSE);
    std::atomic<bool> finished{false};
    std::thread other;
    {
        stubSingleLock held(&settings.settingsLock, TRUE);
        other = std::thread([&] {
            _profilerHookDebugData record;
            settings.loadProfilerTracingSettings(record);
            finished = true;
        });
        Sleep(200);
        EXPECT_FALSE(finished);
    }
    other.join();
    EXPECT_TRUE(finished);
}

TEST_F(MemoryDataTest, LastTimeIsSavedAsADword)
{
    MemoryData settings(FALSE);
    settings.instrumentationSettingsLastTime = 0x12345678;
    EXPECT_TRUE(settings.saveInstrumentationSettingsLastTime());
    const auto value = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"instrumentationSettingsLastTime");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type);
    EXPECT_EQ(dwordBytes(0x12345678), value.bytes);
    EXPECT_TRUE(allKeysClosed(settings));
}

TEST_F(MemoryDataTest, LastTimeSaveReportsAKeyThatCannotBeOpened)
{
    blockProductKey();
    MemoryData settings(FALSE);
    EXPECT_FALSE(settings.saveInstrumentationSettingsLastTime());
    EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductPath));
    EXPECT_TRUE(allKeysClosed(settings));
}

TEST(MemoryDataExport, TracingLoadIsInTheExportTableOfAProgramThatLinksIt)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_TRUE(exportsTracingLoad(self));
}

TEST(MemoryDataExport, TracingLoadIsInTheExportTableOfTheProgram)
{
    // The program's path as the build (a Unix path) gives it; Wine's Z: drive is the root.
    const std::string narrow = VX_PROGRAM_PATH;
    std::wstring path = L"Z:" + std::wstring(narrow.begin(), narrow.end());
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    EXPECT_TRUE(exportsTracingLoad(path.c_str())) << narrow;
}
