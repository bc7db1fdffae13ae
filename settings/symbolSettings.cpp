#include "settings/symbolSettings.h"

#include "settings/settingFields.h"
#include "storage/valueName.h"

#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// symbolLoadFlags: the seven flags in their order; each name follows the set's prefix.

#define FLAG(name) SETTING_FIELD(symbolLoadFlags, name)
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

BYTE g_defaultOperatingSystemPdb = 0;

// A flag row whose value name is the set's prefix followed by the row's name.
settingField<symbolLoadFlags> prefixed(const settingField<symbolLoadFlags>& row, const valueName& name)
{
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

const wchar_t kDefaultSymbolServer[] = L"https://msdl.microsoft.com/download/symbols";

const wchar_t* const kSymbolPathVariables[] = {
    L"_NT_SYMBOL_PATH",
    L"_NT_ALT_SYMBOL_PATH",
    L"_NT_ALTERNATE_SYMBOL_PATH",
    L"_NT_SYMCACHE_PATH",
};

// The folder of the debug help library that the choice among the installed development
// environments gives (empty when it found none); false while that choice is not available
// here, and then the symbol server DLL path stays empty, as without discovery.
bool chosenDebugHelpFolder(stubString& folder)
{
    folder.Empty();
    return false;
}

// A variable is usable when its value still holds something once white space, line breaks and
// the separators "\", "/", "*" and ";" are taken out.
bool isUsableSymbolPathVariable(const wchar_t* variable)
{
    const DWORD needed = GetEnvironmentVariableW(variable, nullptr, 0);
    if (needed == 0) {
        return false;
    }
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length = GetEnvironmentVariableW(variable, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return false;
    }
    stubString value(buffer.data(), static_cast<int>(length));
    value.removeWhiteSpaceAndNewLines();
    for (wchar_t separator : {L'\\', L'/', L'*', L';'}) {
        value.Remove(separator);
    }
    return !value.IsEmpty();
}

stubString withoutQuotes(const stubString& text)
{
    stubString plain = text;
    if (plain.hasQuotes()) {
        plain.removeQuotes();
    }
    return plain;
}

bool pathExists(const stubString& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// ---------------------------------------------------------------------------------------
// symbolLoadFlags

void symbolLoadFlags::reset()
{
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
        ok = prefixed(row, name).read(*this, reader) && ok;
    }
    return ok ? TRUE : FALSE;
}

BOOL symbolLoadFlags::save(const wchar_t* log, const wchar_t* prefix, readWriteSettings& writer) const
{
    bool ok = true;
    for (const auto& row : kLoadFlags) {
        const valueName name = valueName::joined(prefix, row.name);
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

void symbolServerInfo::validate()
{
    enableSymbolServer = pathExists(symbolServerDLL) && pathExists(localSymbolStoreDirectory) &&
                         pathExists(exeDllDirectory);
}

BOOL symbolServerInfo::isIncomplete() const
{
    return symbolServer.IsEmpty() || localSymbolStoreDirectory.IsEmpty() || symbolServerDLL.IsEmpty() ||
                   exeDllDirectory.IsEmpty()
               ? TRUE
               : FALSE;
}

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
    reset(FALSE);
}

stubString symbolSettings::symbolServerDllPath(BOOL discover, const stubString& debugHelpFolder)
{
    if (!discover) {
        return stubString();
    }
    stubString path = debugHelpFolder;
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
    const BOOL chosen = discover && chosenDebugHelpFolder(debugHelpFolder) ? TRUE : FALSE;
    const stubString serverDll = symbolServerDllPath(chosen, debugHelpFolder);
    for (symbolServerInfo& entry : symbolServers) {
        entry.reset();
        entry.symbolServerDLL = serverDll;
    }
    symbolServers[0].symbolServer = kDefaultSymbolServer;
    wchar_t systemFolder[260] = L"";
    const UINT length = GetSystemDirectoryW(systemFolder, 260);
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
            const valueName itemName = valueName::indexed(valueName::joined(row.name, L"-"), i);
            addItem(set, row.itemType, itemName, row.address(symbolServers[i]));
        }
    }
    describeFields(*this, set, kAfterServers);
    return symbolLoadPreferences.describe(kFlagSetPrefix, set);
}

void symbolSettings::detectSymbolEnvironmentVariables()
{
    bool* const flags[] = {&symEnvVarNTSymbolPath, &symEnvVarAltSymbolPath, &symEnvVarAlternateSymbolPath,
                           &symEnvVarSymCachePath};
    for (int i = 0; i < 4; ++i) {
        *flags[i] = isUsableSymbolPathVariable(kSymbolPathVariables[i]);
    }
    symEnvVarChosen = true;
}

void symbolSettings::setSymbolServer(const stubString& localStore, const stubString& server, BYTE enable)
{
    if (server.IsEmpty()) {
        return;
    }
    symbolServerInfo* chosen = nullptr;
    for (symbolServerInfo& entry : symbolServers) {
        if (entry.symbolServer == server) {
            chosen = &entry;
            break;
        }
    }
    for (int i = 0; chosen == nullptr && i < symbolServerCount; ++i) {
        if (symbolServers[i].isIncomplete()) {
            chosen = &symbolServers[i];
        }
    }
    if (chosen == nullptr) {
        return;
    }
    chosen->localSymbolStoreDirectory = localStore;
    chosen->symbolServer = server;
    chosen->enableSymbolServer = enable != 0;
    chosen->validate();
}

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
            CreateDirectoryW(withoutQuotes(entry.localSymbolStoreDirectory), nullptr);
        }
    }
}

BOOL symbolSettings::localSymbolStoresExist() const
{
    for (const symbolServerInfo& entry : symbolServers) {
        if (!entry.enableSymbolServer || entry.localSymbolStoreDirectory.IsEmpty()) {
            continue;
        }
        const DWORD attributes = GetFileAttributesW(withoutQuotes(entry.localSymbolStoreDirectory));
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// symbolLoadPreferenceInfo

namespace {

const wchar_t* const kCustomPrefixes[symbolLoadPreferenceInfo::customFlagSetCount] = {
    L"symbolLoadPreferenceCustom1_",
    L"symbolLoadPreferenceCustom2_",
    L"symbolLoadPreferenceCustom3_",
    L"symbolLoadPreferenceCustom4_",
};

} // namespace

void symbolLoadPreferenceInfo::reset()
{
    symbolLoadPreference = 1;
    for (symbolLoadFlags& flags : customFlags) {
        flags.reset();
    }
}

BOOL symbolLoadPreferenceInfo::load(readWriteSettings& reader)
{
    bool ok = reader.readDword(L"symbolLoadPreference", symbolLoadPreference);
    for (int i = 0; i < customFlagSetCount; ++i) {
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

void symbolLoadPreferenceInfo::getFlagsForPreference(DWORD preference, symbolLoadFlags& flags) const
{
    if (preference >= 10 && preference <= 13) {
        flags = customFlags[preference - 10];
        flags.loadSymbolsForOperatingSystemPDB = symbolLoadFlags::getDefaultOperatingSystemPdb() != 0;
        return;
    }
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
        customFlags[preference - 10] = flags;
    }
}
