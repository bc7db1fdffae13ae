// MemoryData: this layer's section of the settings archive. The section's items are one table
// in file order; the store writes every row, the load reads the rows that the section's
// version holds and applies each older row's rule to the others.
#include "settings/MemoryData.h"

#include <memory>
#include <new>

#include "platform/framework/CArchive.h"
#include "platform/framework/CArchiveException.h"
#include "platform/framework/CString.h"

namespace {

// The section's version as this layer writes it; a load accepts 1 up to this one.
constexpr DWORD kSectionVersion = 23;

// What a section older than an item's version leaves in its field.
enum olderSection {
    keeps, // the field keeps its value
    zero,  // the field becomes 0 (a list: emptied)
    // Below version 23 one DWORD stands where hookControl and hookControlExts are: hookControl
    // becomes 2 when it is non-zero, 1 when it is 0 (hookControlExts' row sets it to 0).
    hookControlFromOneDword,
    // Version 18 holds one byte here: hookWin32API becomes 4 when it is non-zero, else 0;
    // older versions hold nothing and hookWin32API becomes 4.
    hookWin32APIFromByte,
};

// What a load does with an item that the section holds.
enum loadedInto {
    theField,          // the field takes it
    nothing,           // read and dropped: the field keeps its value
    nothingMethodIs3,  // read and dropped: the field becomes 3
};

// One item. Its form follows from the member's type: a flag is one byte (0/1), a DWORD or int
// four bytes, a string the CString form, a list the string list form (a count, then the
// strings; emptied before it is read).
struct sectionItem {
    enum form { flagItem, dwordItem, intItem, stringItem, listItem };
    union member_t {
        bool MemoryData::*flag;
        DWORD MemoryData::*dword;
        int MemoryData::*integer;
        stubString MemoryData::*string;
        CPersistStubStringArray MemoryData::*list;

        constexpr member_t(bool MemoryData::*m) : flag(m) {}
        constexpr member_t(DWORD MemoryData::*m) : dword(m) {}
        constexpr member_t(int MemoryData::*m) : integer(m) {}
        constexpr member_t(stubString MemoryData::*m) : string(m) {}
        constexpr member_t(CPersistStubStringArray MemoryData::*m) : list(m) {}
    };

    form kind;
    member_t member;
    DWORD since; // the first section version that holds the item
    olderSection older;
    loadedInto loaded;

    constexpr sectionItem(bool MemoryData::*m, DWORD v, olderSection o = keeps, loadedInto l = theField)
        : kind(flagItem), member(m), since(v), older(o), loaded(l) {}
    constexpr sectionItem(DWORD MemoryData::*m, DWORD v, olderSection o = keeps, loadedInto l = theField)
        : kind(dwordItem), member(m), since(v), older(o), loaded(l) {}
    constexpr sectionItem(int MemoryData::*m, DWORD v, olderSection o = keeps, loadedInto l = theField)
        : kind(intItem), member(m), since(v), older(o), loaded(l) {}
    constexpr sectionItem(stubString MemoryData::*m, DWORD v, olderSection o = keeps, loadedInto l = theField)
        : kind(stringItem), member(m), since(v), older(o), loaded(l) {}
    constexpr sectionItem(CPersistStubStringArray MemoryData::*m, DWORD v, olderSection o = keeps,
                          loadedInto l = theField)
        : kind(listItem), member(m), since(v), older(o), loaded(l) {}

    void store(const MemoryData& data, CArchive& ar) const
    {
        switch (kind) {
        case flagItem:
            ar << static_cast<BYTE>(data.*member.flag ? 1 : 0);
            break;
        case dwordItem:
            ar << data.*member.dword;
            break;
        case intItem:
            ar << static_cast<DWORD>(data.*member.integer);
            break;
        case stringItem:
            ar << CString(static_cast<const wchar_t*>(data.*member.string));
            break;
        case listItem:
            (data.*member.list).storeToArchive(ar);
            break;
        }
    }

    void load(MemoryData& data, CArchive& ar) const
    {
        switch (kind) {
        case flagItem: {
            BYTE stored = 0;
            ar >> stored;
            if (loaded == theField)
                data.*member.flag = stored != 0;
            break;
        }
        case dwordItem: {
            DWORD stored = 0;
            ar >> stored;
            if (loaded == theField)
                data.*member.dword = stored;
            else if (loaded == nothingMethodIs3)
                data.*member.dword = 3;
            break;
        }
        case intItem: {
            DWORD stored = 0;
            ar >> stored;
            if (loaded == theField)
                data.*member.integer = static_cast<int>(stored);
            break;
        }
        case stringItem: {
            CString stored;
            ar >> stored;
            if (loaded == theField)
                data.*member.string = static_cast<const wchar_t*>(stored);
            break;
        }
        case listItem:
            (data.*member.list).removeAllStrings();
            (data.*member.list).loadFromArchive(ar);
            break;
        }
    }

    // The item is not in a section of this version.
    void loadOlder(MemoryData& data, CArchive& ar, DWORD version) const
    {
        switch (older) {
        case keeps:
            break;
        case zero:
            if (kind == listItem)
                (data.*member.list).removeAllStrings();
            else if (kind == flagItem)
                data.*member.flag = false;
            else if (kind == dwordItem)
                data.*member.dword = 0;
            else if (kind == intItem)
                data.*member.integer = 0;
            else
                (data.*member.string).Empty();
            break;
        case hookControlFromOneDword: {
            DWORD mode = 0;
            ar >> mode;
            data.*member.dword = mode != 0 ? 2 : 1;
            break;
        }
        case hookWin32APIFromByte: {
            if (version < 18) {
                data.*member.dword = 4;
                break;
            }
            BYTE stored = 0;
            ar >> stored;
            data.*member.dword = stored != 0 ? 4 : 0;
            break;
        }
        }
    }
};

typedef MemoryData M;

// The section after its version (a DWORD, 23), in file order. Columns: the field, the first
// version that holds it, what an older section leaves, what a load does with it.
const sectionItem kSection[] = {
    {&M::dontHookDelayLoadedDLLs, 1},
    {&M::hookClassTypes, 1},
    {&M::hookLineTypes, 8, zero}, // emptied in every version
    {&M::hookFileExts, 1},
    {&M::dontHookFiles, 1},
    {&M::sourceCodePaths, 1},
    {&M::sourceCode3rdPartyPaths, 1},
    {&M::useMapFilesPolicy, 22, keeps},
    {&M::mapPaths, 1},
    {&M::pdbPaths, 1},
    {&M::track3rdPartySource, 1},
    {&M::trackSource, 1},
    {&M::trackOtherSource, 1},
    {&M::useGeneralDLLHooks, 1},
    {&M::hookMFCdll, 1},
    {&M::hookMSVCdll, 1},
    {&M::hookSTLdll, 1},
    {&M::hookSystemdll, 1},
    {&M::useGeneralDLLHooks_LineTiming, 1},
    {&M::hookMFCdll_LineTiming, 1},
    {&M::hookMSVCdll_LineTiming, 1},
    {&M::hookSTLdll_LineTiming, 1},
    {&M::hookSystemdll_LineTiming, 1},
    {&M::hookMethod, 1, keeps, nothingMethodIs3},
    {&M::hookInsertionMethod, 1},
    {&M::aggressiveHookingOfReturnInstructions, 1},
    {&M::aggressiveHookingOfJMPInstructions, 1},
    {&M::aggressiveHookingOfShortBranchInstructions, 1},
    {&M::aggressiveHookingOfLongBranchInstructions, 1},
    {&M::aggressiveHookingOf234ByteInstructions, 1},
    {&M::pessimisticEndAddress, 1},
    {&M::sendDiagnosticAssembly, 1},
    {&M::pauseOtherThreads, 1},
    {&M::dontHookIfCantDisassemble, 1},
    {&M::hookClassType, 1},
    {&M::hookLineType, 8, zero},
    {&M::UMRdisallowOutOfFunctionJMP, 1, keeps, nothing},
    {&M::UMRdisallowUnCondJMPBeforeBranch, 1, keeps, nothing},
    {&M::languageReturnBehaviour, 20, keeps},
    {&M::ignoreASMWhenMultipleReturns, 21, keeps},
    {&M::collectScriptCFunctionTimes, 1},
    {&M::hookControl, 23, hookControlFromOneDword},
    {&M::hookControlExts, 23, zero},
    {&M::dontRecurseDirectories, 17, zero},
    {&M::hookWin32API, 19, hookWin32APIFromByte},
    {&M::timeTransitions, 6, keeps},
    {&M::timeJIT, 6, keeps},
    {&M::timeGC, 6, keeps},
    {&M::dumpClassFilesBeforeInstrumentation, 6, keeps},
    {&M::extraSafetyChecks, 6, keeps},
    {&M::feedbackOnConsole, 6, keeps},
    {&M::inliningControl, 6, keeps},
    {&M::inlineNames, 6, keeps},
    {&M::cachingControl, 6, keeps},
    {&M::cacheNames, 6, keeps},
    {&M::ignoreDotNetFramework, 6, keeps},
    {&M::webRoot, 6, keeps},
    {&M::dotNetInstrumentationLoggingEnable, 6, keeps},
    {&M::dotNetInstrumentationOutputDebugString, 6, keeps},
    {&M::dotNetInstrumentationLogfile, 6, keeps},
    {&M::useCachedInstrumentationDataLines, 1},
    {&M::useCachedInstrumentationDataFunctions, 1},
    {&M::FORTRAN95_dontHook_CALLBACKS, 1},
    {&M::FORTRAN95_CALLBACK_signature, 1},
    {&M::includeInstrumentationTiming, 1},
    {&M::dontInstrumentx64ExceptionHandler, 4, keeps},
    {&M::dontInstrumentx64ExceptionThrower, 4, keeps},
    {&M::hookDLLRule, 1},
    {&M::serviceApplicationName, 3, keeps},
    {&M::logInstrumentationBehaviour, 16, zero},
    {&M::dbgHelpUsage, 2, keeps},
    {&M::visualStudioDbgHelp, 2, keeps},
    {&M::visualStudioVCPath, 9, keeps},
    {&M::specificDbgHelp, 2, keeps},
    {&M::symServerDbgHelp, 2, keeps},
    {&M::visualStudioChosen, 2, keeps},
    {&M::startupWizardHasRun, 7, keeps},
};

static_assert(sizeof(kSection) / sizeof(kSection[0]) == 77, "the version and 77 items");

// A copy of the object as it is, to give a failed load back what the file must not change;
// null when there is no memory for one.
std::unique_ptr<MemoryData> copyOf(const MemoryData& data)
{
    try {
        std::unique_ptr<MemoryData> copy(new MemoryData(FALSE));
        copy->assign(data);
        // assign leaves these two out, but the section holds them.
        copy->serviceApplicationName = data.serviceApplicationName;
        copy->collectScriptCFunctionTimes = data.collectScriptCFunctionTimes;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// This layer's section; raises CArchiveException when it cannot be read.
void loadSection(MemoryData& data, CArchive& ar)
{
    DWORD version = 0;
    ar >> version;
    if (version < 1 || version > kSectionVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    for (const sectionItem& item : kSection) {
        if (version >= item.since)
            item.load(data, ar);
        else
            item.loadOlder(data, ar, version);
    }
}

} // namespace

void MemoryData::storeInstrumentationToArchive(CArchive& archive)
{
    SettingDataPerformance::storeToArchive(archive);
    try {
        archive << kSectionVersion;
        for (const sectionItem& item : kSection)
            item.store(*this, archive);
    } catch (const CArchiveException&) {
        // The section ends where the archive refused it; nobody is told.
    } catch (const std::bad_alloc&) {
    }
}

void MemoryData::loadInstrumentationFromArchive(CArchive& archive)
{
    settingsLoadStatus = 1;
    // Nothing of the file may stay when this layer's section fails, but the reset alone would
    // keep what the layers below read into the values it leaves alone (the communication and
    // data-transfer values, the colours, the hook DLL lists, several strings) and what this
    // section read into serviceApplicationName, webRoot and the debug help values. So the
    // object as it was goes back first, from this copy, and is then reset.
    const std::unique_ptr<MemoryData> before = copyOf(*this);
    SettingDataPerformance::loadFromArchive(archive);
    try {
        loadSection(*this, archive);
        return;
    } catch (const CArchiveException&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        if (before) {
            assign(*before);
            serviceApplicationName = before->serviceApplicationName;
            collectScriptCFunctionTimes = before->collectScriptCFunctionTimes;
        }
        resetToDefaults(FALSE, FALSE, TRUE);
    } catch (const std::bad_alloc&) {
        // What could not be given back or reset stays as it is.
    }
    settingsLoadStatus = 2;
}
