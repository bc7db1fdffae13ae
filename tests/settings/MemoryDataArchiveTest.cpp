// MemoryData's section of the settings archive: the bytes it stores, store then load, and
// sections of every older version built by hand.
#include "settings/MemoryData.h"

#include "archiveBytes.h"
#include "instrumentationSection.h"
#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"

#include <string>

using vxtest::archiveBytes;
using vxtest::ArchiveScratchFile;
using vxtest::handMadeSection;
using vxtest::sectionItems;
using vxtest::setSectionValues;

namespace {

// Builds section bytes in two ways, by a real store and by handMadeSection for versions 1 to 23,
// loads them into a MemoryData and compares it item by item with what applyLoad predicts. The
// stream needs the lower layers' sections in front, because the load reads them before its own;
// hence the tests join lowerSections with a section or cut it off again. Objects are filled with
// value set 0 for the file and set 1 for the target, so an item that a version leaves alone can be
// told from one it reads. The helpers share one scratch file.
class MemoryDataArchiveTest : public vxtest::ProductFolderSandbox {
protected:
    // The layers below's sections as their store writes them.
    std::string lowerSections(MemoryData& settings)
    {
        // storeToArchive stops before this layer's section, so the length of the result is also
        // the offset at which that section starts in stored().
        return vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeToArchive(ar); });
    }
    std::string stored(MemoryData& settings)
    {
        return vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeInstrumentationToArchive(ar); });
    }
    // Loads the bytes; a test failure when an exception reaches the caller.
    void load(MemoryData& settings, const std::string& bytes)
    {
        vxtest::loadArchive(scratch, bytes, [&](CArchive& ar) {
            // EXPECT_NO_THROW records a failure and lets the test go on, so settingsLoadStatus or
            // the items still have to be looked at afterwards.
            EXPECT_NO_THROW(settings.loadInstrumentationFromArchive(ar));
        });
    }

    ArchiveScratchFile scratch;
};

// What loading a section of `version` with the file's values leaves in an object, item by item
// as the section's version table says (hookMethod 3, the two UMR flags kept).
void applyLoad(MemoryData& e, const MemoryData& f, DWORD version, DWORD oneMode, unsigned int win32Byte)
{
    // e must hold the target's values from before the load, since the items a version lacks are
    // simply not assigned here.
    e.dontHookDelayLoadedDLLs = f.dontHookDelayLoadedDLLs;
    e.hookClassTypes.copyStrings(f.hookClassTypes);
    // Line types are read from version 8 on. An older section empties the list instead of keeping
    // it, so old entries of the target do not survive.
    if (version >= 8)
        e.hookLineTypes.copyStrings(f.hookLineTypes);
    else
        e.hookLineTypes.removeAllStrings();
    e.hookFileExts.copyStrings(f.hookFileExts);
    e.dontHookFiles.copyStrings(f.dontHookFiles);
    e.sourceCodePaths.copyStrings(f.sourceCodePaths);
    e.sourceCode3rdPartyPaths.copyStrings(f.sourceCode3rdPartyPaths);
    // Below 22 the target keeps its own policy; no fallback value is set.
    if (version >= 22)
        e.useMapFilesPolicy = f.useMapFilesPolicy;
    e.mapPaths.copyStrings(f.mapPaths);
    e.pdbPaths.copyStrings(f.pdbPaths);
    e.track3rdPartySource = f.track3rdPartySource;
    e.trackSource = f.trackSource;
    e.trackOtherSource = f.trackOtherSource;
    e.useGeneralDLLHooks = f.useGeneralDLLHooks;
    e.hookMFCdll = f.hookMFCdll;
    e.hookMSVCdll = f.hookMSVCdll;
    e.hookSTLdll = f.hookSTLdll;
    e.hookSystemdll = f.hookSystemdll;
    e.useGeneralDLLHooks_LineTiming = f.useGeneralDLLHooks_LineTiming;
    e.hookMFCdll_LineTiming = f.hookMFCdll_LineTiming;
    e.hookMSVCdll_LineTiming = f.hookMSVCdll_LineTiming;
    e.hookSTLdll_LineTiming = f.hookSTLdll_LineTiming;
    e.hookSystemdll_LineTiming = f.hookSystemdll_LineTiming;
    e.hookMethod = 3;
    e.hookInsertionMethod = f.hookInsertionMethod;
    e.aggressiveHookingOfReturnInstructions = f.aggressiveHookingOfReturnInstructions;
    e.aggressiveHookingOfJMPInstructions = f.aggressiveHookingOfJMPInstructions;
    e.aggressiveHookingOfShortBranchInstructions = f.aggressiveHookingOfShortBranchInstructions;
    e.aggressiveHookingOfLongBranchInstructions = f.aggressiveHookingOfLongBranchInstructions;
    e.aggressiveHookingOf234ByteInstructions = f.aggressiveHookingOf234ByteInstructions;
    e.pessimisticEndAddress = f.pessimisticEndAddress;
    e.sendDiagnosticAssembly = f.sendDiagnosticAssembly;
    e.pauseOtherThreads = f.pauseOtherThreads;
    e.dontHookIfCantDisassemble = f.dontHookIfCantDisassemble;
    e.hookClassType = f.hookClassType;
    // Goes with the list above: without line types in the section, the mode is 0 as well.
    e.hookLineType = version >= 8 ? f.hookLineType : 0;
    if (version >= 20)
        e.languageReturnBehaviour = f.languageReturnBehaviour;
    if (version >= 21)
        e.ignoreASMWhenMultipleReturns = f.ignoreASMWhenMultipleReturns;
    e.collectScriptCFunctionTimes = f.collectScriptCFunctionTimes;
    // Sections before 23 hold a single DWORD for both modes: 0x30 or 5 gives hookControl 2, 0
    // gives 1, and hookControlExts is 0 either way. Version 23 has the two values separately.
    e.hookControl = version >= 23 ? f.hookControl : (oneMode != 0 ? 2 : 1);
    e.hookControlExts = version >= 23 ? f.hookControlExts : 0;
    e.dontRecurseDirectories = version >= 17 ? f.dontRecurseDirectories : false;
    // Three cases: from 19 on the value itself, in 18 one byte of which only zero or non-zero
    // counts (7 gives 4, 0 gives 0), and before that the fixed value 4.
    e.hookWin32API = version >= 19 ? f.hookWin32API : version == 18 ? (win32Byte != 0 ? 4 : 0) : 4;
    // A section before 6 has none of this block, and the target keeps all of it; inlineNames and
    // cacheNames are not emptied either, unlike hookLineTypes.
    if (version >= 6) {
        e.timeTransitions = f.timeTransitions;
        e.timeJIT = f.timeJIT;
        e.timeGC = f.timeGC;
        e.dumpClassFilesBeforeInstrumentation = f.dumpClassFilesBeforeInstrumentation;
        e.extraSafetyChecks = f.extraSafetyChecks;
        e.feedbackOnConsole = f.feedbackOnConsole;
        e.inliningControl = f.inliningControl;
        e.inlineNames.copyStrings(f.inlineNames);
        e.cachingControl = f.cachingControl;
        e.cacheNames.copyStrings(f.cacheNames);
        e.ignoreDotNetFramework = f.ignoreDotNetFramework;
        e.webRoot = f.webRoot;
        e.dotNetInstrumentationLoggingEnable = f.dotNetInstrumentationLoggingEnable;
        e.dotNetInstrumentationOutputDebugString = f.dotNetInstrumentationOutputDebugString;
        e.dotNetInstrumentationLogfile = f.dotNetInstrumentationLogfile;
    }
    e.useCachedInstrumentationDataLines = f.useCachedInstrumentationDataLines;
    e.useCachedInstrumentationDataFunctions = f.useCachedInstrumentationDataFunctions;
    e.FORTRAN95_dontHook_CALLBACKS = f.FORTRAN95_dontHook_CALLBACKS;
    e.FORTRAN95_CALLBACK_signature = f.FORTRAN95_CALLBACK_signature;
    e.includeInstrumentationTiming = f.includeInstrumentationTiming;
    if (version >= 4) {
        e.dontInstrumentx64ExceptionHandler = f.dontInstrumentx64ExceptionHandler;
        e.dontInstrumentx64ExceptionThrower = f.dontInstrumentx64ExceptionThrower;
    }
    e.hookDLLRule = f.hookDLLRule;
    if (version >= 3)
        e.serviceApplicationName = f.serviceApplicationName;
    // Below 16 the target's own value is overwritten with false, not kept.
    e.logInstrumentationBehaviour = version >= 16 ? f.logInstrumentationBehaviour : false;
    // Version 1 leaves the debug help items as they were. Versions 2 to 8 bring them without
    // visualStudioVCPath, which is read from 9 on.
    if (version >= 2) {
        e.dbgHelpUsage = f.dbgHelpUsage;
        e.visualStudioDbgHelp = f.visualStudioDbgHelp;
        if (version >= 9)
            e.visualStudioVCPath = f.visualStudioVCPath;
        e.specificDbgHelp = f.specificDbgHelp;
        e.symServerDbgHelp = f.symServerDbgHelp;
        e.visualStudioChosen = f.visualStudioChosen;
    }
    if (version >= 7)
        e.startupWizardHasRun = f.startupWizardHasRun;
}

TEST_F(MemoryDataArchiveTest, StoreWritesTheNewestSectionAfterTheLayersBelow)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string lower = lowerSections(file);
    EXPECT_EQ(lower + handMadeSection(23, file), stored(file));

    MemoryData fresh(FALSE); // the version first, then the defaults
    // Cuts the lower sections off by their length, leaving this layer's section with the version
    // at its start.
    const std::string freshSection = stored(fresh).substr(lowerSections(fresh).size());
    EXPECT_EQ(handMadeSection(23, fresh), freshSection);
    // Five bytes: four for the DWORD 23 and one for the flag behind it. This check does not use
    // handMadeSection, so the version's place is pinned even if the store and the hand-made bytes
    // changed together.
    EXPECT_EQ(archiveBytes().dword(23).flag(true).bytes(), freshSection.substr(0, 5));
}

// Every item comes back but hookMethod (3 after every load) and the two UMR flags (kept);
// settingsLoadStatus is 1 afterwards, also after a failed load before.
TEST_F(MemoryDataArchiveTest, StoreThenLoadGivesBackEveryItem)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string bytes = stored(file);
    MemoryData object(FALSE);
    // A different value set, so an item the load missed would keep a value that the comparison can
    // notice.
    setSectionValues(object, 1);
    object.settingsLoadStatus = 2;
    load(object, bytes);
    EXPECT_EQ(1u, object.settingsLoadStatus);
    EXPECT_EQ(3u, object.hookMethod);
    EXPECT_FALSE(object.UMRdisallowOutOfFunctionJMP); // the object's, not the file's
    EXPECT_TRUE(object.UMRdisallowUnCondJMPBeforeBranch);
    // A load does not take these three from the file, so they are copied by hand; the comparison
    // then covers the remaining items.
    object.hookMethod = file.hookMethod;
    object.UMRdisallowOutOfFunctionJMP = file.UMRdisallowOutOfFunctionJMP;
    object.UMRdisallowUnCondJMPBeforeBranch = file.UMRdisallowUnCondJMPBeforeBranch;
    EXPECT_EQ(sectionItems(file), sectionItems(object));

    // Loaded into a fresh object behind a fresh object's lower sections, nothing else changes.
    MemoryData fresh(FALSE);
    // The section is moved behind a fresh object's lower sections, because with the file's own
    // ones the load could bring in lower-layer values too.
    const std::string section = bytes.substr(lowerSections(file).size());
    load(fresh, lowerSections(fresh) + section);
    MemoryData expected(FALSE);
    applyLoad(expected, file, 23, 0, 0);
    // wholeObject instead of sectionItems, so a change outside this section would show up as a
    // difference as well.
    EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(vxtest::wholeObject(expected), vxtest::wholeObject(fresh)));
}

// A section of every version, with the values that the conversions of older versions meet in
// both of their kinds, loads as the version table says.
TEST_F(MemoryDataArchiveTest, EveryVersionLoadsAsItsTableSays)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    MemoryData fresh(FALSE);
    const std::string lower = lowerSections(fresh);
    for (DWORD version = 1; version <= 23; ++version) {
        for (int conversion = 0; conversion < 2; ++conversion) {
            // Zero and non-zero for the two old forms: below 23 oneMode 0x30 gives hookControl 2
            // and 0 gives 1; in version 18 win32Byte 7 gives hookWin32API 4 and 0 gives 0. In
            // version 23 the expectation is the same in both rounds.
            const DWORD oneMode = conversion == 0 ? 0 : 0x30;
            const unsigned int win32Byte = conversion == 0 ? 0 : 7;
            MemoryData object(FALSE);
            setSectionValues(object, 1);
            load(object, lower + handMadeSection(version, file, oneMode, win32Byte));
            MemoryData expected(FALSE);
            // The same start as object: the items a version leaves alone are then equal on both
            // sides.
            setSectionValues(expected, 1);
            applyLoad(expected, file, version, oneMode, win32Byte);
            EXPECT_EQ(sectionItems(expected), sectionItems(object)) << "version " << version << " " << conversion;
            EXPECT_EQ(1u, object.settingsLoadStatus) << version;
        }
    }
}

// The versions whose items change, each with what the version table says of it.
TEST_F(MemoryDataArchiveTest, OldVersionsGiveTheirTablesValues)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    MemoryData fresh(FALSE);
    const std::string lower = lowerSections(fresh);
    // One version with the two old-form inputs and a check. The check compares against file for an
    // item that is read, against before for one that is kept, and against a constant for one that
    // is converted or reset.
    struct versionCase {
        DWORD version;
        DWORD oneMode;
        unsigned int win32Byte;
        // A plain function pointer, so the lambdas can capture nothing and get all they compare as
        // arguments.
        void (*check)(const MemoryData& loaded, const MemoryData& before, const MemoryData& file);
    };
    const versionCase cases[] = {
        // Version 23: every item from the file.
        {23, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData& f) {
             EXPECT_EQ(f.hookControl, m.hookControl);
             EXPECT_EQ(f.hookControlExts, m.hookControlExts);
             EXPECT_EQ(f.hookWin32API, m.hookWin32API);
             EXPECT_EQ(f.useMapFilesPolicy, m.useMapFilesPolicy);
             EXPECT_EQ(f.startupWizardHasRun, m.startupWizardHasRun);
         }},
        // Version 22: one DWORD for the two modes, non-zero: hookControl 2, hookControlExts 0;
        // useMapFilesPolicy is read.
        {22, 5, 0, [](const MemoryData& m, const MemoryData&, const MemoryData& f) {
             EXPECT_EQ(2u, m.hookControl);
             EXPECT_EQ(0u, m.hookControlExts);
             EXPECT_EQ(f.useMapFilesPolicy, m.useMapFilesPolicy);
             EXPECT_EQ(f.languageReturnBehaviour, m.languageReturnBehaviour);
         }},
        // ... zero: hookControl 1.
        {22, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData&) {
             EXPECT_EQ(1u, m.hookControl);
             EXPECT_EQ(0u, m.hookControlExts);
         }},
        // Version 21: useMapFilesPolicy unchanged.
        {21, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(b.useMapFilesPolicy, m.useMapFilesPolicy);
             EXPECT_EQ(f.ignoreASMWhenMultipleReturns, m.ignoreASMWhenMultipleReturns);
         }},
        // Version 19: languageReturnBehaviour and ignoreASMWhenMultipleReturns unchanged.
        {19, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             // languageReturnBehaviour is read from 20 on and ignoreASMWhenMultipleReturns from 21
             // on, so 19 lies below both.
             EXPECT_EQ(b.languageReturnBehaviour, m.languageReturnBehaviour);
             EXPECT_EQ(b.ignoreASMWhenMultipleReturns, m.ignoreASMWhenMultipleReturns);
             EXPECT_EQ(f.hookWin32API, m.hookWin32API);
         }},
        // Version 18: hookWin32API from one byte, 4 or 0.
        {18, 0, 1, [](const MemoryData& m, const MemoryData&, const MemoryData&) { EXPECT_EQ(4u, m.hookWin32API); }},
        {18, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData& f) {
             EXPECT_EQ(0u, m.hookWin32API);
             EXPECT_EQ(f.dontRecurseDirectories, m.dontRecurseDirectories);
         }},
        // Version 17: hookWin32API 4, dontRecurseDirectories read.
        {17, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData& f) {
             EXPECT_EQ(4u, m.hookWin32API);
             EXPECT_EQ(f.dontRecurseDirectories, m.dontRecurseDirectories);
             EXPECT_EQ(f.logInstrumentationBehaviour, m.logInstrumentationBehaviour);
         }},
        // Version 16: dontRecurseDirectories 0; version 15: logInstrumentationBehaviour 0.
        {16, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData&) {
             EXPECT_FALSE(m.dontRecurseDirectories);
         }},
        {15, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData&) {
             EXPECT_FALSE(m.logInstrumentationBehaviour);
         }},
        // Version 8: the line types are read; version 7: they stay empty, hookLineType 0, the
        // startup wizard read.
        {8, 0, 0, [](const MemoryData& m, const MemoryData&, const MemoryData& f) {
             EXPECT_EQ(vxtest::texts(f.hookLineTypes), vxtest::texts(m.hookLineTypes));
             EXPECT_EQ(f.hookLineType, m.hookLineType);
             EXPECT_EQ(f.visualStudioDbgHelp, m.visualStudioDbgHelp);
         }},
        {7, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(0u, m.hookLineTypes.GetCount());
             EXPECT_EQ(0u, m.hookLineType);
             EXPECT_EQ(f.startupWizardHasRun, m.startupWizardHasRun);
             // Version 7 has the other debug help items, but this path is read only from 9 on.
             EXPECT_EQ(b.visualStudioVCPath, m.visualStudioVCPath);
         }},
        // Version 6: the .NET items read; startupWizardHasRun unchanged.
        {6, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(f.timeTransitions, m.timeTransitions);
             EXPECT_EQ(f.inliningControl, m.inliningControl);
             EXPECT_EQ(vxtest::texts(f.cacheNames), vxtest::texts(m.cacheNames));
             EXPECT_EQ(f.webRoot, m.webRoot);
             EXPECT_EQ(f.dotNetInstrumentationLogfile, m.dotNetInstrumentationLogfile);
             EXPECT_EQ(b.startupWizardHasRun, m.startupWizardHasRun);
             // The fixed and converted values hold this far back too: no Win32 value gives 4, and
             // the single DWORD 0 gives hookControl 1.
             EXPECT_EQ(4u, m.hookWin32API);
             EXPECT_EQ(1u, m.hookControl);
         }},
        // Version 5: none of the .NET items (the lists are not even emptied).
        {5, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(b.timeTransitions, m.timeTransitions);
             EXPECT_EQ(b.feedbackOnConsole, m.feedbackOnConsole);
             EXPECT_EQ(b.inliningControl, m.inliningControl);
             EXPECT_EQ(vxtest::texts(b.inlineNames), vxtest::texts(m.inlineNames));
             EXPECT_EQ(vxtest::texts(b.cacheNames), vxtest::texts(m.cacheNames));
             EXPECT_EQ(b.webRoot, m.webRoot);
             EXPECT_EQ(b.dotNetInstrumentationLoggingEnable, m.dotNetInstrumentationLoggingEnable);
             // An item read from version 4 on still arrives, so the missing .NET block has not put
             // the reading out of step.
             EXPECT_EQ(f.dontInstrumentx64ExceptionHandler, m.dontInstrumentx64ExceptionHandler);
         }},
        // Version 3: the x64 exception flags unchanged, the service name read.
        {3, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(b.dontInstrumentx64ExceptionHandler, m.dontInstrumentx64ExceptionHandler);
             EXPECT_EQ(b.dontInstrumentx64ExceptionThrower, m.dontInstrumentx64ExceptionThrower);
             EXPECT_EQ(f.serviceApplicationName, m.serviceApplicationName);
         }},
        // Version 1: no debug help items, no service name, no line types and hookLineType 0.
        {1, 0, 0, [](const MemoryData& m, const MemoryData& b, const MemoryData& f) {
             EXPECT_EQ(b.serviceApplicationName, m.serviceApplicationName);
             EXPECT_EQ(b.dbgHelpUsage, m.dbgHelpUsage);
             EXPECT_EQ(b.visualStudioDbgHelp, m.visualStudioDbgHelp);
             EXPECT_EQ(b.specificDbgHelp, m.specificDbgHelp);
             EXPECT_EQ(b.symServerDbgHelp, m.symServerDbgHelp);
             EXPECT_EQ(b.visualStudioChosen, m.visualStudioChosen);
             EXPECT_EQ(b.startupWizardHasRun, m.startupWizardHasRun);
             EXPECT_EQ(0u, m.hookLineTypes.GetCount());
             EXPECT_EQ(0u, m.hookLineType);
             // Items that sections of all versions carry still come from the file.
             EXPECT_EQ(vxtest::texts(f.pdbPaths), vxtest::texts(m.pdbPaths));
             EXPECT_EQ(f.hookDLLRule, m.hookDLLRule);
             EXPECT_EQ(3u, m.hookMethod);
         }},
    };
    for (const versionCase& c : cases) {
        // The lambdas' expectations carry no version in their messages; the trace adds it.
        SCOPED_TRACE("version " + std::to_string(c.version));
        // Filled like object but never loaded: the reference for items that must stay unchanged.
        MemoryData before(FALSE);
        setSectionValues(before, 1);
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        load(object, lower + handMadeSection(c.version, file, c.oneMode, c.win32Byte));
        EXPECT_EQ(1u, object.settingsLoadStatus);
        c.check(object, before, file);
    }
}

// The lists are emptied before they are read, however long they were; the string forms of the
// archive (narrow, long lengths) are read as the archive reads them.
TEST_F(MemoryDataArchiveTest, ListsAreReplacedAndStringsReadInEveryForm)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    vxtest::setList(file.hookClassTypes, {});
    // In an MFC archive a string's length takes one byte below 255, then a WORD and, when too long
    // for that, a DWORD. 300 needs the WORD and 70000 the DWORD, and the 255 of webRoot is the
    // first length that leaves the one-byte form.
    vxtest::setList(file.dontHookFiles, {std::wstring(300, L'd'), std::wstring(70000, L'e')});
    file.webRoot = std::wstring(255, L'w').c_str();
    MemoryData object(FALSE);
    setSectionValues(object, 1);
    // Four entries against an empty list in the section: a load that only appended would leave all
    // four.
    vxtest::setList(object.hookClassTypes, {L"a", L"b", L"c", L"d"});
    load(object, lowerSections(object) + handMadeSection(23, file));
    EXPECT_EQ(0u, object.hookClassTypes.GetCount());
    EXPECT_EQ(vxtest::texts(file.dontHookFiles), vxtest::texts(object.dontHookFiles));
    EXPECT_EQ(file.webRoot, object.webRoot);

    // A narrow string where a string stands: read and widened.
    MemoryData fresh(FALSE);
    std::string section = handMadeSection(23, file);
    // Finds the signature by the bytes of its encoded form, then swaps in the narrow form. The two
    // may differ in size, so the items behind it can move.
    const std::string wide = archiveBytes().string(file.FORTRAN95_CALLBACK_signature.c_str()).bytes();
    const size_t at = section.find(wide);
    // replace with npos as its start would throw std::out_of_range instead of reporting that the
    // string was not found.
    ASSERT_NE(std::string::npos, at);
    section.replace(at, wide.size(), archiveBytes().narrowString("narrowCALL").bytes());
    load(fresh, lowerSections(fresh) + section);
    EXPECT_EQ(1u, fresh.settingsLoadStatus);
    EXPECT_EQ(stubString(L"narrowCALL"), fresh.FORTRAN95_CALLBACK_signature);
    // Another string of the same section arrives whole, so the reader stayed in step after the
    // swap.
    EXPECT_EQ(file.serviceApplicationName, fresh.serviceApplicationName);
}

// The settings archive file at its fixed path c:\Velotracex64.vxs_x64 (the suite holds the CTest
// lock vx_archive_file and removes the file before and after each test). The file operations
// store and load the layers below's sections only: this layer's section travels through
// storeInstrumentationToArchive / loadInstrumentationFromArchive on the caller's archive.
class MemoryDataArchiveFile : public MemoryDataArchiveTest {
protected:
    static constexpr const wchar_t* kArchiveFile = L"c:\\Velotracex64.vxs_x64";
    void SetUp() override
    {
        MemoryDataArchiveTest::SetUp();
        // Runs after the base class's set-up. The result is ignored, since a file that is not
        // there is no failure.
        DeleteFileW(kArchiveFile);
    }
    void TearDown() override
    {
        DeleteFileW(kArchiveFile);
        MemoryDataArchiveTest::TearDown();
    }
    // loadInstrumentationFromArchive over the file at the fixed path.
    static void loadFromTheFile(MemoryData& settings)
    {
        CFile file;
        // ASSERT_TRUE leaves only this helper, so after a failed open the caller goes on with an
        // unloaded object and has to check the status.
        ASSERT_TRUE(file.Open(kArchiveFile, CFile::modeRead | CFile::shareDenyNone));
        // Declared after the file, so it is destroyed first, while the file is still open.
        CArchive ar(&file, CArchive::load, 4096);
        EXPECT_NO_THROW(settings.loadInstrumentationFromArchive(ar));
    }
};

TEST_F(MemoryDataArchiveFile, TheFileOperationsCarryTheLayersBelowOnly)
{
    MemoryData saved(FALSE);
    setSectionValues(saved, 0);
    ASSERT_TRUE(saved.saveToArchiveFile());
    EXPECT_EQ(lowerSections(saved), vxtest::readFileBytes(kArchiveFile));

    MemoryData loaded(FALSE);
    setSectionValues(loaded, 1);
    // Taken before the load; equal items afterwards show that the file load does not touch this
    // layer.
    const vxtest::fieldTexts before = sectionItems(loaded);
    ASSERT_TRUE(loaded.loadFromArchiveFile());
    EXPECT_EQ(before, sectionItems(loaded));
    // The status reports the lower layers' load, although no item of this section was read.
    EXPECT_EQ(1u, loaded.settingsLoadStatus);

    // Such a file has no instrumentation section for loadInstrumentationFromArchive.
    MemoryData instrumentation(FALSE);
    loadFromTheFile(instrumentation);
    // The load gets through the lower sections, finds the file at its end where the version would
    // stand, and reports 2 without letting an exception out.
    EXPECT_EQ(2u, instrumentation.settingsLoadStatus);
}

TEST_F(MemoryDataArchiveFile, TheSectionRoundTripsThroughTheFile)
{
    MemoryData saved(FALSE);
    setSectionValues(saved, 0);
    {
        CFile file;
        ASSERT_TRUE(file.Open(kArchiveFile, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store, 4096);
        saved.storeInstrumentationToArchive(ar);
        // Writes the buffered bytes out while the file is still open; the end of the block then
        // closes the file before it is read back.
        ar.Close();
    }
    EXPECT_EQ(stored(saved), vxtest::readFileBytes(kArchiveFile));
    MemoryData loaded(FALSE);
    setSectionValues(loaded, 1);
    loadFromTheFile(loaded);
    EXPECT_EQ(1u, loaded.settingsLoadStatus);
    MemoryData expected(FALSE);
    setSectionValues(expected, 1);
    // The load sets hookMethod itself and keeps the target's UMR flags, so the comparison is with
    // applyLoad's prediction and not with saved.
    applyLoad(expected, saved, 23, 0, 0);
    EXPECT_EQ(sectionItems(expected), sectionItems(loaded));
}

} // namespace
