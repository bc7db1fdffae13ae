// The program's exports: every exported member function under GCC's mangled name and under
// the Microsoft decorated name that callers built with Microsoft's compiler bind to, both at
// the same address of the program as loaded.
#include "platform/support/uniqueHandle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

const wchar_t kProgramPath[] = L"" VX_PROGRAM_PATH;

// The exports that callers bind to, by both names.
struct exportNames {
    const char* gccName;
    const char* microsoftName;
    const char* member;
};

const exportNames kExports[] = {
    {"_ZN10MemoryData27loadProfilerTracingSettingsER22_profilerHookDebugData",
     "?loadProfilerTracingSettings@MemoryData@@QEAAHAEAU_profilerHookDebugData@@@Z",
     "int MemoryData::loadProfilerTracingSettings(struct _profilerHookDebugData&)"},
    {"_ZNK10MemoryData23hasCollectorsAndFiltersEv", "?hasCollectorsAndFilters@MemoryData@@QEBAHXZ",
     "int MemoryData::hasCollectorsAndFilters() const"},
    {"_ZNK10MemoryData20hasLineTimingFiltersEv", "?hasLineTimingFilters@MemoryData@@QEBAHXZ",
     "int MemoryData::hasLineTimingFilters() const"},
    {"_ZN10MemoryData29isFileNameClassMethodFilteredEPKciS1_S1_i",
     "?isFileNameClassMethodFiltered@MemoryData@@QEAAHPEBDH00H@Z",
     "int MemoryData::isFileNameClassMethodFiltered(const char*, int, const char*, const char*, int)"},
    {"_ZN10MemoryData29isFileNameClassMethodFilteredEPKwiS1_S1_i",
     "?isFileNameClassMethodFiltered@MemoryData@@QEAAHPEB_WH00H@Z",
     "int MemoryData::isFileNameClassMethodFiltered(const wchar_t*, int, const wchar_t*, const wchar_t*, int)"},
    {"_ZN10MemoryData31isLineTimingClassMethodFilteredEPKw",
     "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEB_W@Z",
     "int MemoryData::isLineTimingClassMethodFiltered(const wchar_t*)"},
    {"_ZN10MemoryData31isLineTimingClassMethodFilteredEPKcS1_i",
     "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEBD0H@Z",
     "int MemoryData::isLineTimingClassMethodFiltered(const char*, const char*, int)"},
    {"_ZN10MemoryData31isLineTimingClassMethodFilteredEPKwS1_i",
     "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEB_W0H@Z",
     "int MemoryData::isLineTimingClassMethodFiltered(const wchar_t*, const wchar_t*, int)"},
    {"_ZN22SettingDataPerformance33readMemoryMappedFileHasBeenOpenedEPKw",
     "?readMemoryMappedFileHasBeenOpened@SettingDataPerformance@@QEAAHPEB_W@Z",
     "int SettingDataPerformance::readMemoryMappedFileHasBeenOpened(const wchar_t*)"},
};

// The program mapped as an image, without running it or binding its imports.
class loadedProgram {
public:
    loadedProgram() : module_(LoadLibraryExW(kProgramPath, nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
    loadedProgram(const loadedProgram&) = delete;
    loadedProgram& operator=(const loadedProgram&) = delete;

    HMODULE get() const { return module_.get(); }
    void* address(const char* name) const
    {
        return reinterpret_cast<void*>(GetProcAddress(module_.get(), name));
    }
    // Every exported name with the address it resolves to.
    std::map<std::string, void*> exportsByName() const
    {
        std::map<std::string, void*> names;
        BYTE* base = reinterpret_cast<BYTE*>(module_.get());
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
        const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        if (directory.VirtualAddress == 0)
            return names;
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
        const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
            const char* name = reinterpret_cast<const char*>(base + nameRvas[i]);
            names[name] = address(name);
        }
        return names;
    }

private:
    uniqueModule module_;
};

} // namespace

TEST(ProgramExports, eachMemberResolvesToOneAddressUnderBothNames)
{
    loadedProgram program;
    ASSERT_NE(nullptr, program.get()) << "LoadLibraryExW failed: " << GetLastError();
    for (const exportNames& each : kExports) {
        void* gcc = program.address(each.gccName);
        void* microsoft = program.address(each.microsoftName);
        EXPECT_NE(nullptr, gcc) << each.member;
        EXPECT_NE(nullptr, microsoft) << each.member;
        EXPECT_EQ(gcc, microsoft) << each.member;
    }
}

// An export added with __declspec(dllexport) but without its line in the module-definition
// file has no Microsoft name; every C++ export must have one at its address.
TEST(ProgramExports, everyGccMangledExportHasAMicrosoftDecoratedTwin)
{
    loadedProgram program;
    ASSERT_NE(nullptr, program.get()) << "LoadLibraryExW failed: " << GetLastError();
    const std::map<std::string, void*> names = program.exportsByName();
    std::map<void*, std::vector<std::string>> microsoftNamesAt;
    for (const auto& name : names)
        if (name.first.compare(0, 1, "?") == 0)
            microsoftNamesAt[name.second].push_back(name.first);
    size_t gccNames = 0;
    for (const auto& name : names) {
        if (name.first.compare(0, 2, "_Z") != 0)
            continue;
        ++gccNames;
        ASSERT_NE(nullptr, name.second) << name.first;
        EXPECT_EQ(1u, microsoftNamesAt[name.second].size()) << name.first;
    }
    EXPECT_EQ(gccNames, sizeof kExports / sizeof kExports[0]) << "a new export needs its row in kExports";
    EXPECT_EQ(names.size(), 2 * gccNames) << "only member functions are exported, each under two names";
}
