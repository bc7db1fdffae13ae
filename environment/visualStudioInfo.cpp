#include "environment/visualStudioInfo.h"

#include "environment/discoveryFolders.h"
#include "environment/folderSearch.h"
#include "environment/windowsVersion.h"
#include "platform/peInfo/PE_EXE3.h"
#include "platform/support/byteCursor.h"
#include "platform/support/uniqueHandle.h"

#include <shlobj.h>

#include <memory>
#include <new>
#include <string.h>
#include <wchar.h>

namespace {

const wchar_t kDebugHelpName[] = L"dbgHelp.dll";
const wchar_t kTestWindowFolder[] = L"\\CommonExtensions\\Microsoft\\TestWindow\\VsTest";

struct versionYear {
    const wchar_t* version;
    int year;
};

const versionYear kVersionYears[] = {
    {L"6.0", 1996},  {L"7.0", 2002},  {L"7.1", 2003},  {L"8.0", 2005},  {L"9.0", 2008},  {L"10.0", 2010},
    {L"11.0", 2012}, {L"12.0", 2013}, {L"14.0", 2015}, {L"15.0", 2017}, {L"16.0", 2019}, {L"17.0", 2022},
};

stubString inFolder(const stubString& folder, const wchar_t* name)
{
    stubString path = folder;
    path += L"\\";
    path += name;
    return path;
}

// The whole file, when it can be opened and read completely.
bool readWholeFile(const wchar_t* path, std::unique_ptr<unsigned char[]>& data, size_t& bytes)
{
    uniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF)
        return false;
    bytes = static_cast<size_t>(size.QuadPart);
    data.reset(new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1]);
    if (!data)
        return false;
    DWORD read = 0;
    if (bytes > 0 && (!ReadFile(file.get(), data.get(), static_cast<DWORD>(bytes), &read, nullptr) || read != bytes))
        return false;
    return true;
}

// A dbgHelp.dll is usable when it is a well-formed image built for x64 or x86.
bool isValidDebugHelpImage(const stubString& path)
{
    if (!folderSearch::fileExists(path))
        return false;
    PE_EXE3 image;
    if (!image.openFile(path))
        return false;
    const bool usable = image.IsValid() && (image.isProcessorX64() || image.isProcessorX86());
    image.closeFile();
    return usable;
}

bool isDebugHelpOfKind(const stubString& path, int kind)
{
    return folderSearch::fileExists(path) && getImageKind(path) == kind;
}

// The three places of step one, in their order.
bool folderHoldsDebugHelpOfKind(const stubString& folder, int kind)
{
    return isDebugHelpOfKind(inFolder(folder, kDebugHelpName), kind) ||
           isDebugHelpOfKind(inFolder(folder, L"remote debugger\\x86\\dbgHelp.dll"), kind) ||
           isDebugHelpOfKind(inFolder(folder, L"remote debugger\\x64\\dbgHelp.dll"), kind);
}

// The lower-cased folder without the first " (x86)" after "\program files (x86)"; empty when the
// folder does not lie there.
stubString withoutX86(const stubString& folder)
{
    stubString lower = folder;
    lower.MakeLower();
    const int at = lower.Find(L"\\program files (x86)");
    if (at < 0)
        return stubString();
    const int x86 = lower.Find(L" (x86)", at);
    lower.Delete(x86, 6);
    return lower;
}

// The folder of the first dbgHelp.dll (the name ignoring case) of this kind below `folder`.
bool searchDebugHelpOfKind(const stubString& folder, int kind, stubString& found)
{
    stubString file;
    const BOOL any = folderSearch::findFile(
        folder,
        [kind](const stubString& path, const wchar_t* name) {
            return _wcsicmp(name, L"dbghelp.dll") == 0 && getImageKind(path) == kind;
        },
        file);
    if (!any)
        return false;
    found = folderSearch::folderOf(file);
    return true;
}

// Reads the three symbol settings from a settings file: the whole file as 8-bit text.
void readSettingsFile(const stubString& path, visualStudioInfo& info)
{
    if (!folderSearch::fileExists(path))
        return;
    std::unique_ptr<unsigned char[]> data;
    size_t bytes = 0;
    if (!readWholeFile(path, data, bytes))
        return;
    // Each byte becomes at most one UTF-16 unit of the ANSI code page's conversion (a NUL too).
    stubString text;
    if (bytes > 0) {
        const int length = static_cast<int>(bytes);
        wchar_t* wide = text.GetBuffer(length);
        const int converted =
            MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(data.get()), length, wide, length);
        text.ReleaseBuffer(converted > 0 ? converted : 0);
    }
    info.symbolCacheDir = readSettingsProperty(text, L"SymbolCacheDir");
    info.symbolPath = readSettingsProperty(text, L"SymbolPath");
    info.symbolPathState = readSettingsProperty(text, L"SymbolPathState");
}

} // namespace

visualStudioInfo::visualStudioInfo(const visualStudioInfo& other)
    : CNexorStubObject(), version(other.version), installFolder(other.installFolder),
      debugHelpFolder(other.debugHelpFolder), debugHelpVersion(other.debugHelpVersion),
      descriptionSuffix(other.descriptionSuffix), symbolCacheDir(other.symbolCacheDir), symbolPath(other.symbolPath),
      symbolPathState(other.symbolPathState)
{
}

void visualStudioInfo::deriveDebugHelpFolder(BOOL testWindow)
{
    stubString result;
    const int tools = installFolder.Find(L"\\Tools");
    if (tools >= 0) {
        result = installFolder.Left(tools);
        result += L"\\IDE";
    }
    // The test tools' folder lies below the IDE folder: nothing to append it to without one.
    if (testWindow && !result.IsEmpty())
        result += kTestWindowFolder;
    if (result.IsEmpty()) {
        stubString devenv;
        if (folderSearch::findFile(
                installFolder,
                [](const stubString&, const wchar_t* name) { return _wcsicmp(name, L"devenv.exe") == 0; }, devenv))
            result = folderSearch::folderOf(devenv);
    }
    debugHelpFolder = result;
}

void visualStudioInfo::deriveInstallFolder()
{
    const int common = debugHelpFolder.Find(L"\\Common");
    if (common >= 0)
        installFolder = debugHelpFolder.Left(common);
}

BOOL visualStudioInfo::readDebugHelpVersion()
{
    if (debugHelpFolder.IsEmpty())
        return FALSE;
    const stubString file = inFolder(debugHelpFolder, kDebugHelpName);
    if (!folderSearch::fileExists(file))
        return FALSE;
    CString text;
    if (!windowsVersion::readProductVersionText(file, text))
        return FALSE;
    debugHelpVersion = text.GetString();
    return TRUE;
}

BOOL visualStudioInfo::isUsableDebugHelp() const
{
    if (debugHelpFolder.IsEmpty())
        return FALSE;
    stubString folder = debugHelpFolder;
    if (!folderSearch::fileExists(inFolder(folder, kDebugHelpName))) {
        const stubString x64 = inFolder(folder, L"x64");
        if (folder.Find(L"\\VsTest\\x64") < 0 && folderSearch::fileExists(inFolder(x64, kDebugHelpName))) {
            folder = x64;
        } else {
            folder = inFolder(folder, L"Remote Debugger\\x64");
            const int ide = folder.Find(L"\\IDE");
            if (!folderSearch::fileExists(inFolder(folder, kDebugHelpName)) && ide >= 0) {
                folder = folder.Left(ide);
                folder += L"\\Packages\\Debugger\\x64";
            }
        }
    }
    return isValidDebugHelpImage(inFolder(folder, kDebugHelpName)) ? TRUE : FALSE;
}

BOOL visualStudioInfo::hasDebugHelpOfKind(int kind)
{
    const stubString folder = debugHelpFolder;
    if (folderHoldsDebugHelpOfKind(folder, kind))
        return TRUE;
    const stubString outsideX86 = withoutX86(folder);
    if (!outsideX86.IsEmpty() && folderHoldsDebugHelpOfKind(outsideX86, kind))
        return TRUE;
    stubString found;
    if (searchDebugHelpOfKind(folder, kind, found) ||
        (!outsideX86.IsEmpty() && searchDebugHelpOfKind(outsideX86, kind, found))) {
        debugHelpFolder = found;
        return TRUE;
    }
    return FALSE;
}

void visualStudioInfo::readSymbolSettings()
{
    symbolCacheDir.Empty();
    symbolPath.Empty();
    symbolPathState.Empty();
    stubString profile;
    if (!discoveryFolders::getSpecialFolder(CSIDL_PROFILE, profile) || profile.IsEmpty())
        return;
    const int year = getVersionYear(version);
    if (year >= 2005 && year <= 2017) {
        stubString file;
        file.Format(L"%s\\Documents\\Visual Studio %d\\Settings\\CurrentSettings.vssettings", profile.c_str(), year);
        readSettingsFile(file, *this);
        return;
    }
    // Later versions keep a settings folder per instance ("16.0_1a2b3c4d"); experimental
    // instances ("16.0_1a2b3c4dExp") are not the installation's own.
    double number = 0.0;
    if (swscanf(version, L"%lf", &number) != 1)
        number = 0.0;
    stubString local;
    local.Format(L"%s\\AppData\\Local\\Microsoft\\VisualStudio", profile.c_str());
    stubString pattern;
    pattern.Format(L"%s\\%1.1lf_*", local.c_str(), number);
    WIN32_FIND_DATAW entry;
    const uniqueFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find)
        return;
    do {
        stubString name(entry.cFileName);
        if (entry.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || name.FindNoCase(L"Exp") >= 0)
            continue;
        stubString file;
        file.Format(L"%s\\%s\\Settings\\CurrentSettings.vssettings", local.c_str(), entry.cFileName);
        readSettingsFile(file, *this);
    } while (FindNextFileW(find.get(), &entry));
}

stubString visualStudioInfo::getDisplayName() const
{
    stubString name = L"Visual Studio ";
    name += version;
    const int year = getVersionYear(version);
    if (year != 0) {
        stubString yearText;
        yearText.Format(L" (%d)", year);
        name += yearText;
    }
    name += descriptionSuffix;
    return name;
}

int getVersionYear(const wchar_t* version)
{
    if (version == nullptr)
        return 0;
    for (const versionYear& row : kVersionYears) {
        if (wcscmp(row.version, version) == 0)
            return row.year;
    }
    return 0;
}

int getImageKindOfBytes(const unsigned char* data, size_t bytes)
{
    // The DOS header's relocation table offset (byte 24) and new header offset (byte 60).
    if (data == nullptr || bytes < 64)
        return 0;
    byteCursor image(data, bytes);
    const WORD relocationTable = image.wordAt(24);
    const DWORD newHeader = image.dwordAt(60);
    if (relocationTable < 64 && (relocationTable != 0 || newHeader != 64))
        return 16;
    // The optional header's magic, 24 bytes after the new header.
    const WORD magic = image.wordAt(static_cast<size_t>(newHeader) + 24);
    if (!image.ok())
        return 0;
    switch (magic) {
    case 0x10B:
        return 32;
    case 0x20B:
        return 64;
    default:
        return 0;
    }
}

int getImageKind(const wchar_t* path)
{
    if (path == nullptr)
        return 0;
    std::unique_ptr<unsigned char[]> data;
    size_t bytes = 0;
    if (!readWholeFile(path, data, bytes))
        return 0;
    return getImageKindOfBytes(data.get(), bytes);
}

stubString readSettingsProperty(const stubString& text, const wchar_t* name)
{
    stubString open = L"<PropertyValue name=\"";
    open += name;
    open += L"\">";
    const int start = text.Find(open);
    if (start < 0)
        return stubString();
    const int valueAt = start + open.GetLength();
    const int end = text.Find(L"</PropertyValue>", valueAt);
    if (end < 0)
        return stubString();
    return text.Mid(valueAt, end - valueAt);
}

CStubVector<visualStudioInfo*>& visualStudioInstallations()
{
    static CStubVector<visualStudioInfo*> installations;
    return installations;
}

void emptyVisualStudioInstallations()
{
    CStubVector<visualStudioInfo*>& installations = visualStudioInstallations();
    for (unsigned int i = 0; i < installations.GetCount(); ++i)
        delete installations.GetAt(i);
    installations.RemoveAll();
}
