#include "environment/visualStudioDiscovery.h"

#include "environment/discoveryFolders.h"
#include "environment/folderSearch.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/uniqueHandle.h"

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <new>
#include <wchar.h>

namespace {

// Key names and values are read into buffers of this many characters (a NUL always follows).
const DWORD kNameChars = 260;

const wchar_t kApplicationNames[][32] = {
    L"Microsoft Visual Studio 2017",
    L"Microsoft Visual Studio 2019",
    L"Microsoft Visual Studio 2022",
};

struct yearVersion {
    const wchar_t* year;
    const wchar_t* version;
};
const yearVersion kCapabilityYears[] = {
    {L"2017", L"15.0"},
    {L"2019", L"16.0"},
    {L"2022", L"17.0"},
};

uniqueKey openKey(HKEY parent, const wchar_t* name)
{
    HKEY key = nullptr;
    if (parent == nullptr || RegOpenKeyExW(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return uniqueKey();
    return uniqueKey(key);
}

// A string value, read into a buffer of kNameChars characters and always ended there.
bool readString(HKEY key, const wchar_t* name, stubString& value)
{
    wchar_t buffer[kNameChars + 1] = {};
    DWORD type = REG_NONE;
    DWORD bytes = kNameChars * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buffer[bytes / sizeof(wchar_t) < kNameChars ? bytes / sizeof(wchar_t) : kNameChars] = L'\0';
    value = buffer;
    return true;
}

// The names of the sub-keys, in the registry's order: an index whose name does not fit the
// buffer is skipped; the walk ends at the last key or at any other error.
std::vector<stubString> subKeyNames(HKEY key)
{
    std::vector<stubString> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameChars + 1] = {};
        DWORD chars = kNameChars + 1;
        const LONG status = RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        name[kNameChars] = L'\0';
        names.push_back(stubString(name));
    }
    return names;
}

// The list takes the entry when it is kept; otherwise (or when the list cannot grow) it goes.
void keepOrDestroy(std::unique_ptr<visualStudioInfo>& info, bool keep, CStubVector<visualStudioInfo*>& list)
{
    if (keep && list.Add(info.get()) == vectorSuccess)
        info.release();
    info.reset();
}

std::unique_ptr<visualStudioInfo> newEntry()
{
    std::unique_ptr<visualStudioInfo> info(new (std::nothrow) visualStudioInfo);
    if (!info)
        throw std::bad_alloc();
    return info;
}

bool isKeptFromRegistry(visualStudioInfo& info)
{
    return info.hasDebugHelpOfKind(32) && info.isUsableDebugHelp();
}

// Version keys below Microsoft\VisualStudio that name their debug help folder.
void addVersionKeys(HKEY microsoft, CStubVector<visualStudioInfo*>& list)
{
    const uniqueKey visualStudio = openKey(microsoft, L"VisualStudio");
    if (!visualStudio)
        return;
    for (const stubString& name : subKeyNames(visualStudio.get())) {
        const uniqueKey versionKey = openKey(visualStudio.get(), name);
        const uniqueKey setup = openKey(versionKey.get(), L"Setup");
        stubString folder;
        if (!setup || !readString(setup.get(), L"DbgHelp_path", folder))
            continue;
        std::unique_ptr<visualStudioInfo> info = newEntry();
        info->version = name;
        info->debugHelpFolder = folder;
        info->deriveInstallFolder();
        info->readDebugHelpVersion();
        keepOrDestroy(info, isKeptFromRegistry(*info), list);
    }
}

bool isKnownApplicationName(const stubString& name)
{
    for (const wchar_t* known : kApplicationNames) {
        if (name.Compare(known) == 0)
            return true;
    }
    return false;
}

// The version of "...\Microsoft Visual Studio\<year>\..." in the path; null for another year
// or without one.
const wchar_t* versionOfYearFolder(const stubString& path)
{
    const wchar_t marker[] = L"\\Microsoft Visual Studio\\";
    const int at = path.Find(marker);
    if (at < 0)
        return nullptr;
    const int yearAt = at + static_cast<int>(wcslen(marker));
    const int end = path.Find(L'\\', yearAt);
    if (end < 0)
        return nullptr;
    const stubString year = path.Mid(yearAt, end - yearAt);
    for (const yearVersion& row : kCapabilityYears) {
        if (year.Compare(row.year) == 0)
            return row.version;
    }
    return nullptr;
}

// The folders of an installation from the path of its devenv.exe ("...\Common7\IDE\devenv.exe").
void deriveFromApplicationPath(const stubString& path, visualStudioInfo& info)
{
    const wchar_t common[] = L"\\common7\\";
    const int at = path.FindNoCase(common);
    if (at < 0)
        return;
    const stubString commonFolder = path.Left(at + static_cast<int>(wcslen(common)));
    info.installFolder = commonFolder;
    info.debugHelpFolder = commonFolder + L"IDE";
    const stubString tools = commonFolder + L"Tools";
    if (folderSearch::folderExists(tools))
        info.installFolder = tools;
}

// The installations of 2017 and later, registered as applications ("VisualStudio_<instance>").
void addApplicationKeys(HKEY microsoft, CStubVector<visualStudioInfo*>& list)
{
    std::vector<stubString> names;
    for (const stubString& name : subKeyNames(microsoft)) {
        if (name.Left(13).Compare(L"VisualStudio_") == 0)
            names.push_back(name);
    }
    for (const stubString& name : names) {
        const uniqueKey application = openKey(microsoft, name);
        const uniqueKey capabilities = openKey(application.get(), L"Capabilities");
        stubString applicationName;
        if (!capabilities || !readString(capabilities.get(), L"ApplicationName", applicationName) ||
            !isKnownApplicationName(applicationName))
            continue;
        stubString path;
        readString(capabilities.get(), L"ApplicationDescription", path);
        path.Remove(L'@');
        const int comma = path.Find(L',');
        if (comma >= 0)
            path = path.Left(comma);

        std::unique_ptr<visualStudioInfo> info = newEntry();
        info->version = name;
        double number = 0.0;
        if (swscanf(name, L"%lf", &number) != 1 || number < 1.0) {
            info->version.Empty();
            if (const wchar_t* version = versionOfYearFolder(path)) {
                info->version = version;
                deriveFromApplicationPath(path, *info);
            }
        }
        info->deriveDebugHelpFolder(FALSE);
        if (!info->readDebugHelpVersion()) {
            info->deriveDebugHelpFolder(TRUE);
            info->readDebugHelpVersion();
        }
        keepOrDestroy(info, isKeptFromRegistry(*info), list);
    }
}

double versionNumber(const visualStudioInfo* info)
{
    double number = 0.0;
    if (info == nullptr || swscanf(info->version, L"%lf", &number) != 1)
        return 0.0;
    return number;
}

std::vector<programFilesFolder> buildProgramFilesFolders()
{
    const wchar_t base[] = L"Microsoft Visual Studio";
    std::vector<programFilesFolder> rows;
    rows.push_back({base, L"6.0", L""});
    for (const wchar_t* name : {L" 7", L" 7.0", L" .Net 2002"})
        rows.push_back({stubString(base) + name, L"7.0", L""});
    for (const wchar_t* name : {L" 7.1", L" .Net 2003"})
        rows.push_back({stubString(base) + name, L"7.1", L""});
    struct numbered {
        const wchar_t* major;
        const wchar_t* version;
        const wchar_t* year;
    };
    const numbered older[] = {
        {L"8", L"8.0", L"2005"},   {L"9", L"9.0", L"2008"},   {L"10", L"10.0", L"2010"},
        {L"11", L"11.0", L"2012"}, {L"12", L"12.0", L"2013"}, {L"14", L"14.0", L"2015"},
    };
    for (const numbered& row : older) {
        for (const wchar_t* name : {row.major, row.version, row.year})
            rows.push_back({stubString(base) + L" " + name, row.version, L""});
    }
    const numbered newer[] = {
        {L"15", L"15.0", L"2017"},
        {L"16", L"16.0", L"2019"},
        {L"17", L"17.0", L"2022"},
    };
    for (const numbered& row : newer) {
        for (const wchar_t* edition : {L"Community", L"Professional", L"Enterprise", L"Ultimate"}) {
            const stubString subFolder = stubString(row.year) + L"\\" + edition;
            for (const wchar_t* name : {row.major, row.version, row.year})
                rows.push_back({stubString(base) + L" " + name, row.version, subFolder});
            rows.push_back({base, row.version, subFolder});
        }
    }
    return rows;
}

void searchProgramFilesFolder(const stubString& programFiles, CStubVector<visualStudioInfo*>& list)
{
    for (const programFilesFolder& row : programFilesFolders()) {
        stubString folder = programFiles + L"\\" + row.folderName;
        if (!folderSearch::folderExists(folder))
            continue;
        if (!row.subFolder.IsEmpty()) {
            const stubString edition = folder + L"\\" + row.subFolder;
            if (folderSearch::folderExists(edition))
                folder = edition;
        }
        if (row.version.Compare(L"6.0") != 0) {
            const stubString tools = folder + L"\\Common7\\Tools";
            if (!folderSearch::folderExists(tools))
                continue;
            folder = tools;
        }
        addInstallationFromFolder(row.version, folder, list);
    }
}

void findInRegistry(CStubVector<visualStudioInfo*>& list)
{
    const uniqueKey software = openKey(HKEY_LOCAL_MACHINE, L"Software");
    if (!software)
        return;
    const uniqueKey wow = openKey(software.get(), L"Wow6432Node");
    const uniqueKey microsoft = openKey(wow ? wow.get() : software.get(), L"Microsoft");
    if (microsoft) {
        addVersionKeys(microsoft.get(), list);
        addApplicationKeys(microsoft.get(), list);
    }
}

void addFromFolder(const wchar_t* version, const wchar_t* folder, CStubVector<visualStudioInfo*>& list)
{
    std::unique_ptr<visualStudioInfo> info = newEntry();
    info->version = version;
    info->installFolder = folder;
    info->deriveDebugHelpFolder(FALSE);
    info->deriveInstallFolder();
    if (!info->readDebugHelpVersion()) {
        info->deriveDebugHelpFolder(TRUE);
        info->deriveInstallFolder();
    }
    keepOrDestroy(info, info->isUsableDebugHelp() != FALSE, list);
}

} // namespace

const std::vector<programFilesFolder>& programFilesFolders()
{
    static const std::vector<programFilesFolder> rows = buildProgramFilesFolders();
    return rows;
}

// Out of memory ends a search with what it has found so far.
void findInstallationsInRegistry(CStubVector<visualStudioInfo*>& list)
{
    outOfMemoryFails(false, [&] {
        findInRegistry(list);
        return true;
    });
    sortInstallationsByVersion(list);
}

void findInstallationsInProgramFiles(CStubVector<visualStudioInfo*>& list)
{
    outOfMemoryFails(false, [&] {
        for (const int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
            stubString programFiles;
            if (discoveryFolders::getSpecialFolder(csidl, programFiles) && !programFiles.IsEmpty())
                searchProgramFilesFolder(programFiles, list);
        }
        return true;
    });
}

void addInstallationFromFolder(const wchar_t* version, const wchar_t* folder, CStubVector<visualStudioInfo*>& list)
{
    outOfMemoryFails(false, [&] {
        addFromFolder(version, folder, list);
        return true;
    });
}

void sortInstallationsByVersion(CStubVector<visualStudioInfo*>& list)
{
    // An insertion sort in place: stable, and nothing to allocate.
    for (unsigned int i = 1; i < list.GetCount(); ++i) {
        visualStudioInfo* entry = list.GetAt(i);
        const double number = versionNumber(entry);
        unsigned int at = i;
        while (at > 0 && versionNumber(list.GetAt(at - 1)) > number) {
            list.ElementAt(at) = list.GetAt(at - 1);
            --at;
        }
        list.ElementAt(at) = entry;
    }
}
