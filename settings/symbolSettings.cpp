#include "settings/symbolSettings.h"

#include "storage/archiveField.h"
#include "storage/settingFields.h"
#include "storage/valueName.h"

#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// symbolLoadFlags: the seven flags in their order; each name follows the set's prefix.

#define FLAG(name) SETTING_FIELD(symbolLoadFlags, name)
// load, save, describe, anyClear and operator== all walk this table, so a flag without a row here
// is neither saved nor compared. The last two read through member.flag, which requires each row to
// be a bool. The archive has its own table, kLoadFlagsArchive, which has to be extended separately
// and with a new version.
const settingField<symbolLoadFlags> kLoadFlags[] = {
    {FLAG(loadSymbolsForOperatingSystemPDB), loadSaveBool},
    {FLAG(loadSymbolsForApplicationPDB), loadSaveBool},
    {FLAG(loadSymbolsForApplicationTDS), loadSaveBool},
    {FLAG(loadSymbolsForApplicationDWARF), loadSaveBool},
    {FLAG(loadSymbolsForApplicationSTABS), loadSaveBool},
    {FLAG(loadSymbolsForApplicationCOFF), loadSaveBool},
    {FLAG(loadSymbolsForApplicationMAP), loadSaveBool},
};
#undef FLAG

// Constant-initialised, so flag sets constructed during program start-up, before the setter has
// run, see 0. The raw byte is kept and returned; users turn it into a bool by testing for
// non-zero.
BYTE g_defaultOperatingSystemPdb = 0;

// A flag row whose value name is the set's prefix followed by the row's name.
settingField<symbolLoadFlags> prefixed(const settingField<symbolLoadFlags>& row, const valueName& name)
{
    // The shared table is const and has no prefix, so the full name goes into a copy. Callers keep
    // the valueName in a named local until the read or write has finished, so the row may refer to
    // it for that long.
    settingField<symbolLoadFlags> copy = row;
    copy.name = name;
    return copy;
}

// ---------------------------------------------------------------------------------------
// symbolSettings: the values before the entries, each entry's five, the values after them.

#define SETTING(name) SETTING_FIELD(symbolSettings, name)
const settingField<symbolSettings> kBeforeServers[] = {
    {SETTING(pdbSearchPath), loadSaveStubString},
    {SETTING(allowModifyPDBSearchPath), loadSaveBool}, // a flag item on the int: its low byte
    {SETTING(symEnvVarChosen), loadSaveBool},
    {SETTING(symEnvVarNTSymbolPath), loadSaveBool},
    {SETTING(symEnvVarAltSymbolPath), loadSaveBool},
    {SETTING(symEnvVarAlternateSymbolPath), loadSaveBool},
    {SETTING(symEnvVarSymCachePath), loadSaveBool},
};
const settingField<symbolSettings> kAfterServers[] = {
    {SETTING(symbolServerLookupBehaviour), loadSaveEnum},
    {SETTING(pathToSymChk), loadSaveStubString},
    {SETTING(collectDbgHelpDebugMessages), loadSaveBool},
    {SETTING(debugTwlDbgHelpSymbolReader), loadSaveBool},
    {SETTING(useSymbolServerProxy), loadSaveBool},
    {SETTING(symbolServerProxyName), loadSaveStubString},
    {SETTING(symbolServerProxyPort), loadSaveDword},
};
#undef SETTING
// Joined directly to the flag name, with no separator: the PDB flag becomes
// "symbolLoadPreferencesloadSymbolsForApplicationPDB".
const wchar_t kFlagSetPrefix[] = L"symbolLoadPreferences";

// Entry i's values: the stem, then i ("symbolServer0"), or "-" and i in an item set.
#define SERVER(name) SETTING_FIELD(symbolServerInfo, name)
const settingField<symbolServerInfo> kServerValues[] = {
    {SERVER(enableSymbolServer), loadSaveBool},
    {SERVER(symbolServerDLL), loadSaveStubString},
    {SERVER(localSymbolStoreDirectory), loadSaveStubString},
    {SERVER(symbolServer), loadSaveStubString},
    {SERVER(exeDllDirectory), loadSaveStubString},
};
#undef SERVER

// ---------------------------------------------------------------------------------------
// Archive forms, one row per element in file order.

#define FLAG(name) SETTING_FIELD(symbolLoadFlags, name)
// The version takes 4 bytes and the seven flags one byte each, so a stored set takes 11 bytes.
// Changing the order of the rows would still load without an error but would put the bytes into
// the wrong flags.
const archiveField<symbolLoadFlags> kLoadFlagsArchive[] = {
    {archiveVersion, 1, 1},
    {FLAG(loadSymbolsForOperatingSystemPDB), 1, unchanged},
    {FLAG(loadSymbolsForApplicationPDB), 1, unchanged},
    {FLAG(loadSymbolsForApplicationTDS), 1, unchanged},
    {FLAG(loadSymbolsForApplicationDWARF), 1, unchanged},
    {FLAG(loadSymbolsForApplicationSTABS), 1, unchanged},
    {FLAG(loadSymbolsForApplicationCOFF), 1, unchanged},
    {FLAG(loadSymbolsForApplicationMAP), 1, unchanged},
};
#undef FLAG

#define SERVER(name) SETTING_FIELD(symbolServerInfo, name)
// The entries have no version of their own, so a change to these rows alters the layout of the
// enclosing symbolSettings archive and has to be tied to that version.
const archiveField<symbolServerInfo> kServerArchive[] = {
    {SERVER(enableSymbolServer), 0, unchanged},
    {SERVER(symbolServerDLL), 0, unchanged},
    {SERVER(localSymbolStoreDirectory), 0, unchanged},
    {SERVER(symbolServer), 0, unchanged},
    {SERVER(exeDllDirectory), 0, unchanged},
};
#undef SERVER

// DWORD count 4, then the entries. Loading reads the first four of the count given; entries
// beyond them are read and dropped, so that the values after them come from their own bytes.
void storeSymbolServers(symbolSettings& settings, CArchive& ar)
{
    ar << static_cast<DWORD>(symbolSettings::symbolServerCount);
    for (symbolServerInfo& entry : settings.symbolServers) {
        storeArchiveElements(entry, ar, kServerArchive);
    }
}

void loadSymbolServers(symbolSettings& settings, CArchive& ar)
{
    // A count below four is accepted: with 2, entries 2 and 3 keep the texts they had before
    // loading, and only the later disabling step touches them.
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        if (i < static_cast<DWORD>(symbolSettings::symbolServerCount)) {
            loadArchiveElements(settings.symbolServers[i], ar, kServerArchive);
        } else {
            // The entry holds strings, so its length in the archive is not fixed and it can only
            // be passed over by reading it. With a count of 6, entries 4 and 5 go through this
            // temporary.
            symbolServerInfo surplus;
            loadArchiveElements(surplus, ar, kServerArchive);
        }
    }
}

void disableSymbolServers(symbolSettings& settings)
{
    for (symbolServerInfo& entry : settings.symbolServers) {
        entry.enableSymbolServer = false;
    }
}

void lookupBehaviourThree(symbolSettings& settings)
{
    settings.symbolServerLookupBehaviour = 3;
}

void storeFlagSet(symbolSettings& settings, CArchive& ar)
{
    settings.symbolLoadPreferences.storeToArchive(ar);
}

void loadFlagSet(symbolSettings& settings, CArchive& ar)
{
    settings.symbolLoadPreferences.loadFromArchive(ar);
}

// Elements added later stand at the end with a higher version: an archive of version 0x10000 stops
// before debugTwlDbgHelpSymbolReader, one of 0x10001 stops after it, and 0x10002 adds the flag
// set. Inserting an element without a new version would make older archives read out of step.
#define SETTING(name) SETTING_FIELD(symbolSettings, name)
// Row order matters for the steps as well as for the data. The search path precedes the version
// number, so it is read before the version is known. Behaviour 3 is set just before the element
// that writes it, and again just after the element that reads it; were the loading step placed
// earlier, the archived number would replace the 3.
const archiveField<symbolSettings> kSymbolSettingsArchive[] = {
    {SETTING(pdbSearchPath), 0, unchanged},
    {archiveVersion, 0x10002, 0x10000},
    {L"symbol servers", archivePart, &storeSymbolServers, &loadSymbolServers, 0x10000},
    {L"every entry disabled", whenLoading, &disableSymbolServers},
    {L"lookup behaviour 3", whenStoring, &lookupBehaviourThree},
    {SETTING(symbolServerLookupBehaviour), 0x10000, unchanged},
    {L"lookup behaviour 3", whenLoading, &lookupBehaviourThree},
    {SETTING(pathToSymChk), 0x10000, unchanged},
    {SETTING(collectDbgHelpDebugMessages), 0x10000, unchanged},
    {SETTING(useSymbolServerProxy), 0x10000, unchanged},
    {SETTING(symbolServerProxyName), 0x10000, unchanged},
    {SETTING(symbolServerProxyPort), 0x10000, unchanged},
    {SETTING(allowModifyPDBSearchPath), 0x10000, unchanged},
    {SETTING(symEnvVarChosen), 0x10000, unchanged},
    {SETTING(symEnvVarNTSymbolPath), 0x10000, unchanged},
    {SETTING(symEnvVarAltSymbolPath), 0x10000, unchanged},
    {SETTING(symEnvVarAlternateSymbolPath), 0x10000, unchanged},
    {SETTING(symEnvVarSymCachePath), 0x10000, unchanged},
    {SETTING(debugTwlDbgHelpSymbolReader), 0x10001, olderNumber(0)},
    {L"symbolLoadPreferences", archivePart, &storeFlagSet, &loadFlagSet, 0x10002},
};
#undef SETTING

// The table row takes a plain function pointer with no room for an index, so the index is a
// template argument. It counts from 0: "custom set 1" uses customFlags[0].
template <int set> void storeCustomFlags(symbolLoadPreferenceInfo& info, CArchive& ar)
{
    info.customFlags[set].storeToArchive(ar);
}

template <int set> void loadCustomFlags(symbolLoadPreferenceInfo& info, CArchive& ar)
{
    info.customFlags[set].loadFromArchive(ar);
}

#define PREFERENCE(name) SETTING_FIELD(symbolLoadPreferenceInfo, name)
// With 4 bytes each for the version and the preference and 11 for each flag set, the stored form
// is 4 + 4 + 4 * 11 = 52 bytes. Each flag set carries its own version inside that.
const archiveField<symbolLoadPreferenceInfo> kLoadPreferenceArchive[] = {
    {archiveVersion, 1, 1},
    {PREFERENCE(symbolLoadPreference), 1, unchanged},
    {L"custom set 1", archivePart, &storeCustomFlags<0>, &loadCustomFlags<0>, 1},
    {L"custom set 2", archivePart, &storeCustomFlags<1>, &loadCustomFlags<1>, 1},
    {L"custom set 3", archivePart, &storeCustomFlags<2>, &loadCustomFlags<2>, 1},
    {L"custom set 4", archivePart, &storeCustomFlags<3>, &loadCustomFlags<3>, 1},
};
#undef PREFERENCE

const wchar_t kDefaultSymbolServer[] = L"https://msdl.microsoft.com/download/symbols";

// detectSymbolEnvironmentVariables pairs these with its flags by index, so the order here and
// there must stay the same.
const wchar_t* const kSymbolPathVariables[] = {
    L"_NT_SYMBOL_PATH",
    L"_NT_ALT_SYMBOL_PATH",
    L"_NT_ALTERNATE_SYMBOL_PATH",
    L"_NT_SYMCACHE_PATH",
};

// The folder of the debug help library that the choice among the installed development
// environments gives (empty when it found none). The symbol settings do not ask that choice:
// every settings object is constructed with them reset with discovery on, the hook diagnostics
// dialog's too, and the dialog must not search the machine. So this is false and the symbol
// server DLL path stays empty, as without discovery.
bool chosenDebugHelpFolder(stubString& folder)
{
    folder.Empty();
    return false;
}

// A variable is usable when its value still holds something once white space, line breaks and
// the separators "\", "/", "*" and ";" are taken out.
// The variable may change between the length query and the read (another thread of the
// process sets it): a read that reports a greater length than the buffer holds is repeated
// with a buffer of that length.
bool isUsableSymbolPathVariable(const wchar_t* variable)
{
    // With no buffer the call returns the size needed including the NUL, or 0 when the variable
    // does not exist. A variable that exists but is empty gives 1 here and is turned down after
    // the read.
    DWORD needed = GetEnvironmentVariableW(variable, nullptr, 0);
    std::vector<wchar_t> buffer;
    DWORD length = 0;
    // The limit stops a variable that keeps growing from holding the caller here; after eight
    // reads that did not fit, it counts as unusable.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (needed == 0) {
            return false;
        }
        // One element more than asked for, so a successful read is strictly shorter than the
        // buffer. For "C:\sym" needed is 7, the buffer holds 8 and the read returns 6. If the
        // value has grown to 19 characters, the read returns 20, which is not below 8, and the
        // loop goes round again.
        buffer.assign(static_cast<size_t>(needed) + 1, L'\0');
        length = GetEnvironmentVariableW(variable, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            break;
        }
        needed = length; // grown: the size it needs now, its NUL included
    }
    // Length 0 covers an empty value and a variable removed between the two calls. The second test
    // covers the case where the attempts ran out and the buffer was never filled.
    if (length == 0 || length >= buffer.size()) {
        return false;
    }
    stubString value(buffer.data(), static_cast<int>(length));
    value.removeWhiteSpaceAndNewLines();
    // Only the local copy is stripped. "*;\" ends up empty and is unusable, while "srv*" leaves
    // "srv" and counts as usable, whether or not it names a real location.
    for (wchar_t separator : {L'\\', L'/', L'*', L';'}) {
        value.Remove(separator);
    }
    return !value.IsEmpty();
}

// Works on a copy, so the stored setting keeps its quotes and only the path passed to the system
// loses them.
stubString withoutQuotes(const stubString& text)
{
    stubString plain = text;
    if (plain.hasQuotes()) {
        plain.removeQuotes();
    }
    return plain;
}

// Accepts a file as well as a folder. An empty path has no attributes, so it counts as not
// existing.
bool pathExists(const stubString& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// ---------------------------------------------------------------------------------------
// symbolLoadFlags

void symbolLoadFlags::reset()
{
    // Takes the default as it is now; a set that was reset earlier does not follow later changes
    // to the default.
    loadSymbolsForOperatingSystemPDB = g_defaultOperatingSystemPdb != 0;
    loadSymbolsForApplicationPDB = true;
    loadSymbolsForApplicationTDS = true;
    loadSymbolsForApplicationDWARF = true;
    loadSymbolsForApplicationSTABS = true;
    loadSymbolsForApplicationCOFF = true;
    loadSymbolsForApplicationMAP = true;
}

BOOL symbolLoadFlags::anyClear() const
{
    for (const auto& row : kLoadFlags) {
        if (!(this->*row.member.flag)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL symbolLoadFlags::load(const wchar_t* prefix, readWriteSettings& reader)
{
    bool ok = true;
    for (const auto& row : kLoadFlags) {
        const valueName name = valueName::joined(prefix, row.name);
        // The read stands on the left of && so that it runs even when an earlier flag failed. With
        // the operands swapped, the first failure would skip the remaining flags.
        ok = prefixed(row, name).read(*this, reader) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL symbolLoadFlags::save(const wchar_t* log, const wchar_t* prefix, readWriteSettings& writer) const
{
    bool ok = true;
    for (const auto& row : kLoadFlags) {
        const valueName name = valueName::joined(prefix, row.name);
        // As in load, the call comes first so that one failed write does not keep the later flags
        // from being written.
        ok = prefixed(row, name).write(*this, log, writer) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL symbolLoadFlags::describe(const wchar_t* prefix, loadSaveDataTypeSet& set)
{
    bool ok = true;
    for (const auto& row : kLoadFlags) {
        const valueName name = valueName::joined(prefix, row.name);
        ok = addItem(set, row.itemType, name, row.address(*this));
    }
    return ok ? TRUE : FALSE;
}

void symbolLoadFlags::storeToArchive(CArchive& ar)
{
    storeArchiveElements(*this, ar, kLoadFlagsArchive);
}

void symbolLoadFlags::loadFromArchive(CArchive& ar)
{
    loadArchiveElements(*this, ar, kLoadFlagsArchive);
}

// Affects flag sets reset or constructed from now on, and getFlagsForPreference at its next call.
// Sets that already exist keep their flag.
void symbolLoadFlags::setDefaultOperatingSystemPdb(BYTE value)
{
    g_defaultOperatingSystemPdb = value;
}

BYTE symbolLoadFlags::getDefaultOperatingSystemPdb()
{
    return g_defaultOperatingSystemPdb;
}

bool operator==(const symbolLoadFlags& a, const symbolLoadFlags& b)
{
    for (const auto& row : kLoadFlags) {
        if (a.*row.member.flag != b.*row.member.flag) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// symbolServerInfo

void symbolServerInfo::reset()
{
    enableSymbolServer = false;
    symbolServerDLL.Empty();
    localSymbolStoreDirectory.Empty();
    symbolServer.Empty();
    exeDllDirectory.Empty();
}

// Replaces the flag in both directions: an entry that was off is switched on when the three paths
// exist. The server address plays no part and is not contacted.
void symbolServerInfo::validate()
{
    enableSymbolServer = pathExists(symbolServerDLL) && pathExists(localSymbolStoreDirectory) &&
                         pathExists(exeDllDirectory);
}

// Looks only at whether the texts are filled in, unlike validate, which asks the disk.
// setSymbolServer uses this to find an entry it may overwrite.
BOOL symbolServerInfo::isIncomplete() const
{
    return symbolServer.IsEmpty() || localSymbolStoreDirectory.IsEmpty() || symbolServerDLL.IsEmpty() ||
                   exeDllDirectory.IsEmpty()
               ? TRUE
               : FALSE;
}

// A test for difference rather than an ordering: when the flags differ, both a.compare(b) and
// b.compare(a) give 1, so it cannot serve as a sort criterion.
int symbolServerInfo::compare(const symbolServerInfo& other) const
{
    if (enableSymbolServer != other.enableSymbolServer) {
        return 1;
    }
    const stubString symbolServerInfo::*const texts[] = {
        &symbolServerInfo::symbolServerDLL,
        &symbolServerInfo::localSymbolStoreDirectory,
        &symbolServerInfo::symbolServer,
        &symbolServerInfo::exeDllDirectory,
    };
    for (auto text : texts) {
        // Letter case is ignored, so "C:\Sym" and "c:\sym" are equal. The first text that differs
        // decides the result, and the rest are not looked at.
        const int order = (this->*text).CompareNoCase(other.*text);
        if (order != 0) {
            return order;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// symbolSettings

symbolSettings::symbolSettings()
{
    // pathToSymChk and the flag set are left to their own constructors, as reset does not touch
    // them.
    reset(FALSE);
}

stubString symbolSettings::symbolServerDllPath(BOOL discover, const stubString& debugHelpFolder)
{
    if (!discover) {
        return stubString();
    }
    stubString path = debugHelpFolder;
    // Folder "C:\Tools" gives "C:\Tools\symsrv.dll". An empty folder gives the bare name
    // "symsrv.dll" instead of a path that starts at the root of the drive.
    if (!path.IsEmpty()) {
        path += L"\\";
    }
    path += L"symsrv.dll";
    return path;
}

const wchar_t* symbolSettings::defaultSymbolServer()
{
    return kDefaultSymbolServer;
}

void symbolSettings::reset(BOOL discover)
{
    pdbSearchPath.Empty();
    allowModifyPDBSearchPath = 1;
    symEnvVarChosen = false;
    symEnvVarNTSymbolPath = false;
    symEnvVarAltSymbolPath = false;
    symEnvVarAlternateSymbolPath = false;
    symEnvVarSymCachePath = false;
    stubString debugHelpFolder;
    // && binds tighter than ?:, so this is TRUE only when discovery was asked for and a folder was
    // found. In the other cases symbolServerDllPath returns an empty string, and so the entries do
    // not get the bare DLL name.
    const BOOL chosen = discover && chosenDebugHelpFolder(debugHelpFolder) ? TRUE : FALSE;
    const stubString serverDll = symbolServerDllPath(chosen, debugHelpFolder);
    for (symbolServerInfo& entry : symbolServers) {
        entry.reset();
        // All four entries share one DLL path, while only entry 0 receives a server address and an
        // executable folder below. No entry gets a local store, so each one is incomplete after a
        // reset.
        entry.symbolServerDLL = serverDll;
    }
    symbolServers[0].symbolServer = kDefaultSymbolServer;
    wchar_t systemFolder[260] = L"";
    const UINT length = GetSystemDirectoryW(systemFolder, 260);
    // On success the length excludes the NUL and is below 260; when the buffer is too small, the
    // call returns the size needed, and the folder is left empty. On failure it returns 0, and the
    // buffer still holds its initial empty text.
    symbolServers[0].exeDllDirectory = length < 260 ? systemFolder : L"";
    symbolServerLookupBehaviour = 3;
    useSymbolServerProxy = false;
    symbolServerProxyName.Empty();
    symbolServerProxyPort = 80;
    collectDbgHelpDebugMessages = true;
    debugTwlDbgHelpSymbolReader = false;
}

BOOL symbolSettings::load(readWriteSettings& reader)
{
    readFields(*this, reader, kBeforeServers);
    for (int i = 0; i < symbolServerCount; ++i) {
        for (const auto& row : kServerValues) {
            // For i = 2 the DLL row reads "symbolServerDLL2". The name goes into a copy of the row
            // because the same table serves all four entries.
            const valueName name = valueName::indexed(row.name, i);
            settingField<symbolServerInfo> entryRow = row;
            entryRow.name = name;
            entryRow.read(symbolServers[i], reader);
        }
    }
    readFields(*this, reader, kAfterServers);
    symbolLoadPreferences.load(kFlagSetPrefix, reader);
    return TRUE;
}

BOOL symbolSettings::save(const wchar_t* log, readWriteSettings& writer) const
{
    bool ok = writeFields(*this, log, writer, kBeforeServers);
    for (int i = 0; i < symbolServerCount; ++i) {
        for (const auto& row : kServerValues) {
            const valueName name = valueName::indexed(row.name, i);
            settingField<symbolServerInfo> entryRow = row;
            entryRow.name = name;
            // Each write is made before ok is tested, so a failure in one entry does not leave the
            // later entries or the values after them unwritten.
            ok = entryRow.write(symbolServers[i], log, writer) && ok;
        }
    }
    ok = writeFields(*this, log, writer, kAfterServers) && ok;
    ok = symbolLoadPreferences.save(log, kFlagSetPrefix, writer) && ok;
    return ok ? TRUE : FALSE;
}

BOOL symbolSettings::describe(loadSaveDataTypeSet& set)
{
    describeFields(*this, set, kBeforeServers);
    for (int i = 0; i < symbolServerCount; ++i) {
        for (const auto& row : kServerValues) {
            // The dash is joined to the stem first and the number follows, giving
            // "symbolServerDLL-2", where load and save use "symbolServerDLL2". The two spellings
            // are not interchangeable.
            const valueName itemName = valueName::indexed(valueName::joined(row.name, L"-"), i);
            addItem(set, row.itemType, itemName, row.address(symbolServers[i]));
        }
    }
    describeFields(*this, set, kAfterServers);
    return symbolLoadPreferences.describe(kFlagSetPrefix, set);
}

void symbolSettings::storeToArchive(CArchive& ar)
{
    storeArchiveElements(*this, ar, kSymbolSettingsArchive);
}

// An entry that was enabled when stored comes back with its texts but switched off; calling
// validate on it turns it on again if its paths exist on this machine.
void symbolSettings::loadFromArchive(CArchive& ar)
{
    loadArchiveElements(*this, ar, kSymbolSettingsArchive);
}

void symbolSettings::detectSymbolEnvironmentVariables()
{
    // Same order as kSymbolPathVariables; the loop matches the two arrays by index.
    bool* const flags[] = {&symEnvVarNTSymbolPath, &symEnvVarAltSymbolPath, &symEnvVarAlternateSymbolPath,
                           &symEnvVarSymCachePath};
    for (int i = 0; i < 4; ++i) {
        *flags[i] = isUsableSymbolPathVariable(kSymbolPathVariables[i]);
    }
    // Set even when none of the four is usable, so it tells that detection has run, not that a
    // variable was found.
    symEnvVarChosen = true;
}

void symbolSettings::setSymbolServer(const stubString& localStore, const stubString& server, BYTE enable)
{
    if (server.IsEmpty()) {
        return;
    }
    // Two passes, because a match in any position must win over an earlier incomplete entry. If
    // entry 2 already has this server and entry 0 is incomplete, entry 2 is updated; a single pass
    // would fill entry 0 and list the server twice.
    symbolServerInfo* chosen = nullptr;
    for (symbolServerInfo& entry : symbolServers) {
        if (entry.symbolServer == server) {
            chosen = &entry;
            break;
        }
    }
    // Stops at the first incomplete entry. After a reset that is entry 0, so a server that differs
    // from the default takes the default's place.
    for (int i = 0; chosen == nullptr && i < symbolServerCount; ++i) {
        if (symbolServers[i].isIncomplete()) {
            chosen = &symbolServers[i];
        }
    }
    // All four entries are complete and none has this server: the request is dropped without
    // telling the caller.
    if (chosen == nullptr) {
        return;
    }
    chosen->localSymbolStoreDirectory = localStore;
    chosen->symbolServer = server;
    chosen->enableSymbolServer = enable != 0;
    chosen->validate();
}

// Entries are compared by position, so the same servers in a different order count as different.
// As with the compare of a single entry, a non-zero result means only that something differs.
int symbolSettings::compareSymbolServers(const symbolSettings& other) const
{
    for (int i = 0; i < symbolServerCount; ++i) {
        const int order = symbolServers[i].compare(other.symbolServers[i]);
        if (order != 0) {
            return order;
        }
    }
    return 0;
}

// Both outputs are left as they were when no entry is enabled, so the caller has to look at the
// result before using them.
BOOL symbolSettings::getFirstEnabledSymbolServer(stubString& server, stubString& localStore) const
{
    for (const symbolServerInfo& entry : symbolServers) {
        if (entry.enableSymbolServer) {
            server = entry.symbolServer;
            localStore = entry.localSymbolStoreDirectory;
            return TRUE;
        }
    }
    return FALSE;
}

void symbolSettings::createLocalSymbolStores() const
{
    for (const symbolServerInfo& entry : symbolServers) {
        if (entry.enableSymbolServer && !entry.localSymbolStoreDirectory.IsEmpty()) {
            // Creates only the last folder of the path, so its parent has to exist. The result is
            // not looked at, and an existing folder simply makes the call fail;
            // localSymbolStoresExist tells whether the stores are there.
            CreateDirectoryW(withoutQuotes(entry.localSymbolStoreDirectory), nullptr);
        }
    }
}

// Disabled entries and entries without a store are passed over, so settings with no enabled entry
// give TRUE.
BOOL symbolSettings::localSymbolStoresExist() const
{
    for (const symbolServerInfo& entry : symbolServers) {
        if (!entry.enableSymbolServer || entry.localSymbolStoreDirectory.IsEmpty()) {
            continue;
        }
        const DWORD attributes = GetFileAttributesW(withoutQuotes(entry.localSymbolStoreDirectory));
        // A file that has the name of the store counts as a missing folder.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// symbolLoadPreferenceInfo

namespace {

// Index i belongs to customFlags[i], while the number in the text is i + 1. The underscore is part
// of the prefix, as flag names are joined without a separator.
const wchar_t* const kCustomPrefixes[symbolLoadPreferenceInfo::customFlagSetCount] = {
    L"symbolLoadPreferenceCustom1_",
    L"symbolLoadPreferenceCustom2_",
    L"symbolLoadPreferenceCustom3_",
    L"symbolLoadPreferenceCustom4_",
};

} // namespace

void symbolLoadPreferenceInfo::reset()
{
    // getFlagsForPreference has no special case for 1, so the default selects all six application
    // flags.
    symbolLoadPreference = 1;
    for (symbolLoadFlags& flags : customFlags) {
        flags.reset();
    }
}

BOOL symbolLoadPreferenceInfo::load(readWriteSettings& reader)
{
    bool ok = reader.readDword(L"symbolLoadPreference", symbolLoadPreference);
    for (int i = 0; i < customFlagSetCount; ++i) {
        // The set is read before ok is tested, so neither a missing preference number nor a failed
        // set stops the later ones from being read.
        ok = customFlags[i].load(kCustomPrefixes[i], reader) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL symbolLoadPreferenceInfo::save(const wchar_t* log, readWriteSettings& writer) const
{
    bool ok = writer.writeDword(log, L"symbolLoadPreference", symbolLoadPreference);
    for (int i = 0; i < customFlagSetCount; ++i) {
        ok = customFlags[i].save(log, kCustomPrefixes[i], writer) && ok;
    }
    return ok ? TRUE : FALSE;
}

void symbolLoadPreferenceInfo::storeToArchive(CArchive& ar)
{
    storeArchiveElements(*this, ar, kLoadPreferenceArchive);
}

void symbolLoadPreferenceInfo::loadFromArchive(CArchive& ar)
{
    loadArchiveElements(*this, ar, kLoadPreferenceArchive);
}

void symbolLoadPreferenceInfo::getFlagsForPreference(DWORD preference, symbolLoadFlags& flags) const
{
    if (preference >= 10 && preference <= 13) {
        // Preference 12 gives index 2, the set saved under "symbolLoadPreferenceCustom3_".
        flags = customFlags[preference - 10];
        // Overrides the flag held in the custom set, so the process-wide default applies to custom
        // preferences too.
        flags.loadSymbolsForOperatingSystemPDB = symbolLoadFlags::getDefaultOperatingSystemPdb() != 0;
        return;
    }
    // True for 0, 1 and anything from 14 up, so an unknown number loads all application kinds
    // rather than none. For 4 it is false: TDS and DWARF are then set by their own tests and PDB
    // stays off. STABS, COFF and MAP have no test of their own, so 2 to 9 always leave them off.
    const bool all = !(preference >= 2 && preference <= 9);
    flags.loadSymbolsForOperatingSystemPDB = symbolLoadFlags::getDefaultOperatingSystemPdb() != 0;
    flags.loadSymbolsForApplicationPDB = all || preference == 2;
    flags.loadSymbolsForApplicationTDS = all || preference == 3 || preference == 4 || preference == 5;
    flags.loadSymbolsForApplicationDWARF = all || preference == 4 || (preference >= 6 && preference <= 9);
    flags.loadSymbolsForApplicationSTABS = all;
    flags.loadSymbolsForApplicationCOFF = all;
    flags.loadSymbolsForApplicationMAP = all;
}

void symbolLoadPreferenceInfo::setCustomFlags(DWORD preference, const symbolLoadFlags& flags)
{
    if (preference >= 10 && preference <= 13) {
        // The operating system flag is stored as given and is saved with the set, but
        // getFlagsForPreference replaces it in the copy it hands out.
        customFlags[preference - 10] = flags;
    }
}
