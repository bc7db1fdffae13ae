// SettingData: the global hook DLL lists, the tab display and the applications to monitor.
#include "settings/SettingData.h"

#include "storage/readWriteSettings.h"
#include "storage/settingFields.h"
#include "storage/stringListInIndexOrder.h"
#include "storage/valueName.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

const wchar_t kUiGlobalHookDLLs[] = L"uiGlobalHookDLLs";
const wchar_t kUiGlobalHookDisallow[] = L"uiGlobalHookDisallow";

typedef settingField<SettingData> field;
#define FIELD(name) SETTING_FIELD(SettingData, name)

// saveHookDllLists: each list written after deleting the longest list of old entries.
const field kSaveHookDllLists[] = {
    {FIELD(stubGlobalHookDLLs), rewritten},
    {FIELD(uiGlobalHookDLLs), rewritten},
    {FIELD(uiGlobalHookDisallow), rewritten},
};

// saveGuiTabDisplay.
const field kSaveGuiTabDisplay[] = {
    {FIELD(guiTabDisplay), rewritten},
};

#undef FIELD
const wchar_t kNumApplicationsToMonitor[] = L"numApplicationsToMonitor";
const wchar_t kApplicationToMonitorStem[] = L"applicationToMonitor_";

// The longest list the engine rewrites whole: a rewrite deletes this many old entries first.
unsigned int maxListLength()
{
    return readWriteSettings::getMaxArrayItems();
}

// The built-in test console entry's children, in order; and the upgrade's classification.
const wchar_t kTestConsole[] = L"vstest.console.exe";
const wchar_t kTestHost[] = L"testhost.exe";
const wchar_t kX86Engine[] = L"vstest.executionengine.x86.exe";
const wchar_t* const kBuiltInTestChildren[] = {
    L"TE.ProcessHost.Managed.exe",
    L"TE.ProcessHost.Managed.Clr20.exe",
    L"TE.ProcessHost.exe",
    L"vstest.executionengine.exe",
    L"vstest.executionengine.clr20.exe",
    L"vstest.executionengine.x86.clr20.exe",
    L"vstest.executionengine.x86.exe",
    L"dotnet.exe",
    L"testhost.exe",
};
// The names an old entry may hold besides the test host and the x86 engine.
const wchar_t* const kOldTestChildren[] = {
    L"TE.ProcessHost.Managed.exe",
    L"TE.ProcessHost.Managed.Clr20.exe",
    L"TE.ProcessHost.exe",
    L"dotnet.exe",
};
// What the upgrade adds: the four engine names of the built-in entry, in its order, then the
// test host.
const wchar_t* const kUpgradeNames[] = {
    L"vstest.executionengine.exe",
    L"vstest.executionengine.clr20.exe",
    L"vstest.executionengine.x86.clr20.exe",
    L"vstest.executionengine.x86.exe",
    L"testhost.exe",
};

bool isOneOf(const stubString& name, const wchar_t* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (name == names[i]) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Global hook DLL lists

BOOL SettingData::addGlobalHookDll(const wchar_t* name, unsigned int disallow)
{
    const stubString text(name);
    for (unsigned int i = 0; i < uiGlobalHookDLLs.GetCount(); ++i) {
        const stubString* listed = uiGlobalHookDLLs.GetAt(i);
        if (listed != nullptr && *listed == text) {
            return FALSE;
        }
    }
    if (uiGlobalHookDLLs.GetCount() >= maxListLength()) {
        return FALSE;
    }
    if (!uiGlobalHookDLLs.addString(text)) {
        return FALSE;
    }
    if (uiGlobalHookDisallow.Add(disallow) != vectorSuccess) {
        delete uiGlobalHookDLLs.GetAt(uiGlobalHookDLLs.GetCount() - 1);
        uiGlobalHookDLLs.RemoveAt(uiGlobalHookDLLs.GetCount() - 1);
        return FALSE;
    }
    return TRUE;
}

void SettingData::trimGlobalHookDisallow()
{
    while (uiGlobalHookDisallow.GetCount() > uiGlobalHookDLLs.GetCount()) {
        uiGlobalHookDisallow.RemoveAt(uiGlobalHookDisallow.GetCount() - 1);
    }
}

BOOL SettingData::addDefaultGlobalHookDlls()
{
    BOOL added = FALSE;
    for (const wchar_t* name : builtInGlobalHookDlls) {
        if (addGlobalHookDll(name, 1)) {
            added = TRUE;
        }
    }
    return added;
}

BOOL SettingData::saveHookDllLists(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kSaveHookDllLists);
    return TRUE;
}

// Each name keeps the flag stored under its own index: the names come back in stored index
// order and flag i is taken from the stored flag of the name's index (0 where none is stored).
// Then the built-in names that are missing are added with flag 1.
void SettingData::loadHookDllLists(readWriteSettings& reader)
{
    uiGlobalHookDLLs.removeAllStrings();
    std::vector<unsigned long> indexes;
    readStringListInIndexOrder(reader, kUiGlobalHookDLLs, uiGlobalHookDLLs, indexes);

    CStubVector<unsigned int> stored;
    reader.readUIntArray(stored, kUiGlobalHookDisallow);
    uiGlobalHookDisallow.RemoveAll();
    uiGlobalHookDisallow.Reserve(uiGlobalHookDLLs.GetCount());
    for (unsigned long index : indexes) {
        const unsigned int flag = index < stored.GetCount() ? stored.GetAt(static_cast<unsigned int>(index)) : 0;
        uiGlobalHookDisallow.Add(flag);
    }
    trimGlobalHookDisallow();
    addDefaultGlobalHookDlls();
}

// ---------------------------------------------------------------------------------------
// Tab display

BOOL SettingData::saveGuiTabDisplay(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kSaveGuiTabDisplay);
    return TRUE;
}

void SettingData::resetGuiTabDisplay(int count)
{
    guiTabDisplay.RemoveAll();
    const unsigned int wanted = count <= 0 ? 0u : std::min(static_cast<unsigned int>(count), maxListLength());
    guiTabDisplay.Reserve(wanted);
    for (unsigned int i = 0; i < wanted; ++i) {
        guiTabDisplay.Add(1);
    }
}

unsigned int SettingData::isGuiTabDisplayed(unsigned int index) const
{
    return index < guiTabDisplay.GetCount() ? guiTabDisplay.GetAt(index) : 1;
}

void SettingData::setGuiTabDisplayed(unsigned int index)
{
    setGuiTabDisplayValue(index, 1);
}

void SettingData::clearGuiTabDisplayed(unsigned int index)
{
    setGuiTabDisplayValue(index, 0);
}

void SettingData::setGuiTabDisplayValue(unsigned int index, unsigned int value)
{
    if (index < guiTabDisplay.GetCount()) {
        guiTabDisplay.ElementAt(index) = value;
    }
}

// ---------------------------------------------------------------------------------------
// Applications to monitor

BOOL SettingData::loadApplicationsToMonitor(readWriteSettings& reader)
{
    clearApplicationsToMonitor();
    DWORD count = 0;
    reader.readDword(kNumApplicationsToMonitor, count);
    // The stored count is outside input: no more records than the engine's longest list.
    count = std::min<DWORD>(count, maxListLength());
    for (DWORD i = 0; i < count; ++i) {
        const valueName prefix = valueName::indexed(kApplicationToMonitorStem, i, L":");
        applicationToMonitorInfo* record = new (std::nothrow) applicationToMonitorInfo;
        if (record == nullptr) {
            break;
        }
        record->loadFromSettings(&reader, prefix);
        if (record->isIncomplete() || applicationsToMonitor.Add(record) != vectorSuccess) {
            delete record;
        }
    }
    upgradeTestHostEntries();
    return TRUE;
}

BOOL SettingData::saveApplicationsToMonitor(const wchar_t* log, readWriteSettings& writer)
{
    const DWORD count = applicationsToMonitor.GetCount();
    writer.writeDword(log, kNumApplicationsToMonitor, count);
    for (DWORD i = 0; i < count; ++i) {
        const applicationToMonitorInfo* record = applicationsToMonitor.GetAt(i);
        if (record != nullptr) {
            const valueName prefix = valueName::indexed(kApplicationToMonitorStem, i, L":");
            record->saveToSettings(log, &writer, prefix);
        }
    }
    return TRUE;
}

void SettingData::clearApplicationsToMonitor()
{
    for (unsigned int i = 0; i < applicationsToMonitor.GetCount(); ++i) {
        delete applicationsToMonitor.GetAt(i);
    }
    applicationsToMonitor.RemoveAll();
}

void SettingData::resetApplicationsToMonitor()
{
    clearApplicationsToMonitor();
    addBuiltInTestHostEntry();
}

void SettingData::addBuiltInTestHostEntry()
{
    applicationToMonitorInfo* record = new (std::nothrow) applicationToMonitorInfo;
    if (record == nullptr) {
        return;
    }
    record->setProgramType(programTypeNativeAndDotNet);
    record->setExe(kTestConsole);
    record->setDll(L"");
    for (const wchar_t* child : kBuiltInTestChildren) {
        record->addApplicationByName(record->getProgramType(), child, nullptr);
    }
    record->setDefaultApplication(kTestHost, nullptr);
    if (applicationsToMonitor.Add(record) != vectorSuccess) {
        delete record;
    }
}

void SettingData::upgradeTestHostEntries()
{
    for (unsigned int i = 0; i < applicationsToMonitor.GetCount(); ++i) {
        applicationToMonitorInfo* record = applicationsToMonitor.GetAt(i);
        if (record == nullptr || record->getExeFileName() != kTestConsole) {
            continue;
        }
        int known = 0;
        bool testHost = false;
        bool x86Engine = false;
        bool customised = false;
        for (unsigned int c = 0; c < record->getApplicationCount(); ++c) {
            const stubString name = record->getApplication(c).getExeFileName();
            if (isOneOf(name, kOldTestChildren, sizeof kOldTestChildren / sizeof kOldTestChildren[0])) {
                ++known;
            } else if (name == kTestHost) {
                ++known;
                testHost = true;
            } else if (name == kX86Engine) {
                ++known;
                x86Engine = true;
            } else {
                customised = true;
            }
        }
        if (customised) {
            continue;
        }
        if (!testHost && known == 4) {
            for (const wchar_t* name : kUpgradeNames) {
                record->addApplicationByName(record->getProgramType(), name, nullptr);
            }
            return;
        }
        if (testHost && !x86Engine && known == 5) {
            for (int n = 0; n < 4; ++n) {
                record->addApplicationByName(record->getProgramType(), kUpgradeNames[n], nullptr);
            }
        }
    }
}

void SettingData::copyApplicationsToMonitor(const SettingData& other)
{
    if (&other == this) {
        return;
    }
    clearApplicationsToMonitor();
    applicationsToMonitor.Reserve(other.applicationsToMonitor.GetCount());
    for (unsigned int i = 0; i < other.applicationsToMonitor.GetCount(); ++i) {
        const applicationToMonitorInfo* record = other.applicationsToMonitor.GetAt(i);
        if (record == nullptr) {
            continue;
        }
        // A record that cannot be copied for lack of memory ends the copy with std::bad_alloc,
        // as the copies of the records' own texts do: a short copy is never taken for a whole one.
        applicationToMonitorInfo* copy = new (std::nothrow) applicationToMonitorInfo(*record);
        if (copy == nullptr)
            throw std::bad_alloc();
        if (applicationsToMonitor.Add(copy) != vectorSuccess) {
            delete copy;
            throw std::bad_alloc();
        }
    }
}

const applicationToMonitorInfo* SettingData::findApplicationToMonitorInfo(const stubString& exe, const stubString& dll) const
{
    for (unsigned int i = 0; i < applicationsToMonitor.GetCount(); ++i) {
        const applicationToMonitorInfo* record = applicationsToMonitor.GetAt(i);
        if (record != nullptr && record->matchesLaunch(exe, dll)) {
            return record;
        }
    }
    return nullptr;
}

void SettingData::getApplicationsToMonitor(DWORD programType, const stubString& exe, const stubString& dll,
                                           applicationToMonitorList& list,
                                           applicationToMonitor& defaultApplication) const
{
    const applicationToMonitorInfo* record = findApplicationToMonitorInfo(exe, dll);
    if (record == nullptr) {
        list.removeAllApplications();
        defaultApplication = applicationToMonitor(programType, exe, dll);
        return;
    }
    record->resolveApplications(exe, dll, list, defaultApplication);
}
