// The name filter queries as the profiler's other modules call them: the built program loaded
// as a library, each query resolved by its GCC name and by its Microsoft decorated name, and
// called on a MemoryData that this test program built and filled (this program links the
// settings model only to make the object; the code that answers is the program's own).
#include "platform/support/uniqueHandle.h"
#include "settings/MemoryData.h"

#include "support/ProductFolderSandbox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

const wchar_t kProgramPath[] = L"" VX_PROGRAM_PATH;

// Member functions called through an export: the object is the first argument (x64: RCX).
typedef int(__cdecl* constQuery)(const MemoryData*);
typedef int(__cdecl* fileNameQueryA)(MemoryData*, const char*, int, const char*, const char*, int);
typedef int(__cdecl* fileNameQueryW)(MemoryData*, const wchar_t*, int, const wchar_t*, const wchar_t*, int);
typedef int(__cdecl* lineNameQuery)(MemoryData*, const wchar_t*);
typedef int(__cdecl* lineQueryA)(MemoryData*, const char*, const char*, int);
typedef int(__cdecl* lineQueryW)(MemoryData*, const wchar_t*, const wchar_t*, int);

// Windows binds the imports of a program loaded as a library; Wine maps such a program but
// leaves its import address table as the file holds it. Entries still equal to their name
// thunks are bound here as the loader would bind them.
bool bindImportsLeftUnbound(HMODULE module)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return true;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        HMODULE library = LoadLibraryA(reinterpret_cast<const char*>(base + descriptor->Name));
        if (library == nullptr)
            return false;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (addresses->u1.Function != names->u1.AddressOfData)
                continue; // bound already
            FARPROC function =
                IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)
                    ? GetProcAddress(library, MAKEINTRESOURCEA(IMAGE_ORDINAL64(names->u1.Ordinal)))
                    : GetProcAddress(library, reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                                                  base + names->u1.AddressOfData)->Name);
            if (function == nullptr)
                return false;
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &protection);
            addresses->u1.Function = reinterpret_cast<ULONGLONG>(function);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection, &protection);
        }
    }
    return true;
}

// The program loaded with its imports bound, so that its code can run; its entry point does
// not run for a program loaded as a library.
class program {
public:
    program() : module_(LoadLibraryExW(kProgramPath, nullptr, 0))
    {
        if (module_.get() && !bindImportsLeftUnbound(module_.get()))
            module_.close();
    }
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    HMODULE get() const { return module_.get(); }

    // The export under both names; fails the test when the two differ or one is missing.
    template <class F> F both(const char* gccName, const char* microsoftName) const
    {
        FARPROC gcc = GetProcAddress(module_.get(), gccName);
        FARPROC microsoft = GetProcAddress(module_.get(), microsoftName);
        EXPECT_NE(nullptr, gcc) << gccName;
        EXPECT_NE(nullptr, microsoft) << microsoftName;
        EXPECT_EQ(gcc, microsoft) << microsoftName;
        return reinterpret_cast<F>(reinterpret_cast<void*>(microsoft != nullptr ? microsoft : gcc));
    }

private:
    uniqueModule module_;
};

class ProgramFilterExports : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        ASSERT_NE(nullptr, loaded.get()) << "LoadLibraryExW failed: " << GetLastError();
        settings.reset(new MemoryData(FALSE));
        settings->hookClassTypes.addString(L"Shape::*");
        settings->hookClassType = MemoryData::listModeOne;
        settings->dontHookFiles.addString(L"*\\generated\\*");
        settings->hookControl = MemoryData::listModeOne;
        settings->hookLineTypes.addString(L"foo");
        settings->hookLineType = MemoryData::listModeTwo;
    }
    void TearDown() override
    {
        settings.reset();
        ProductFolderSandbox::TearDown();
    }

    program loaded;
    std::unique_ptr<MemoryData> settings;
};

TEST_F(ProgramFilterExports, EveryQueryAnswersThroughBothNames)
{
    auto hasCollectorsAndFilters = loaded.both<constQuery>("_ZNK10MemoryData23hasCollectorsAndFiltersEv",
                                                           "?hasCollectorsAndFilters@MemoryData@@QEBAHXZ");
    auto hasLineTimingFilters =
        loaded.both<constQuery>("_ZNK10MemoryData20hasLineTimingFiltersEv", "?hasLineTimingFilters@MemoryData@@QEBAHXZ");
    auto fileNameA = loaded.both<fileNameQueryA>("_ZN10MemoryData29isFileNameClassMethodFilteredEPKciS1_S1_i",
                                                 "?isFileNameClassMethodFiltered@MemoryData@@QEAAHPEBDH00H@Z");
    auto fileNameW = loaded.both<fileNameQueryW>("_ZN10MemoryData29isFileNameClassMethodFilteredEPKwiS1_S1_i",
                                                 "?isFileNameClassMethodFiltered@MemoryData@@QEAAHPEB_WH00H@Z");
    auto lineName = loaded.both<lineNameQuery>("_ZN10MemoryData31isLineTimingClassMethodFilteredEPKw",
                                               "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEB_W@Z");
    auto lineA = loaded.both<lineQueryA>("_ZN10MemoryData31isLineTimingClassMethodFilteredEPKcS1_i",
                                         "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEBD0H@Z");
    auto lineW = loaded.both<lineQueryW>("_ZN10MemoryData31isLineTimingClassMethodFilteredEPKwS1_i",
                                         "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEB_W0H@Z");
    if (HasFailure())
        return;

    MemoryData& s = *settings;
    EXPECT_EQ(1, hasLineTimingFilters(&s));
    EXPECT_EQ(1, hasCollectorsAndFilters(&s));

    // Class part: Shape::* matches the qualified name (mode 1 does not invert); file part:
    // the pattern matches a generated file, not case-sensitive.
    EXPECT_EQ(1, fileNameA(&s, "c:\\src\\a.cpp", 0, "Shape", "draw", 0));
    EXPECT_EQ(0, fileNameA(&s, "c:\\src\\a.cpp", 0, "Circle", "draw", 0));
    EXPECT_EQ(1, fileNameA(&s, "c:\\src\\GENERATED\\a.cpp", 0, "Circle", "draw", 0));
    EXPECT_EQ(0, fileNameA(&s, nullptr, 5, nullptr, "run", 6)); // Object::run
    EXPECT_EQ(1, fileNameW(&s, L"c:\\src\\a.cpp", 0, L"Shape", L"draw", 0));
    EXPECT_EQ(0, fileNameW(&s, L"c:\\src\\a.cpp", 0, L"Circle", nullptr, 0));
    EXPECT_EQ(1, fileNameW(&s, L"x\\generated\\y.h", 0, nullptr, nullptr, 0));

    // One argument: the name-part rules on hookLineTypes with mode hookLineType 2.
    EXPECT_EQ(1, lineName(&s, L"ns::foo"));
    EXPECT_EQ(0, lineName(&s, L"ns::foobar"));
    EXPECT_EQ(1, lineName(&s, L"foo"));
    EXPECT_EQ(1, lineName(&s, L"::foo"));
    EXPECT_EQ(0, lineName(&s, L"barfoo"));
    EXPECT_EQ(1, lineName(&s, nullptr));

    // Two names: hookLineTypes as patterns, inverted when hookClassType is 2.
    EXPECT_EQ(1, lineW(&s, L"foo", nullptr, 0));
    EXPECT_EQ(0, lineW(&s, L"ns", L"foo", 0));
    EXPECT_EQ(1, lineA(&s, "foo", "", 0));
    s.hookClassType = MemoryData::listModeTwo;
    EXPECT_EQ(0, lineW(&s, L"foo", nullptr, 0));
    EXPECT_EQ(1, lineA(&s, "ns", "foo", 0));
    EXPECT_EQ(0, fileNameW(&s, L"c:\\src\\a.cpp", 0, L"Shape", L"draw", 0));

    // Collectors and filters: any of the collector names, the class list and the file list.
    s.hookClassTypes.removeAllStrings();
    EXPECT_EQ(1, hasCollectorsAndFilters(&s)); // the file list
    s.dontHookFiles.removeAllStrings();
    EXPECT_EQ(0, hasCollectorsAndFilters(&s));
    s.collectorNames.addString(L"collector");
    EXPECT_EQ(1, hasCollectorsAndFilters(&s));
    s.collectorNames.removeAllStrings();
    s.hookClassTypes.addString(L"x");
    EXPECT_EQ(1, hasCollectorsAndFilters(&s));

    s.hookLineTypes.removeAllStrings();
    EXPECT_EQ(0, hasLineTimingFilters(&s));
    EXPECT_EQ(0, lineName(&s, L"foo"));
    EXPECT_EQ(0, lineW(&s, L"foo", nullptr, 0));
}

TEST_F(ProgramFilterExports, TheProgramsAnswersAreTheLinkedCodesAnswers)
{
    auto fileNameW = loaded.both<fileNameQueryW>("_ZN10MemoryData29isFileNameClassMethodFilteredEPKwiS1_S1_i",
                                                 "?isFileNameClassMethodFiltered@MemoryData@@QEAAHPEB_WH00H@Z");
    auto lineName = loaded.both<lineNameQuery>("_ZN10MemoryData31isLineTimingClassMethodFilteredEPKw",
                                               "?isLineTimingClassMethodFiltered@MemoryData@@QEAAHPEB_W@Z");
    if (HasFailure())
        return;
    const wchar_t* const names[] = {L"Shape::draw", L"foo", L"x::foo", L"x::foox", nullptr, L"::foo", L""};
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        settings->hookClassType = mode;
        settings->hookLineType = mode;
        for (const wchar_t* name : names) {
            EXPECT_EQ(settings->isLineTimingClassMethodFiltered(name), lineName(settings.get(), name));
            EXPECT_EQ(settings->isFileNameClassMethodFiltered(name, 0, name, name, 0),
                      fileNameW(settings.get(), name, 0, name, name, 0));
        }
    }
}

} // namespace
