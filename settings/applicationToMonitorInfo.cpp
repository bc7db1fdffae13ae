#include "settings/applicationToMonitorInfo.h"

#include "storage/CPersistStubStringArray.h"
#include "storage/archiveField.h"
#include "storage/readWriteSettings.h"
#include "storage/valueName.h"

namespace {

wchar_t foldAscii(wchar_t ch)
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

// Equal with the ASCII letters A-Z folded, nothing else.
bool equalFoldingAscii(const stubString& a, const stubString& b)
{
    if (a.GetLength() != b.GetLength()) {
        return false;
    }
    for (int i = 0; i < a.GetLength(); ++i) {
        if (foldAscii(a.GetAt(i)) != foldAscii(b.GetAt(i))) {
            return false;
        }
    }
    return true;
}

bool equalNoCase(const stubString& a, const stubString& b)
{
    return a.CompareNoCase(b) == 0;
}

} // namespace

applicationToMonitorInfo::applicationToMonitorInfo(const applicationToMonitorInfo& other)
    : CNexorStubObject(), programType(other.programType), exe(other.exe), dll(other.dll),
      defaultApplication(other.defaultApplication)
{
    applications.copyApplications(other.applications);
}

applicationToMonitorInfo& applicationToMonitorInfo::operator=(const applicationToMonitorInfo& other)
{
    if (&other != this) {
        programType = other.programType;
        exe = other.exe;
        dll = other.dll;
        defaultApplication = other.defaultApplication;
        applications.copyApplications(other.applications);
    }
    return *this;
}

void applicationToMonitorInfo::clear()
{
    exe.Empty();
    dll.Empty();
    defaultApplication.reset();
    applications.removeAllApplications();
}

void applicationToMonitorInfo::setExe(const wchar_t* text)
{
    exe = text;
}

void applicationToMonitorInfo::setDll(const wchar_t* text)
{
    dll = text;
}

void applicationToMonitorInfo::setDefaultApplication(const wchar_t* exeText, const wchar_t* dllText)
{
    defaultApplication = applicationToMonitor(programTypeNativeAndDotNet, exeText, dllText);
}

BOOL applicationToMonitorInfo::addApplicationByName(DWORD type, const wchar_t* exeText, const wchar_t* dllText)
{
    (void)type; // the child takes this record's program type
    return addApplication(applicationToMonitor(programType, exeText, dllText));
}

BOOL applicationToMonitorInfo::isIncomplete() const
{
    switch (programType) {
    case programTypeNativeAndDotNet:
        return exe.IsEmpty() ? TRUE : FALSE;
    case programTypeDotNetCoreFrameworkDependent:
    case programTypeDotNetCoreSelfContained:
        return exe.IsEmpty() || dll.IsEmpty() ? TRUE : FALSE;
    default:
        return TRUE;
    }
}

BOOL applicationToMonitorInfo::matchesFileNames(const wchar_t* exeText, const wchar_t* dllText) const
{
    if (!equalFoldingAscii(fileNamePart(exe), fileNamePart(stubString(exeText)))) {
        return FALSE;
    }
    const stubString ownDll = fileNamePart(dll);
    const stubString launchedDll = fileNamePart(stubString(dllText));
    if (ownDll.IsEmpty() && launchedDll.IsEmpty()) {
        return TRUE;
    }
    return equalFoldingAscii(ownDll, launchedDll) ? TRUE : FALSE;
}

BOOL applicationToMonitorInfo::matchesExactly(const wchar_t* exeText, const wchar_t* dllText) const
{
    (void)dllText; // the EXE alone decides
    return equalNoCase(exe, stubString(exeText)) ? TRUE : FALSE;
}

// A record holding a bare file name matches a launch of a file of that name in any folder: the
// launched program's file name is compared, not any part of its path, so "host.exe" does not
// match "C:\x\testhost.exe".
BOOL applicationToMonitorInfo::matchesLaunch(const wchar_t* exeText, const wchar_t* dllText) const
{
    if (matchesExactly(exeText, dllText)) {
        return TRUE;
    }
    if (hasPathSeparator(exe)) {
        return FALSE;
    }
    return equalNoCase(fileNamePart(stubString(exeText)), exe) ? TRUE : FALSE;
}

void applicationToMonitorInfo::resolveApplications(const wchar_t* exeText, const wchar_t* dllText,
                                                   applicationToMonitorList& list,
                                                   applicationToMonitor& defaultApp) const
{
    const stubString launched = dllText != nullptr && *dllText != L'\0' ? stubString(dllText) : stubString(exeText);
    const stubString folder = folderPart(launched);
    list.removeAllApplications();
    defaultApp.reset();

    for (unsigned int i = 0; i < applications.GetCount(); ++i) {
        const applicationToMonitor* child = applications.GetAt(i);
        if (child == nullptr || child->isExeEmpty()) {
            continue;
        }
        // What stands for the default application when this child is it: the record's own
        // default application for a child with a path, else whichever of the child and the
        // candidate beside the launched program was listed.
        const applicationToMonitor* used = child;
        applicationToMonitor candidate;
        if (child->exeHasPath()) {
            list.addApplication(*child);
            used = &defaultApplication;
        } else {
            // A bare file name stands for the file of that name beside the launched program,
            // when it is there. Without a folder there is nothing to look beside.
            bool found = false;
            if (!folder.IsEmpty()) {
                candidate = applicationToMonitor(programTypeNativeAndDotNet, folder + L"\\" + child->getExeFileName(),
                                                 child->getDllFileName());
                found = list.addApplication(candidate) != FALSE;
            }
            if (found) {
                used = &candidate;
            } else {
                list.addApplication(*child);
            }
        }
        if (*child == defaultApplication) {
            defaultApp = *used;
        }
    }
    if (defaultApp.isExeEmpty()) {
        defaultApp = defaultApplication;
    }
}

BOOL applicationToMonitorInfo::isDefaultApplication(unsigned int index) const
{
    const applicationToMonitor* child = applications.GetAt(index);
    if (child == nullptr) {
        return FALSE;
    }
    return equalNoCase(defaultApplication.getExeFileName(), child->getExeFileName()) ? TRUE : FALSE;
}

stubString applicationToMonitorInfo::getDisplayText() const
{
    stubString text = fileNamePart(exe);
    const stubString dllName = fileNamePart(dll);
    if (!dllName.IsEmpty()) {
        text += L":";
        text += dllName;
    }
    const stubString defaultName = defaultApplication.getExeFileName();
    for (unsigned int i = 0; i < applications.GetCount(); ++i) {
        const applicationToMonitor* child = applications.GetAt(i);
        if (child == nullptr) {
            continue;
        }
        text += L" ";
        const bool isDefault = !defaultApplication.isExeEmpty() && equalNoCase(child->getExeFileName(), defaultName);
        if (isDefault) {
            text += L"[";
        }
        text += child->getExe();
        if (isDefault) {
            text += L"]";
        }
    }
    return text;
}

void applicationToMonitorInfo::dumpToDebugger() const
{
    OutputDebugStringW(L"\r\n");
    OutputDebugStringW(L"EXE:");
    OutputDebugStringW(exe);
    OutputDebugStringW(L"\r\n");
    OutputDebugStringW(L"DLL:");
    OutputDebugStringW(dll);
    OutputDebugStringW(L"\r\n");
    OutputDebugStringW(defaultApplication.getExe());
    OutputDebugStringW(L"\r\n");
    applications.dumpToDebugger();
    OutputDebugStringW(L"\r\n");
}

// The paths are read whole, whatever their length; the older value name is read only when the
// newer one is missing.
void applicationToMonitorInfo::loadFromSettings(readWriteSettings* reader, const wchar_t* prefix)
{
    clear();
    if (reader == nullptr) {
        return;
    }
    if (!reader->readStubString(valueName::joined(prefix, L"ApplicationToLaunchEXE"), exe)) {
        reader->readStubString(valueName::joined(prefix, L"ApplicationToLaunch"), exe);
    }
    reader->readStubString(valueName::joined(prefix, L"ApplicationToLaunchDLL"), dll);
    reader->readDword(valueName::joined(prefix, L"ProgramType"), programType);
    defaultApplication.loadFromSettings(reader, valueName::joined(prefix, L"DefaultApplicationToLaunch"));
    applications.loadFromSettings(reader, prefix);
}

void applicationToMonitorInfo::saveToSettings(const wchar_t* log, readWriteSettings* writer,
                                              const wchar_t* prefix) const
{
    if (writer == nullptr) {
        return;
    }
    // The paths are stored as buffers of their own length, without their NUL. The registry
    // takes the NUL that follows such a text into the value (an empty path stays 0 bytes); the
    // registry copy for the update service records the text as followed by its NUL, so the copy
    // is stored the same way. The settings file adds its own NUL after the buffer.
    writer->writeWCharBuffer(log, valueName::joined(prefix, L"ApplicationToLaunchEXE"), exe,
                             static_cast<DWORD>(exe.GetLength()));
    writer->writeWCharBuffer(log, valueName::joined(prefix, L"ApplicationToLaunchDLL"), dll,
                             static_cast<DWORD>(dll.GetLength()));
    writer->writeDword(log, valueName::joined(prefix, L"ProgramType"), programType);
    defaultApplication.saveToSettings(log, writer, valueName::joined(prefix, L"DefaultApplicationToLaunch"));
    applications.saveToSettings(log, writer, prefix);
}

// ---- archive form ----------------------------------------------------------------------

void applicationToMonitorInfo::storeToArchive(CArchive& ar) const
{
    ar << static_cast<DWORD>(4);
    storeArchiveString(ar, exe);
    ar << programType;
    storeArchiveString(ar, dll);
    defaultApplication.storeToArchive(ar);
    applications.storeToArchive(ar);
}

void applicationToMonitorInfo::loadFromArchive(CArchive& ar)
{
    const DWORD version = loadArchiveVersion(ar, 0, 4);
    exe = loadArchiveString(ar);
    if (version <= 1) {
        // A string and a string list that later versions no longer hold.
        loadArchiveString(ar);
        CPersistStubStringArray dropped;
        dropped.loadFromArchive(ar);
    }
    programType = programTypeNativeAndDotNet;
    dll.Empty();
    if (version >= 4) {
        ar >> programType;
        dll = loadArchiveString(ar);
    }
    defaultApplication.reset();
    if (version >= 2) {
        defaultApplication.loadFromArchive(ar);
    }
    applications.removeAllApplications();
    if (version >= 3) {
        applications.loadFromArchive(ar);
    } else if (version == 2) {
        DWORD count = 0;
        ar >> count;
        for (DWORD i = 0; i < count; ++i) {
            applicationToMonitor record;
            record.loadFromArchive(ar);
            applications.addApplication(record);
        }
    }
}
