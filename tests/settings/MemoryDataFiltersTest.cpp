#include "settings/MemoryData.h"

#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

void fill(CPersistStubStringArray& list, std::initializer_list<const wchar_t*> entries)
{
    list.removeAllStrings();
    for (const wchar_t* entry : entries)
        list.addString(entry);
}

std::vector<std::wstring> texts(const CPersistStubStringArray& list)
{
    std::vector<std::wstring> result;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        result.push_back(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return result;
}

class MemoryDataFiltersTest : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        settings.reset(new MemoryData(FALSE));
    }
    void TearDown() override
    {
        settings.reset();
        ProductFolderSandbox::TearDown();
    }
    std::unique_ptr<MemoryData> settings;
};

// The name-part rules, on both lists that use them.
struct namePartCase {
    std::initializer_list<const wchar_t*> entries;
    DWORD mode;
    const wchar_t* name;
    int expected;
    const char* why;
};

const namePartCase kNamePartCases[] = {
    {{L"foo"}, 2, L"ns::foo", 1, "last component after ::"},
    {{L"foo"}, 2, L"ns::foobar", 0, "first occurrence follows :: but is not the last component: it decides"},
    {{L"foo"}, 2, L"foo", 1, "whole name"},
    {{L"foo"}, 2, L"::foo", 1, "name without its leading ::"},
    {{L"foo"}, 2, L"barfoo", 0, "inside a word: no decision"},
    {{L"foo"}, 2, nullptr, 1, "null name"},
    {{L"foo"}, 1, L"ns::foo", 0, "mode 1 reverses"},
    {{L"foo"}, 1, L"ns::foobar", 1, "mode 1 reverses"},
    {{L"foo"}, 1, L"foo", 0, "mode 1 reverses"},
    {{L"foo"}, 1, L"::foo", 0, "mode 1 reverses"},
    {{L"foo"}, 1, L"barfoo", 1, "mode 1 reverses"},
    {{L"foo"}, 1, nullptr, 1, "null name: 1 in both modes"},
    {{L"foo"}, 0, nullptr, 1, "null name before the mode"},
    {{L"foo"}, 0, L"foo", 0, "mode 0"},
    {{L"foo"}, 3, L"foo", 0, "mode 3"},
    {{}, 2, L"foo", 0, "empty list"},
    {{}, 1, L"foo", 0, "empty list, mode 1"},
    {{}, 1, nullptr, 1, "null name, empty list"},
    {{L"MyNamespace::"}, 2, L"x::MyNamespace::Class::m", 1, "entry ending in ':' matches anywhere"},
    {{L"Shape."}, 2, L"aShape.draw", 1, "entry ending in '.' matches anywhere"},
    {{L"Shape."}, 2, L"aShape:draw", 0, "entry ending in '.' needs its dot"},
    {{L"a.foo"}, 2, L"x.a.foo", 1, "last component after '.'"},
    {{L"Foo"}, 2, L"ns::foo", 0, "exact case"},
    {{L""}, 2, L"anything", 0, "empty entry passed over"},
    {{L"", L"foo"}, 2, L"ns::foo", 1, "next entry after an empty one"},
    {{L"bar", L"foo"}, 2, L"xbar::foo", 1, "an entry that does not decide leaves it to the next"},
    {{L"oo", L"ns::foo"}, 2, L"ns::foo", 1, "oo follows 'f' and does not decide; ns::foo equals the name"},
    {{L"foo", L"ns::foo"}, 2, L"ns::foobar::foo", 0, "the first entry decides not matched; the second is never asked"},
    {{L"::foo"}, 2, L"::foo", 1, "entry with its colons equals the name"},
};

TEST_F(MemoryDataFiltersTest, NamePartRulesOfBothOneArgumentQueries)
{
    for (const auto& c : kNamePartCases) {
        fill(settings->hookClassTypes, c.entries);
        settings->hookClassType = c.mode;
        fill(settings->hookLineTypes, {});
        settings->hookLineType = 0;
        const int expected = c.expected;
        EXPECT_EQ(expected, settings->isClassMethodFiltered(c.name)) << c.why;
        EXPECT_EQ(expected, settings->isClassMethodFiltered(c.name ? std::string(c.name, c.name + wcslen(c.name)).c_str()
                                                                   : static_cast<const char*>(nullptr)))
            << c.why << " (narrow)";

        fill(settings->hookLineTypes, c.entries);
        settings->hookLineType = c.mode;
        fill(settings->hookClassTypes, {});
        settings->hookClassType = c.mode == 1 ? 2 : 1; // the class mode has no say here
        EXPECT_EQ(expected, settings->isLineTimingClassMethodFiltered(c.name)) << c.why << " (line)";
    }
}

TEST_F(MemoryDataFiltersTest, QualifiedNamesOfTheTwoNameQueries)
{
    struct qualifiedCase {
        const wchar_t* className;
        const wchar_t* methodName;
        const wchar_t* qualified;
    } const cases[] = {
        {nullptr, L"run", L"Object::run"}, {L"", L"run", L"Object::run"}, {L"Shape", L"", L"Shape"},
        {L"Shape", nullptr, L"Shape"},     {nullptr, nullptr, L"Object"}, {L"Shape", L"draw", L"Shape::draw"},
        {L"ns::Shape", L"draw", L"ns::Shape::draw"},
    };
    for (const auto& c : cases) {
        // A pattern matches exactly one text: the qualified name.
        fill(settings->hookClassTypes, {c.qualified});
        settings->hookClassType = 0;
        EXPECT_EQ(1, settings->isFileNameClassMethodFiltered(L"f.cpp", 0, c.className, c.methodName, 0))
            << std::string(c.qualified, c.qualified + wcslen(c.qualified));
        fill(settings->hookLineTypes, {c.qualified});
        EXPECT_EQ(1, settings->isLineTimingClassMethodFiltered(c.className, c.methodName, 0));

        const std::string narrowClass = c.className ? std::string(c.className, c.className + wcslen(c.className)) : "";
        const std::string narrowMethod =
            c.methodName ? std::string(c.methodName, c.methodName + wcslen(c.methodName)) : "";
        const char* cls = c.className ? narrowClass.c_str() : nullptr;
        const char* method = c.methodName ? narrowMethod.c_str() : nullptr;
        EXPECT_EQ(1, settings->isFileNameClassMethodFiltered("f.cpp", 7, cls, method, 9));
        EXPECT_EQ(1, settings->isLineTimingClassMethodFiltered(cls, method, 3));
    }
    fill(settings->hookClassTypes, {L"Object::run"});
    EXPECT_EQ(0, settings->isFileNameClassMethodFiltered(L"f.cpp", 0, L"Shape", L"run", 0));
}

TEST_F(MemoryDataFiltersTest, LongQualifiedNamesAreBuiltWhole)
{
    const std::wstring longClass(300, L'C');
    fill(settings->hookClassTypes, {(longClass + L"::m").c_str()});
    EXPECT_EQ(1, settings->isFileNameClassMethodFiltered(L"f", 0, longClass.c_str(), L"m", 0));
    const std::string narrowClass(300, 'C');
    EXPECT_EQ(1, settings->isFileNameClassMethodFiltered("f", 0, narrowClass.c_str(), "m", 0));
    EXPECT_EQ(0, settings->isFileNameClassMethodFiltered("f", 0, narrowClass.c_str(), "n", 0));
}

TEST_F(MemoryDataFiltersTest, FileNameClassMethodQueryInEveryMode)
{
    struct fileCase {
        std::initializer_list<const wchar_t*> classes;
        DWORD classMode;
        std::initializer_list<const wchar_t*> files;
        DWORD fileMode;
        const wchar_t* fileName;
        int expected;
        const char* why;
    } const cases[] = {
        {{}, 2, {}, 1, L"a.cpp", 0, "empty class list with mode 2 and no file part"},
        {{}, 2, {L"*.cpp"}, 0, L"a.cpp", 0, "file mode 0 switches the file part off"},
        {{L"Shape::*"}, 0, {}, 0, L"a.cpp", 1, "class mode 0: a match counts"},
        {{L"Shape::*"}, 1, {}, 0, L"a.cpp", 1, "class mode 1: a match counts"},
        {{L"Shape::*"}, 2, {}, 0, L"a.cpp", 0, "class mode 2: a match is inverted"},
        {{L"Other::*"}, 2, {}, 0, L"a.cpp", 1, "class mode 2: no match is inverted"},
        {{L"shape::*"}, 1, {}, 0, L"a.cpp", 0, "class patterns are case-sensitive"},
        {{}, 0, {L"*.CPP"}, 1, L"a.cpp", 1, "file mode 1: a match filters, not case-sensitive"},
        {{}, 0, {L"*.h"}, 1, L"a.cpp", 0, "file mode 1: no match"},
        {{}, 0, {L"*.h"}, 2, L"a.cpp", 1, "file mode 2: no match filters"},
        {{}, 0, {L"*.cpp"}, 2, L"a.cpp", 0, "file mode 2: a match hooks"},
        {{}, 0, {L"*.cpp"}, 3, L"a.cpp", 0, "file mode 3: a match hooks"},
        {{}, 0, {L"*.h"}, 3, L"a.cpp", 0, "file mode 3: no match hooks"},
        {{}, 0, {L"*"}, 1, nullptr, 1, "a null file name is the empty text"},
        {{}, 0, {L"?*"}, 2, nullptr, 1, "a null file name matches no non-empty pattern"},
        {{L"Other::*"}, 1, {L"*.cpp"}, 1, L"a.cpp", 1, "class part 0 OR file part 1"},
    };
    for (const auto& c : cases) {
        fill(settings->hookClassTypes, c.classes);
        settings->hookClassType = c.classMode;
        fill(settings->dontHookFiles, c.files);
        settings->hookControl = c.fileMode;
        EXPECT_EQ(c.expected, settings->isFileNameClassMethodFiltered(c.fileName, 0, L"Shape", L"draw", 0)) << c.why;
        std::string narrowFile = c.fileName ? std::string(c.fileName, c.fileName + wcslen(c.fileName)) : "";
        EXPECT_EQ(c.expected,
                  settings->isFileNameClassMethodFiltered(c.fileName ? narrowFile.c_str() : nullptr, 1, "Shape", "draw", 2))
            << c.why << " (narrow)";
    }
}

TEST_F(MemoryDataFiltersTest, TwoNameLineQueryTakesItsModeFromTheClassList)
{
    fill(settings->hookLineTypes, {L"Shape::*"});
    for (DWORD lineMode : {0u, 1u, 2u}) {
        settings->hookLineType = lineMode;
        settings->hookClassType = 0;
        EXPECT_EQ(1, settings->isLineTimingClassMethodFiltered(L"Shape", L"draw", 0));
        EXPECT_EQ(0, settings->isLineTimingClassMethodFiltered(L"Other", L"draw", 0));
        settings->hookClassType = 1;
        EXPECT_EQ(1, settings->isLineTimingClassMethodFiltered(L"Shape", L"draw", 0));
        settings->hookClassType = 2;
        EXPECT_EQ(0, settings->isLineTimingClassMethodFiltered(L"Shape", L"draw", 0));
        EXPECT_EQ(1, settings->isLineTimingClassMethodFiltered("Other", "draw", 0));
    }
    fill(settings->hookLineTypes, {});
    settings->hookClassType = 2;
    EXPECT_EQ(0, settings->isLineTimingClassMethodFiltered(L"Other", L"draw", 0));
    EXPECT_EQ(0, settings->isLineTimingClassMethodFiltered("Other", "draw", 0));
}

TEST_F(MemoryDataFiltersTest, CollectorsAndFiltersAreThereWhenAnyOfTheirListsHasAnEntry)
{
    EXPECT_EQ(0, settings->hasCollectorsAndFilters());
    fill(settings->hookLineTypes, {L"x"});
    fill(settings->hookFileExts, {L"x"});
    EXPECT_EQ(0, settings->hasCollectorsAndFilters()); // neither counts
    settings->collectorNames.addString(L"c");
    EXPECT_EQ(1, settings->hasCollectorsAndFilters());
    settings->collectorNames.removeAllStrings();
    fill(settings->hookClassTypes, {L""});
    EXPECT_EQ(1, settings->hasCollectorsAndFilters());
    fill(settings->hookClassTypes, {});
    fill(settings->dontHookFiles, {L"f"});
    EXPECT_EQ(1, settings->hasCollectorsAndFilters());
}

TEST_F(MemoryDataFiltersTest, LineTimingFiltersAreThereWhenTheLineListHasAnEntry)
{
    EXPECT_EQ(0, settings->hasLineTimingFilters());
    fill(settings->hookClassTypes, {L"x"});
    EXPECT_EQ(0, settings->hasLineTimingFilters());
    fill(settings->hookLineTypes, {L""});
    EXPECT_EQ(1, settings->hasLineTimingFilters());
}

struct pathCase {
    const wchar_t* path;
    int expected;
};

TEST_F(MemoryDataFiltersTest, FileQueryExtensionPart)
{
    fill(settings->hookFileExts, {L"cpp"});
    settings->hookControlExts = 1;
    const pathCase modeOne[] = {{L"c:\\cpp\\x.cpp", 1}, {L"x.cpp", 1}, {L"x.cpp.bak", 0}, {L"cpp", 0},
                                {L"X.CPP", 1},          {L".cpp", 1},  {nullptr, 0},      {L"", 0}};
    for (const auto& c : modeOne)
        EXPECT_EQ(c.expected, settings->isFileFiltered(c.path)) << (c.path ? c.path[0] : L'-');
    settings->hookControlExts = 2;
    const pathCase modeTwo[] = {{L"x.cpp", 0}, {L"x.h", 1}, {L"cpp", 1}, {nullptr, 0}};
    for (const auto& c : modeTwo)
        EXPECT_EQ(c.expected, settings->isFileFiltered(c.path));
    settings->hookControlExts = 0;
    EXPECT_EQ(0, settings->isFileFiltered(L"x.h"));
    settings->hookControlExts = 3;
    EXPECT_EQ(0, settings->isFileFiltered(L"x.cpp"));
    EXPECT_EQ(0, settings->isFileFiltered(L"x.h"));
}

TEST_F(MemoryDataFiltersTest, FileQueryFolderEntriesWithoutRecursion)
{
    settings->hookControl = 1;
    settings->dontRecurseDirectories = true;
    fill(settings->dontHookFiles, {L"c:\\src"});
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\a.cpp"));
    EXPECT_EQ(0, settings->isFileFiltered(L"c:\\src\\sub\\a.cpp"));
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\srcx\\a.cpp")); // a plain prefix
    // With the trailing backslash the prefix test itself keeps c:\srcx out.
    fill(settings->dontHookFiles, {L"c:\\src\\"});
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\a.cpp"));
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\sub\\a.cpp"));
    EXPECT_EQ(0, settings->isFileFiltered(L"c:\\srcx\\a.cpp"));

    settings->dontRecurseDirectories = false;
    fill(settings->dontHookFiles, {L"c:\\src"});
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\sub\\a.cpp"));
}

TEST_F(MemoryDataFiltersTest, FileQueryEntryKinds)
{
    struct fileRuleCase {
        const wchar_t* entry;
        DWORD mode;
        const wchar_t* path;
        int expected;
        const char* why;
    } const cases[] = {
        {L"C:\\SRC", 1, L"c:\\src\\a.cpp", 1, "folder prefix ignoring case"},
        {L"c:\\src", 1, L"C:/SRC/a.cpp", 0, "a slash is no backslash"},
        {L"c:/src", 1, L"C:/SRC/a.cpp", 1, "slashes mark a folder too"},
        {L"*\\GEN\\*", 1, L"c:\\x\\gen\\a.cpp", 1, "wildcard entry, not case-sensitive"},
        {L"*.H", 1, L"a.h", 1, "wildcard entry against a bare name"},
        {L"A.CPP.BAK", 1, L"a.cpp", 1, "bare name: the entry begins with it"},
        {L"a.c", 1, L"a.cpp", 0, "bare name longer than the entry"},
        {L"c:\\src\\a.cpp", 1, L"a.cpp", 0, "bare name: only the entry's start counts"},
        {L"a.cpp", 1, L"c:\\a.cpp", 0, "a path with a folder: only prefixes count"},
        {L"c:\\src", 2, L"c:\\src\\a.cpp", 0, "mode 2: a match hooks"},
        {L"c:\\src", 2, L"d:\\a.cpp", 1, "mode 2: no match filters"},
        {L"c:\\src", 3, L"d:\\a.cpp", 0, "mode 3: no match hooks"},
        {L"c:\\src", 0, L"c:\\src\\a.cpp", 0, "mode 0: no file part"},
        {L"", 1, L"c:\\a.cpp", 1, "an empty entry is a prefix of every path"},
    };
    for (const auto& c : cases) {
        fill(settings->dontHookFiles, {c.entry});
        settings->hookControl = c.mode;
        EXPECT_EQ(c.expected, settings->isFileFiltered(c.path)) << c.why;
    }
    // The first matching entry decides; with mode 2 a later entry cannot undo it.
    fill(settings->dontHookFiles, {L"x", L"c:\\src"});
    settings->hookControl = 2;
    EXPECT_EQ(0, settings->isFileFiltered(L"c:\\src\\a.cpp"));
    // Extension part OR file part.
    fill(settings->hookFileExts, {L"h"});
    settings->hookControlExts = 1;
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\a.h"));
}

// The stored rules keep the case the user gave them: a query answers as their lower-case
// copies would, and what the next save stores is what was stored before.
TEST_F(MemoryDataFiltersTest, FileQueryLeavesTheStoredRulesAsTheyWere)
{
    fill(settings->dontHookFiles, {L"C:\\Src\\*.CPP", L"D:\\Gen", L"Bare.H"});
    settings->hookControl = 1;
    EXPECT_EQ(1, settings->isFileFiltered(L"c:\\src\\x.cpp"));
    EXPECT_EQ(1, settings->isFileFiltered(L"d:\\gen\\y.h"));
    EXPECT_EQ(1, settings->isFileFiltered(L"bare"));
    EXPECT_EQ(0, settings->isFileFiltered(L"e:\\z.h"));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Src\\*.CPP", L"D:\\Gen", L"Bare.H"}), texts(settings->dontHookFiles));
    // A capital whose lower-case copy the wildcard would not raise to: as the lowered rule.
    fill(settings->dontHookFiles, {L"*\u0100"});
    EXPECT_EQ(1, settings->isFileFiltered(L"x\u0101"));
    EXPECT_EQ(L"*\u0100", texts(settings->dontHookFiles)[0]);
}

TEST_F(MemoryDataFiltersTest, QueriesFromManyThreadsAtOnceGiveTheSingleThreadAnswers)
{
    fill(settings->dontHookFiles, {L"C:\\Src\\*.CPP", L"D:\\Gen", L"Bare.H"});
    settings->hookControl = 1;
    fill(settings->hookFileExts, {L"Inl"});
    settings->hookControlExts = 1;
    fill(settings->hookClassTypes, {L"Shape::*"});
    fill(settings->hookLineTypes, {L"draw"});
    settings->hookLineType = 2;
    settings->dllHookStatus.SetAt(L"C:\\App\\X.DLL", 1);
    settings->hookDLLRule = 0;
    const wchar_t* const paths[] = {L"c:\\src\\x.cpp", L"d:\\gen\\y.h", L"bare", L"e:\\z.h", L"q.inl"};
    std::vector<int> expected;
    auto answers = [&](std::vector<int>& out) {
        for (const wchar_t* path : paths)
            out.push_back(settings->isFileFiltered(path));
        out.push_back(settings->isDLLFiltered(L"x.dll"));
        out.push_back(settings->isFileNameClassMethodFiltered("c:\\src\\x.cpp", 0, "Shape", "draw", 0));
        out.push_back(settings->isLineTimingClassMethodFiltered(L"Shape::draw"));
        out.push_back(settings->acceptsFileName(L"q.inl"));
    };
    answers(expected);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                std::vector<int> got;
                answers(got);
                if (got != expected)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Src\\*.CPP", L"D:\\Gen", L"Bare.H"}), texts(settings->dontHookFiles));
}

TEST_F(MemoryDataFiltersTest, AcceptsFileNameInEveryMode)
{
    fill(settings->hookFileExts, {L"h"});
    settings->hookControlExts = 2;
    const pathCase modeTwo[] = {{L"a.h", 1}, {L"a.hpp", 0}, {L".h", 1}, {nullptr, 1}, {L"", 1},
                                {L"h", 0},   {L"A.H", 1},   {L"a.h.h", 1}, {L"a.hh", 0}};
    for (const auto& c : modeTwo)
        EXPECT_EQ(c.expected, settings->acceptsFileName(c.path)) << (c.path ? c.path : L"(null)")[0];
    settings->hookControlExts = 1;
    const pathCase modeOne[] = {{L"a.h", 0}, {L"a.hpp", 1}, {L".h", 0}, {nullptr, 1}};
    for (const auto& c : modeOne)
        EXPECT_EQ(c.expected, settings->acceptsFileName(c.path));
    settings->hookControlExts = 3;
    EXPECT_EQ(1, settings->acceptsFileName(L"a.h"));
    EXPECT_EQ(1, settings->acceptsFileName(L"a.cpp"));
    settings->hookControlExts = 0;
    EXPECT_EQ(1, settings->acceptsFileName(L"a.cpp"));

    fill(settings->hookFileExts, {L"*.G.CS"});
    settings->hookControlExts = 1;
    EXPECT_EQ(0, settings->acceptsFileName(L"form.g.cs"));
    EXPECT_EQ(1, settings->acceptsFileName(L"form.cs"));
    fill(settings->hookFileExts, {});
    EXPECT_EQ(1, settings->acceptsFileName(L"form.cs"));
    // Through the base layer's virtual operation.
    fill(settings->hookFileExts, {L"cs"});
    SettingData& base = *settings;
    EXPECT_EQ(0, base.acceptsFileName(L"form.cs"));
}

TEST_F(MemoryDataFiltersTest, DllQueryRulesAndStatuses)
{
    struct dllCase {
        DWORD rule;
        const wchar_t* entry; // null: empty map
        unsigned int status;
        const wchar_t* dllName;
        int expected;
        const char* why;
    } const cases[] = {
        {1, L"c:\\app\\x.dll", 0, L"x.dll", 1, "rule 1, not chosen"},
        {1, L"c:\\app\\x.dll", 5, L"x.dll", 0, "rule 1, chosen"},
        {0, L"c:\\app\\x.dll", 0, L"x.dll", 0, "rule 0, not chosen"},
        {0, L"c:\\app\\x.dll", 5, L"x.dll", 1, "rule 0, chosen"},
        {2, L"c:\\app\\x.dll", 5, L"x.dll", 0, "rule 2 hooks all"},
        {7, L"c:\\app\\x.dll", 5, L"x.dll", 0, "other rule, chosen"},
        {7, L"c:\\app\\x.dll", 0, L"x.dll", 1, "other rule, not chosen"},
        {0, L"c:\\app\\x.dll", 5, L"y.dll", 0, "rule 0, no match"},
        {1, L"c:\\app\\x.dll", 5, L"y.dll", 1, "rule 1, no match"},
        {7, L"c:\\app\\x.dll", 5, L"y.dll", 0, "other rule, no match"},
        {1, nullptr, 0, L"x.dll", 1, "rule 1, empty map"},
        {0, nullptr, 0, L"x.dll", 0, "rule 0, empty map"},
        {7, nullptr, 0, L"x.dll", 0, "other rule, empty map"},
        {0, L"C:\\APP\\X.DLL", 5, L"c:\\app\\x.dll", 1, "equal ignoring case"},
        {0, L"c:\\app\\x.dll", 5, L"C:\\APP\\X.DLL", 1, "equal ignoring case, the other way"},
        {0, L"*\\SYSTEM32\\*", 0, L"c:\\windows\\system32\\k.dll", 1, "a wildcard match is chosen whatever the status"},
        {1, L"*\\system32\\*", 0, L"c:\\app\\k.dll", 1, "no wildcard match"},
        {0, L"c:\\app", 0, L"c:\\app\\x.dll", 0, "no folder: the entry does not contain the name"},
        {0, L"c:\\app\\x.dll", 1, L"", 1, "an empty name is contained in every entry"},
        {0, L"c:\\app\\x.dll", 1, nullptr, 0, "null name, rule 0: no match"},
        {1, L"c:\\app\\x.dll", 1, nullptr, 1, "null name, rule 1: no match"},
        {7, L"c:\\app\\x.dll", 0, nullptr, 0, "null name, other rule: no match"},
        {2, nullptr, 0, nullptr, 0, "null name, rule 2"},
    };
    for (const auto& c : cases) {
        settings->dllHookStatus.RemoveAll();
        if (c.entry)
            settings->dllHookStatus.SetAt(c.entry, c.status);
        settings->hookDLLRule = c.rule;
        EXPECT_EQ(c.expected, settings->isDLLFiltered(c.dllName)) << c.why;
    }
}

TEST_F(MemoryDataFiltersTest, DllQueryFolderEntriesChooseWhatLiesBelowThem)
{
    vxtest::ScratchFolder scratch(L"vxDllRule");
    const std::wstring folder = scratch.folder();
    std::wstring upper = folder;
    for (auto& c : upper)
        c = towupper(c);
    settings->dllHookStatus.SetAt(upper.c_str(), 0); // a folder counts as chosen whatever its status
    settings->hookDLLRule = 0;
    EXPECT_EQ(1, settings->isDLLFiltered((folder + L"\\lib\\x.dll").c_str()));
    EXPECT_EQ(0, settings->isDLLFiltered(L"c:\\elsewhere\\x.dll"));
    // A folder that does not hold the DLL is passed over, whatever other entries say.
    EXPECT_EQ(0, settings->isDLLFiltered(L"x.dll"));
    settings->hookDLLRule = 1;
    EXPECT_EQ(0, settings->isDLLFiltered((folder + L"\\x.dll").c_str()));
    EXPECT_EQ(1, settings->isDLLFiltered(L"c:\\elsewhere\\x.dll"));
    // The folder's own name: as a folder the entry is chosen, although its status is 0.
    EXPECT_EQ(0, settings->isDLLFiltered(folder.c_str()));
    // A name inside the entry: as a folder the entry covers only what lies below it (no match),
    // as any other entry it contains the name (a match, not chosen with status 0).
    settings->hookDLLRule = 7;
    EXPECT_EQ(0, settings->isDLLFiltered(L"vxDllRule"));
    settings->dllHookStatus.RemoveAll();
    settings->dllHookStatus.SetAt((upper + L"-missing").c_str(), 0);
    EXPECT_EQ(1, settings->isDLLFiltered(L"vxDllRule"));
    EXPECT_TRUE(vxtest::folderExists(folder));
}

} // namespace
