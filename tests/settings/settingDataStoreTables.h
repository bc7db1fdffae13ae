#pragma once
// What SettingData::saveSettings stores for a freshly constructed object, value by value in its
// write order: the name, the registry type and the exact bytes. And the names it reads, in its
// read order. Written from the layer's lists, not from the code's tables.
#include "platform/theme/twlUXThemeColours.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

struct storedValue {
    std::wstring name;
    DWORD type;
    std::string bytes;
};

template <class T> std::string rawBytes(const T& value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    return bytes;
}

inline storedValue dwordValue(const std::wstring& name, DWORD value)
{
    return {name, REG_DWORD, rawBytes(value)};
}
inline storedValue wordValue(const std::wstring& name, WORD value)
{
    return {name, REG_DWORD, rawBytes(value)}; // two bytes under REG_DWORD
}
inline storedValue qwordValue(const std::wstring& name, unsigned __int64 value)
{
    return {name, REG_DWORD, rawBytes(value)}; // eight bytes under REG_DWORD
}
inline storedValue flagValue(const std::wstring& name, bool value)
{
    return {name, REG_BINARY, std::string(1, value ? '\1' : '\0')};
}
inline storedValue textValue(const std::wstring& name, const std::wstring& text)
{
    std::string bytes((text.size() + 1) * sizeof(wchar_t), '\0');
    std::memcpy(&bytes[0], text.c_str(), text.size() * sizeof(wchar_t));
    return {name, REG_SZ, bytes};
}
// A text written with its own length as a buffer (no NUL given): the registry takes the NUL
// that follows a non-empty text in memory into the value; an empty text is 0 bytes.
inline storedValue bufferTextValue(const std::wstring& name, const std::wstring& text)
{
    if (text.empty())
        return {name, REG_SZ, std::string()};
    return textValue(name, text);
}

struct freshObjectFacts {
    std::wstring hostName;
    std::wstring diskDirectory;
    std::wstring systemFolder;
    std::wstring symbolServer;
};

const wchar_t* const kLoadFlagNames[] = {
    L"loadSymbolsForOperatingSystemPDB", L"loadSymbolsForApplicationPDB",   L"loadSymbolsForApplicationTDS",
    L"loadSymbolsForApplicationDWARF",   L"loadSymbolsForApplicationSTABS", L"loadSymbolsForApplicationCOFF",
    L"loadSymbolsForApplicationMAP",
};

inline void addFlagSet(std::vector<storedValue>& out, const std::wstring& prefix)
{
    for (int i = 0; i < 7; ++i)
        out.push_back(flagValue(prefix + kLoadFlagNames[i], i != 0)); // the operating system flag 0
}

inline void addSymbolSettings(std::vector<storedValue>& out, const freshObjectFacts& facts)
{
    out.push_back(textValue(L"pdbSearchPath", L""));
    out.push_back(dwordValue(L"allowModifyPDBSearchPath", 1));
    for (const wchar_t* flag : {L"symEnvVarChosen", L"symEnvVarNTSymbolPath", L"symEnvVarAltSymbolPath",
                                L"symEnvVarAlternateSymbolPath", L"symEnvVarSymCachePath"})
        out.push_back(flagValue(flag, false));
    for (int i = 0; i < 4; ++i) {
        const std::wstring n = std::to_wstring(i);
        out.push_back(flagValue(L"enableSymbolServer" + n, false));
        out.push_back(textValue(L"symbolServerDLL" + n, L""));
        out.push_back(textValue(L"localSymbolStoreDirectory" + n, L""));
        out.push_back(textValue(L"symbolServer" + n, i == 0 ? facts.symbolServer : L""));
        out.push_back(textValue(L"exeDllDirectory" + n, i == 0 ? facts.systemFolder : L""));
    }
    out.push_back(dwordValue(L"symbolServerLookupBehaviour", 3));
    out.push_back(textValue(L"pathToSymChk", L""));
    out.push_back(flagValue(L"collectDbgHelpDebugMessages", true));
    out.push_back(flagValue(L"debugTwlDbgHelpSymbolReader", false));
    out.push_back(flagValue(L"useSymbolServerProxy", false));
    out.push_back(textValue(L"symbolServerProxyName", L""));
    out.push_back(dwordValue(L"symbolServerProxyPort", 80));
    addFlagSet(out, L"symbolLoadPreferences");
}

inline void addApplications(std::vector<storedValue>& out)
{
    const std::wstring p = L"applicationToMonitor_0:";
    out.push_back(dwordValue(L"numApplicationsToMonitor", 1));
    out.push_back(bufferTextValue(p + L"ApplicationToLaunchEXE", L"vstest.console.exe"));
    out.push_back(bufferTextValue(p + L"ApplicationToLaunchDLL", L""));
    out.push_back(dwordValue(p + L"ProgramType", 2));
    out.push_back(textValue(p + L"DefaultApplicationToLaunchEXE", L"testhost.exe"));
    out.push_back(textValue(p + L"DefaultApplicationToLaunchDLL", L""));
    out.push_back(dwordValue(p + L"DefaultApplicationToLaunchProgramType", 2));
    const wchar_t* const children[] = {
        L"TE.ProcessHost.Managed.exe",        L"TE.ProcessHost.Managed.Clr20.exe",
        L"TE.ProcessHost.exe",                L"vstest.executionengine.exe",
        L"vstest.executionengine.clr20.exe",  L"vstest.executionengine.x86.clr20.exe",
        L"vstest.executionengine.x86.exe",    L"dotnet.exe",
        L"testhost.exe",
    };
    out.push_back(dwordValue(p + L"NumApplications", 9));
    for (int k = 0; k < 9; ++k) {
        const std::wstring c = p + L"Applications" + std::to_wstring(k);
        out.push_back(textValue(c + L"EXE", children[k]));
        out.push_back(textValue(c + L"DLL", L""));
        out.push_back(dwordValue(c + L"ProgramType", 2));
    }
}

// Everything saveSettings writes for a fresh object, in write order.
inline std::vector<storedValue> freshObjectSave(const freshObjectFacts& facts)
{
    std::vector<storedValue> out = {
        dwordValue(L"ipcType", 2),
        textValue(L"hostName", facts.hostName),
        flagValue(L"useHostName", true),
        dwordValue(L"ipAddress", 0),
        wordValue(L"portNumber", 45340), // 1C B1
        flagValue(L"enableDelayLoadedHooks", true),
        dwordValue(L"isGlobalSharedMemory", 0),
        dwordValue(L"uiReceiveWorkerQueueThreshold", 1000000),
        dwordValue(L"uiReceiveWorkerQueueThresholdHysterisis", 10000),
        dwordValue(L"countThreshold", 1000),
        dwordValue(L"processSleepThreshold", 100),
        dwordValue(L"workerTimeout", 50),
        dwordValue(L"dataFileSize", 100000),
        dwordValue(L"sendThresholdTimeout", 10),
        dwordValue(L"sendThreshold", 10000),
        dwordValue(L"sendCountTimeout", 10),
        dwordValue(L"sendProcessQueueThreshold", 1000),
        flagValue(L"allowDelayedDataTransfer", false),
        flagValue(L"autoAllowDelayedDataTransfer", true),
        dwordValue(L"uiReceiveThresholdForAutoDataTransferDelay", 500000),
        dwordValue(L"contextLinesBefore", 4),
        dwordValue(L"contextLinesAfter", 4),
        flagValue(L"displayWholeFunction", false),
        dwordValue(L"numLinesBefore", 5),
        dwordValue(L"numLinesAfter", 5),
        dwordValue(L"tabSize", 4),
        dwordValue(L"editingStyle", 0),
        flagValue(L"editInNewMsDevProcess", false),
        flagValue(L"allowDiagnostics", true),
        dwordValue(L"sourceColour", twlUXThemeColours::getTextEditorSourceCodeColour()),
        dwordValue(L"sourceAllocColour", twlUXThemeColours::getTextEditorSourceAllocColour()),
        dwordValue(L"selectedColour", twlUXThemeColours::getTextEditorSelectionColour()),
        dwordValue(L"unselectedColour", twlUXThemeColours::getTextEditorNoSelectionColour()),
        flagValue(L"collectEnabled", true),
        flagValue(L"feedbackWhilstInjecting", true),
        flagValue(L"suppressPipeWarnings", false),
        flagValue(L"terminatePipeWarnings", false),
    };
    addSymbolSettings(out, facts);
    const std::vector<storedValue> middle = {
        qwordValue(L"stubProcessHandle", ~0ULL), // eight FF bytes
        qwordValue(L"stubProcessMainThreadHandle", ~0ULL),
        dwordValue(L"stubProcessMainThreadId", 0),
        flagValue(L"unloadResidentGlobalHookDLLs", false),
        flagValue(L"findFuncMatchCase", false),
        flagValue(L"findFuncWholeFunction", false),
        textValue(L"findFuncName", L""),
        flagValue(L"dontDisplayTabWarning", false),
        flagValue(L"dontDisplayTutorialTabWarning", false),
        textValue(L"iisDiskDirectory", L""),
        textValue(L"diskDirectory", facts.diskDirectory),
        textValue(L"iisWebRoot", L""),
        textValue(L"iisIsapiDLL", L""),
        textValue(L"iisProcess", L"$_TWL_ANY_IIS_$"),
        textValue(L"iisUrl", L""),
        textValue(L"iisWebBrowser", L""),
        flagValue(L"iisDontShowDebugInfoMissingAgain", false),
        flagValue(L"iisDontShowNotLinkedToServiceAPIAgain", false),
        flagValue(L"nativeServicesDontShowNotLinkedToServiceAPIAgain", false),
        flagValue(L"visualStudioSettingsVsLinkerUsedDontShowAgain", false),
        flagValue(L"stopIISWebDevelopmentServerWhenBrowserClosed", false),
        textValue(L"wdsServer", L""),
        textValue(L"wdsWebBrowser", L""),
        textValue(L"wdsPath", L""),
        textValue(L"wdsVirtualPath", L"/"),
        textValue(L"wdsURL", L""),
        wordValue(L"wdsPort", 49158),
        dwordValue(L"defaultCoInit", 2),
        dwordValue(L"dontReportCoInitErrors", 0),
        dwordValue(L"dataCollectionType", 2),
        dwordValue(L"dotNetType", 0),
        flagValue(L"collectDotNetRuntimeData", false),
        dwordValue(L"symbolLoadPreference", 1),
    };
    out.insert(out.end(), middle.begin(), middle.end());
    for (int set = 1; set <= 4; ++set)
        addFlagSet(out, L"symbolLoadPreferenceCustom" + std::to_wstring(set) + L"_");
    out.push_back(dwordValue(L"uxTheme", 1));
    out.push_back(dwordValue(L"doNotInteractWithUser", 0));
    out.push_back(dwordValue(L"dontReportWrongArchitectureDLLs", 0));
    addApplications(out);
    return out;
}

// Values of the layer that saveSettings must not write.
const wchar_t* const kNotSavedBySaveSettings[] = {
    L"nexorID",
    L"stubStartLow",
    L"stubStartHigh",
    L"[uiGlobalHookDLLs]SS0",
    L"[uiGlobalHookDisallow]I0",
    L"[stubGlobalHookDLLs]SS0",
    L"[guiTabDisplay]I0",
    L"[sourceCodePaths]SS0",
    L"debugLogFile",
    L"debugLogFile_WriteNewFile",
    L"debugDataTransfer",
    L"debugStartupOrder",
    L"debugDllMainHook",
    L"debugReportIATFunctionsThatHaveBeenHooked",
    L"fhiDebugLogFileName",
    L"fhiDebugDoDisassembly",
    L"settingsLoadStatus",
};

} // namespace vxtest
