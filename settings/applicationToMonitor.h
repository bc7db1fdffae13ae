#pragma once
// applicationToMonitor: one application the profiler follows, given by its program type, its
// EXE (a path or a bare file name) and its DLL (may be empty); and the owning list of them.
//
// Value names under a prefix P (the prefix comes from the record that holds the list):
//   record   P"EXE" (when missing on reading, P itself), P"DLL", P"ProgramType"
//   list     P"NumApplications", then entry k under the prefix P"Applications"k
//
// Folder and file name parts are split at the later of "\" and "/".
#include "containers/CVector.h"
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubString.h"

#include <windows.h>

class CArchive;
class readWriteSettings;

// The program types, indexes into a table of seven entries whose last one is null.
enum applicationProgramType : DWORD {
    programTypeNative = 0,
    programTypeDotNet = 1,
    programTypeNativeAndDotNet = 2,
    programTypeDotNetCore = 3,
    programTypeDotNetCoreFrameworkDependent = 4,
    programTypeDotNetCoreSelfContained = 5,
};

// The part of `path` after its last "\" or "/", whichever comes later; the whole text when it
// has neither.
stubString fileNamePart(const stubString& path);
// The part of `path` before that separator; empty when it has none.
stubString folderPart(const stubString& path);
// Whether the text holds a "\" or a "/".
bool hasPathSeparator(const stubString& text);

class applicationToMonitor : public CNexorStubObject {
public:
    // Program type 2 with an empty EXE and DLL.
    applicationToMonitor() = default;
    applicationToMonitor(DWORD programType, const wchar_t* exe, const wchar_t* dll);
    applicationToMonitor(const applicationToMonitor& other) = default;
    applicationToMonitor& operator=(const applicationToMonitor& other) = default;
    ~applicationToMonitor() override = default;

    void assign(const applicationToMonitor& other) { *this = other; }
    // Program type 2, EXE and DLL emptied.
    void reset();

    // A null text empties the string.
    void setExe(const wchar_t* text);
    void setDll(const wchar_t* text);
    const stubString& getExe() const { return exe; }
    const stubString& getDll() const { return dll; }
    DWORD getProgramType() const { return programType; }
    void setProgramType(DWORD type) { programType = type; }

    BOOL isExeEmpty() const { return exe.IsEmpty() ? TRUE : FALSE; }
    // The EXE holds a "\" or a "/".
    BOOL exeHasPath() const;
    // exeHasPath and the file is there; FALSE for a bare file name.
    BOOL exeExists() const;
    stubString getExeFileName() const { return fileNamePart(exe); }
    stubString getDllFileName() const { return fileNamePart(dll); }

    // The EXE equals the marker text (case-sensitive).
    BOOL isNoDefaultApplication() const;
    BOOL isAnyApplication() const;

    // The EXE, then " [" DLL "]" when there is a DLL.
    stubString getDisplayText() const;
    // The EXE, then " " and the DLL's file name (trimmed) when that is not empty.
    stubString getShortDisplayText() const;

    // reset, then the three values under `prefix`; nothing is read when the reader is null.
    void loadFromSettings(readWriteSettings* reader, const wchar_t* prefix);
    // The three values under `prefix`; results not collected; nothing without a writer.
    void saveToSettings(const wchar_t* log, readWriteSettings* writer, const wchar_t* prefix) const;

    // Archive form (version 2; loading accepts 0 to 2): DWORD version, EXE, DLL, DWORD program
    // type (from version 2; older records get program type 2). Raises CArchiveException.
    void storeToArchive(CArchive& ar) const;
    void loadFromArchive(CArchive& ar);

    // By EXE; equal EXEs by DLL (case-sensitive).
    friend bool operator==(const applicationToMonitor& a, const applicationToMonitor& b);
    friend bool operator<(const applicationToMonitor& a, const applicationToMonitor& b);
    friend bool operator!=(const applicationToMonitor& a, const applicationToMonitor& b) { return !(a == b); }
    friend bool operator<=(const applicationToMonitor& a, const applicationToMonitor& b) { return !(b < a); }
    friend bool operator>(const applicationToMonitor& a, const applicationToMonitor& b) { return b < a; }
    friend bool operator>=(const applicationToMonitor& a, const applicationToMonitor& b) { return !(a < b); }

private:
    // In declaration order.
    DWORD programType = programTypeNativeAndDotNet;
    stubString exe;
    stubString dll;
};

// The application list: owns its records (growth step 1). Its elements are never null when
// added by its own operations.
class applicationToMonitorList : public CVector<applicationToMonitor*> {
public:
    applicationToMonitorList() = default;
    applicationToMonitorList(const applicationToMonitorList&) = delete;
    applicationToMonitorList& operator=(const applicationToMonitorList&) = delete;
    ~applicationToMonitorList() override;

    // FALSE, nothing added, when the record's EXE names a path whose file is missing. TRUE,
    // nothing added, when an equal record (same EXE and DLL) is listed. Otherwise TRUE and a copy
    // is appended (FALSE when there is no room).
    BOOL addApplication(const applicationToMonitor& record);
    unsigned int getApplicationCount() const { return GetCount(); }
    // A copy of the record; a fresh one (type 2, empty) beyond the end or for a null element.
    applicationToMonitor getApplication(unsigned int index) const;

    // Deletes every record and empties the list.
    void removeAllApplications();
    // removeAllApplications, then a copy of each non-null record of `other`, in order. Without
    // memory for a copy: std::bad_alloc (the list then holds the records copied so far).
    void copyApplications(const CVector<applicationToMonitor*>& other);

    // Empties the list and reads P"NumApplications" records (0 when missing); a record whose EXE
    // is empty is dropped (no duplicate test). The stored count is outside input: at most the
    // engine's maximum list length of records is read.
    void loadFromSettings(readWriteSettings* reader, const wchar_t* prefix);
    // The count, then every non-null record under its index.
    void saveToSettings(const wchar_t* log, readWriteSettings* writer, const wchar_t* prefix) const;
    // Archive form (version 1; loading accepts 0 and 1): DWORD version, DWORD count, then one
    // record form per non-null record (the count is that of the records written). Loading
    // empties the list first and appends every record read. Raises CArchiveException.
    void storeToArchive(CArchive& ar) const;
    void loadFromArchive(CArchive& ar);
    // For each record its EXE, its DLL when there is one, and "\r\n", to the debugger.
    void dumpToDebugger() const;
};

// The display texts that may stand in an EXE.
const wchar_t* getNoDefaultApplicationText(); // "<<No default application>>"
const wchar_t* getAnyApplicationText();       // "<<Any application that is launched>>"
