// MemoryData's hook option flags, change test and instrumentation checksum.
#include "settings/MemoryData.h"

#include "instrumentationSection.h"
#include "support/ProductFolderSandbox.h"

#include <string>
#include <vector>

using vxtest::setList;

namespace {

// Tests three ways of condensing or comparing the options: the flags word of getHookOptionFlags,
// the checksum of getInstrumentationChecksum and the comparison of two objects by
// hasInstrumentationChanged, with sameStringSet on its own. The tests walk tables whose rows start
// from new objects and give the expected result. The three look at different items: the class and
// line lists count for the checksum but not for the change test, while languageReturnBehaviour
// counts for the flags word alone.
class MemoryDataChangeDetectionTest : public vxtest::ProductFolderSandbox {};

// Every option of the flags word off.
void clearHookOptions(MemoryData& m)
{
    // The base of the flags word, into which the options' bits are merged; left non-zero it would
    // show up in the other rows' results.
    m.languageReturnBehaviour = 0;
    m.dontHookIfCantDisassemble = false;
    m.pessimisticEndAddress = false;
    m.aggressiveHookingOfReturnInstructions = false;
    m.aggressiveHookingOfJMPInstructions = false;
    m.aggressiveHookingOfShortBranchInstructions = false;
    m.aggressiveHookingOfLongBranchInstructions = false;
    m.aggressiveHookingOf234ByteInstructions = false;
    m.dontInstrumentx64ExceptionHandler = false;
    m.dontInstrumentx64ExceptionThrower = false;
    m.UMRdisallowOutOfFunctionJMP = false;
    m.UMRdisallowUnCondJMPBeforeBranch = false;
    m.ignoreASMWhenMultipleReturns = 0;
}

// The default word is made up of the bits in the table below: 0x4, 0x208, the five aggressive bits
// 0x1F0, both UMR bits 0x3000 and 0x4000 make 0x73FC.
TEST_F(MemoryDataChangeDetectionTest, HookOptionFlagsHaveEachOptionsBits)
{
    // Defaults: dontHookIfCantDisassemble, pessimisticEndAddress (twice), the five aggressive
    // flags, both UMR flags and ignoreASMWhenMultipleReturns 1 are on.
    EXPECT_EQ(0x73FCu, MemoryData(FALSE).getHookOptionFlags());

    // flags is the whole word expected, not just the bit under test, so a row also fails when an
    // option sets a bit too many.
    struct optionCase {
        const char* what;
        void (*set)(MemoryData&);
        DWORD flags;
    };
    const optionCase cases[] = {
        {"nothing on", [](MemoryData&) {}, 0x0},
        {"dontHookIfCantDisassemble", [](MemoryData& m) { m.dontHookIfCantDisassemble = true; }, 0x4},
        {"pessimisticEndAddress (two bits)", [](MemoryData& m) { m.pessimisticEndAddress = true; }, 0x208},
        {"aggressive return", [](MemoryData& m) { m.aggressiveHookingOfReturnInstructions = true; }, 0x10},
        {"aggressive JMP", [](MemoryData& m) { m.aggressiveHookingOfJMPInstructions = true; }, 0x20},
        {"aggressive short branch", [](MemoryData& m) { m.aggressiveHookingOfShortBranchInstructions = true; },
         0x40},
        {"aggressive long branch", [](MemoryData& m) { m.aggressiveHookingOfLongBranchInstructions = true; }, 0x80},
        {"aggressive 2-4 byte", [](MemoryData& m) { m.aggressiveHookingOf234ByteInstructions = true; }, 0x100},
        {"x64 exception handler", [](MemoryData& m) { m.dontInstrumentx64ExceptionHandler = true; }, 0x400},
        {"x64 exception thrower", [](MemoryData& m) { m.dontInstrumentx64ExceptionThrower = true; }, 0x800},
        {"UMR out of function JMP", [](MemoryData& m) { m.UMRdisallowOutOfFunctionJMP = true; }, 0x1000},
        {"UMR unconditional JMP", [](MemoryData& m) { m.UMRdisallowUnCondJMPBeforeBranch = true; }, 0x2000},
        {"ignoreASMWhenMultipleReturns, any non-zero", [](MemoryData& m) { m.ignoreASMWhenMultipleReturns = 7; },
         0x4000},
        {"languageReturnBehaviour is the base", [](MemoryData& m) { m.languageReturnBehaviour = 0x80010003; },
         0x80010003},
        {"the base and a bit it has already",
         [](MemoryData& m) {
             // Shows that bits are merged with OR: 0x8 and 0x208 give 0x208, where adding would
             // give 0x210.
             m.languageReturnBehaviour = 0x8;
             m.pessimisticEndAddress = true;
         },
         0x208},
    };
    for (const optionCase& c : cases) {
        MemoryData m(FALSE);
        // Needed because many options are on in a new object and would hide the one the row sets.
        clearHookOptions(m);
        c.set(m);
        EXPECT_EQ(c.flags, m.getHookOptionFlags()) << c.what;
    }
}

// The checksum from its algorithm: h = 0; mix(h, x) = (h * 2) XOR x on 32 bits; for each of the
// class, line, file type and file lists the count and then each entry's sum of code units;
// then the four modes and the five aggressive flags.
DWORD referenceChecksum(const std::vector<std::vector<std::wstring>>& lists, const std::vector<DWORD>& numbers)
{
    DWORD h = 0;
    // DWORD arithmetic drops what passes bit 31. The doubling makes the order matter: mixing 1
    // then 2 gives 0, and 2 then 1 gives 5.
    auto mix = [&h](DWORD x) { h = (h * 2) ^ x; };
    for (const auto& list : lists) {
        // The count goes in for an empty list too: XOR with 0 changes nothing, but the doubling
        // still shifts h.
        mix(static_cast<DWORD>(list.size()));
        for (const std::wstring& entry : list) {
            // A plain sum, so the order of characters inside an entry does not count: "ab" is 0x61
            // + 0x62 = 0xC3, and so is "ba".
            DWORD sum = 0;
            for (wchar_t unit : entry)
                sum += unit;
            mix(sum);
        }
    }
    // Order matters here as well: the caller passes the four modes first and the five flags after
    // them, each flag as 1 or 0.
    for (DWORD number : numbers)
        mix(number);
    return h;
}

// Each row's constant is checked against both referenceChecksum and the object, so a slip in the
// hand-worked number is told apart from a change in MemoryData.
TEST_F(MemoryDataChangeDetectionTest, ChecksumFoldsTheListsModesAndAggressiveFlags)
{
    // The vectors are read by fixed positions: four lists, four modes and five flags, in the order
    // in which they are mixed.
    struct checksumCase {
        const char* what;
        std::vector<std::vector<std::wstring>> lists; // class, line, file type, file
        std::vector<DWORD> modes;                     // hookClassType, hookLineType, hookControl, hookControlExts
        std::vector<bool> aggressive;                 // return, JMP, short, long, 2-4 byte
        DWORD expected;
    };
    // Used twenty times in the wrapping row. There h starts as the count 0x14 and is doubled 32
    // more times, by 20 entries, 3 empty lists, 4 modes and 5 flags, so nothing of the count is
    // left. The last 12 doublings mix in zeros and leave the low 12 bits 0.
    const std::wstring high(3, L'\xFFFF'); // sum 0x2FFFD
    const checksumCase cases[] = {
        // Counts and modes 0 leave h 0; the five flags 1 give 1, 3, 7, 0xF, 0x1F.
        {"fresh", {{}, {}, {}, {}}, {0, 0, 0, 0}, {true, true, true, true, true}, 0x1F},
        // 1; "ab" 0xC3: 2^0xC3 = 0xC1; three empty lists and four modes 0 shift it 7 times:
        // 0x6080; the flags: 0xC101, 0x18203, 0x30407, 0x6080F, 0xC101F.
        {"one class entry", {{L"ab"}, {}, {}, {}}, {0, 0, 0, 0}, {true, true, true, true, true}, 0xC101F},
        // 0, 0, 1, then the empty entry 0: 2, 4; modes: 0x40; flags: 0x81F.
        {"an empty file type", {{}, {}, {L""}, {}}, {0, 0, 0, 0}, {true, true, true, true, true}, 0x81F},
        // Empty lists leave 0; modes 1, 2, 0, 3 give 1, 0, 0, 3; flags 1, 0, 1, 0, 1 give 7, 0xE,
        // 0x1D, 0x3A, 0x75.
        {"modes and flags", {{}, {}, {}, {}}, {1, 2, 0, 3}, {true, false, true, false, true}, 0x75},
        // 1, 0x7A; 0xF6, 0x195, 0x350; 0x6A1, 0xC01; 0x1803, 0x31D6; modes 0x63AD, 0xC758,
        // 0x18EB1, 0x31D60; flags 0x63AC1, 0xC7583, 0x18EB06, 0x31D60D, 0x63AC1B.
        {"every list", {{L"x"}, {L"y", L"z"}, {L"cpp"}, {L"gen.h"}}, {1, 2, 1, 2}, {true, true, false, true, true},
         0x63AC1B},
        // The first entries' bits are shifted out of the 32 bits.
        {"wrapping",
         {std::vector<std::wstring>(20, high), {}, {}, {}},
         {0, 0, 0, 0},
         {false, false, false, false, false},
         0x1AAAB000},
    };
    for (const checksumCase& c : cases) {
        MemoryData m(FALSE);
        // Lists, modes and flags are all set, even where a row has only defaults, so no row
        // depends on the values a new object has for them.
        setList(m.hookClassTypes, c.lists[0]);
        setList(m.hookLineTypes, c.lists[1]);
        setList(m.hookFileExts, c.lists[2]);
        setList(m.dontHookFiles, c.lists[3]);
        m.hookClassType = c.modes[0];
        m.hookLineType = c.modes[1];
        m.hookControl = c.modes[2];
        m.hookControlExts = c.modes[3];
        m.aggressiveHookingOfReturnInstructions = c.aggressive[0];
        m.aggressiveHookingOfJMPInstructions = c.aggressive[1];
        m.aggressiveHookingOfShortBranchInstructions = c.aggressive[2];
        m.aggressiveHookingOfLongBranchInstructions = c.aggressive[3];
        m.aggressiveHookingOf234ByteInstructions = c.aggressive[4];
        std::vector<DWORD> numbers = c.modes;
        for (bool flag : c.aggressive)
            numbers.push_back(flag ? 1 : 0);
        EXPECT_EQ(c.expected, referenceChecksum(c.lists, numbers)) << c.what;
        EXPECT_EQ(c.expected, m.getInstrumentationChecksum()) << c.what;
    }
    // Nothing else goes into it.
    MemoryData other(FALSE);
    setList(other.sourceCodePaths, {L"c:\\src"});
    setList(other.mapPaths, {L"c:\\maps"});
    other.hookWin32API = 0;
    other.pessimisticEndAddress = false;
    other.dllHookStatus.SetAt(L"x.dll", 1);
    // 0x1F is the value of an object with default lists, modes and flags, as in the row named
    // fresh; the five changes above leave it alone.
    EXPECT_EQ(0x1Fu, other.getInstrumentationChecksum());
}

// sameStringSet wants equal counts and then each entry of a in b. With duplicates the two argument
// orders can differ: {x, x} against {x, y} is TRUE, the other way round FALSE. Entries are
// compared as they are, so case and a closing backslash count.
TEST_F(MemoryDataChangeDetectionTest, SameStringSetComparesCountsAndMembership)
{
    struct setCase {
        std::vector<std::wstring> a;
        std::vector<std::wstring> b;
        BOOL same;
    };
    const setCase cases[] = {
        {{}, {}, TRUE},                    // both empty
        {{L"x", L"x"}, {L"x", L"y"}, TRUE}, // every entry of a is in b: the counts decide the rest
        {{L"x", L"y"}, {L"x", L"x"}, FALSE},
        {{L"x"}, {L"X"}, FALSE},            // case-sensitive
        {{L"a", L"b"}, {L"b", L"a"}, TRUE}, // order does not matter
        {{L"x"}, {L"x", L"x"}, FALSE},      // counts differ
        {{L"x"}, {}, FALSE},
        {{L""}, {L""}, TRUE},
        {{L"c:\\src"}, {L"c:\\src\\"}, FALSE},
    };
    for (const setCase& c : cases) {
        CPersistStubStringArray a, b;
        setList(a, c.a);
        setList(b, c.b);
        EXPECT_EQ(c.same, MemoryData::sameStringSet(a, b)) << c.a.size() << " " << c.b.size();
    }
}

// Each row changes one or both of two equal default objects and then asks self about other. The
// last rows, for items that are not compared, pass TRUE for both cache arguments, so that even the
// widest check finds nothing.
TEST_F(MemoryDataChangeDetectionTest, ChangeTestComparesWhatDecidesInstrumentation)
{
    // A function pointer, so a row's lambda captures nothing and works only on the two objects it
    // is given.
    typedef void (*change)(MemoryData& self, MemoryData& other);
    struct changeCase {
        const char* what;
        change apply;
        // This argument and the next each decide whether one cached-data flag is compared; a
        // differing flag that is not asked about counts as no change.
        BOOL checkFunctionsCache;
        BOOL checkLinesCache;
        BOOL changed;
    };
    const changeCase cases[] = {
        {"nothing", [](MemoryData&, MemoryData&) {}, TRUE, TRUE, FALSE},
        // Source paths, only where this object tracks them.
        {"source paths, tracked", [](MemoryData&, MemoryData& o) { setList(o.sourceCodePaths, {L"c:\\src"}); },
         FALSE, FALSE, TRUE},
        {"source paths, not tracked by either",
         [](MemoryData& s, MemoryData& o) {
             // Both flags go off, because trackSource is itself compared; turning off only one
             // would report a change for that reason.
             s.trackSource = false;
             o.trackSource = false;
             setList(o.sourceCodePaths, {L"c:\\src"});
         },
         FALSE, FALSE, FALSE},
        {"source paths, tracked by the other only: its flag differs",
         [](MemoryData& s, MemoryData& o) {
             // The paths are skipped since self does not track them; the TRUE comes from the
             // differing trackSource.
             s.trackSource = false;
             setList(o.sourceCodePaths, {L"c:\\src"});
         },
         FALSE, FALSE, TRUE},
        {"third-party paths, tracked",
         [](MemoryData&, MemoryData& o) { setList(o.sourceCode3rdPartyPaths, {L"c:\\3rd"}); }, FALSE, FALSE, TRUE},
        {"third-party paths, not tracked",
         [](MemoryData& s, MemoryData& o) {
             // As for the source paths: off in both objects, so that only the skipped path list
             // differs.
             s.track3rdPartySource = false;
             o.track3rdPartySource = false;
             setList(o.sourceCode3rdPartyPaths, {L"c:\\3rd"});
         },
         FALSE, FALSE, FALSE},
        // The file rules as sets.
        {"files", [](MemoryData&, MemoryData& o) { setList(o.dontHookFiles, {L"gen.h"}); }, FALSE, FALSE, TRUE},
        {"files in another order",
         [](MemoryData& s, MemoryData& o) {
             // Both lists are filled, since entries in one object alone would already differ in
             // their count.
             setList(s.dontHookFiles, {L"a.h", L"b.h"});
             setList(o.dontHookFiles, {L"b.h", L"a.h"});
         },
         FALSE, FALSE, FALSE},
        {"file types", [](MemoryData&, MemoryData& o) { setList(o.hookFileExts, {L"cpp"}); }, FALSE, FALSE, TRUE},
        // The tracking and code-patching options.
        {"track3rdPartySource", [](MemoryData&, MemoryData& o) { o.track3rdPartySource = false; }, FALSE, FALSE,
         TRUE},
        {"trackSource", [](MemoryData&, MemoryData& o) { o.trackSource = false; }, FALSE, FALSE, TRUE},
        {"trackOtherSource", [](MemoryData&, MemoryData& o) { o.trackOtherSource = false; }, FALSE, FALSE, TRUE},
        {"hookInsertionMethod", [](MemoryData&, MemoryData& o) { o.hookInsertionMethod = 1; }, FALSE, FALSE, TRUE},
        {"hookMethod", [](MemoryData&, MemoryData& o) { o.hookMethod = 1; }, FALSE, FALSE, TRUE},
        {"pessimisticEndAddress", [](MemoryData&, MemoryData& o) { o.pessimisticEndAddress = false; }, FALSE, FALSE,
         TRUE},
        {"pauseOtherThreads", [](MemoryData&, MemoryData& o) { o.pauseOtherThreads = true; }, FALSE, FALSE, TRUE},
        {"aggressive return",
         [](MemoryData&, MemoryData& o) { o.aggressiveHookingOfReturnInstructions = false; }, FALSE, FALSE, TRUE},
        {"aggressive JMP", [](MemoryData&, MemoryData& o) { o.aggressiveHookingOfJMPInstructions = false; }, FALSE,
         FALSE, TRUE},
        {"aggressive short branch",
         [](MemoryData&, MemoryData& o) { o.aggressiveHookingOfShortBranchInstructions = false; }, FALSE, FALSE, TRUE},
        {"aggressive long branch",
         [](MemoryData&, MemoryData& o) { o.aggressiveHookingOfLongBranchInstructions = false; }, FALSE, FALSE, TRUE},
        {"aggressive 2-4 byte",
         [](MemoryData&, MemoryData& o) { o.aggressiveHookingOf234ByteInstructions = false; }, FALSE, FALSE, TRUE},
        {"dontHookIfCantDisassemble", [](MemoryData&, MemoryData& o) { o.dontHookIfCantDisassemble = false; }, FALSE,
         FALSE, TRUE},
        // The cached-data flags, each only when asked about.
        {"cached lines, not asked",
         [](MemoryData&, MemoryData& o) { o.useCachedInstrumentationDataLines = false; }, TRUE, FALSE, FALSE},
        {"cached lines, asked", [](MemoryData&, MemoryData& o) { o.useCachedInstrumentationDataLines = false; },
         FALSE, TRUE, TRUE},
        {"cached functions, not asked",
         [](MemoryData&, MemoryData& o) { o.useCachedInstrumentationDataFunctions = false; }, FALSE, TRUE, FALSE},
        {"cached functions, asked",
         [](MemoryData&, MemoryData& o) { o.useCachedInstrumentationDataFunctions = false; }, TRUE, FALSE, TRUE},
        // The file rule modes and the folder rule.
        {"hookControl", [](MemoryData&, MemoryData& o) { o.hookControl = 1; }, FALSE, FALSE, TRUE},
        {"hookControlExts", [](MemoryData&, MemoryData& o) { o.hookControlExts = 2; }, FALSE, FALSE, TRUE},
        {"dontRecurseDirectories", [](MemoryData&, MemoryData& o) { o.dontRecurseDirectories = true; }, FALSE, FALSE,
         TRUE},
        // Not compared.
        {"class and line lists and modes",
         [](MemoryData&, MemoryData& o) {
             // The checksum covers these four, so a change in them shows there and not in this
             // test.
             setList(o.hookClassTypes, {L"A::"});
             setList(o.hookLineTypes, {L"B::"});
             o.hookClassType = 1;
             o.hookLineType = 2;
         },
         TRUE, TRUE, FALSE},
        {"DLL status and rule, map and PDB paths, other options",
         [](MemoryData&, MemoryData& o) {
             // Among these are items that change the hook option flags, languageReturnBehaviour
             // and the UMR flag; they do not count as a change here.
             o.dllHookStatus.SetAt(L"x.dll", 1);
             o.hookDLLRule = 0;
             setList(o.mapPaths, {L"c:\\maps"});
             setList(o.pdbPaths, {L"c:\\pdb"});
             o.hookWin32API = 0;
             o.sendDiagnosticAssembly = false;
             o.UMRdisallowOutOfFunctionJMP = false;
             o.languageReturnBehaviour = 5;
             o.hookMFCdll = true;
         },
         TRUE, TRUE, FALSE},
    };
    for (const changeCase& c : cases) {
        // Two default objects compare as equal, as the row named nothing shows, so a TRUE can come
        // only from the row's change.
        MemoryData self(FALSE);
        MemoryData other(FALSE);
        c.apply(self, other);
        EXPECT_EQ(c.changed, self.hasInstrumentationChanged(other, c.checkFunctionsCache, c.checkLinesCache))
            << c.what;
    }
}

} // namespace
