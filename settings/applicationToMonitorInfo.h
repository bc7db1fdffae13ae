#pragma once
// applicationToMonitorInfo: an application to launch, with the applications to monitor when it
// runs and the one of them that is the default.
//
// Value names under a prefix P:
//   P"ApplicationToLaunchEXE" (when missing, P"ApplicationToLaunch"), P"ApplicationToLaunchDLL",
//   P"ProgramType", the default application under P"DefaultApplicationToLaunch", the
//   applications under P itself (P"NumApplications", P"Applications"k...).
#include "settings/applicationToMonitor.h"

class applicationToMonitorInfo : public CNexorStubObject {
public:
    // Program type 2, empty strings, default application reset, empty list.
    applicationToMonitorInfo() = default;
    // Member-wise; the list is deep-copied.
    applicationToMonitorInfo(const applicationToMonitorInfo& other);
    applicationToMonitorInfo& operator=(const applicationToMonitorInfo& other);
    ~applicationToMonitorInfo() override = default;

    void assign(const applicationToMonitorInfo& other) { *this = other; }
    // EXE and DLL emptied, default application reset, list emptied; program type unchanged.
    void clear();

    // A null text empties the string.
    void setExe(const wchar_t* text);
    void setDll(const wchar_t* text);
    const stubString& getExe() const { return exe; }
    const stubString& getDll() const { return dll; }
    stubString getExeFileName() const { return fileNamePart(exe); }
    BOOL hasDll() const { return dll.IsEmpty() ? FALSE : TRUE; }
    DWORD getProgramType() const { return programType; }
    void setProgramType(DWORD type) { programType = type; }

    // The default application becomes {2, exe, dll}.
    void setDefaultApplication(const wchar_t* exe, const wchar_t* dll);
    applicationToMonitor getDefaultApplication() const { return defaultApplication; }

    BOOL addApplication(const applicationToMonitor& record) { return applications.addApplication(record); }
    // Adds {this record's program type, exe, dll}; `type` is not used.
    BOOL addApplicationByName(DWORD type, const wchar_t* exe, const wchar_t* dll);
    unsigned int getApplicationCount() const { return applications.getApplicationCount(); }
    applicationToMonitor getApplication(unsigned int index) const { return applications.getApplication(index); }
    const applicationToMonitorList& getApplications() const { return applications; }

    // FALSE only for program type 2 with an EXE, and for program types 4 and 5 with an EXE and
    // a DLL.
    BOOL isIncomplete() const;

    // The EXE file names are equal (ASCII letters folded), and the DLL file names are both
    // empty or equal the same way. `dll` may be null (no DLL).
    BOOL matchesFileNames(const wchar_t* exe, const wchar_t* dll) const;
    // The record's EXE equals `exe` ignoring case. The DLL does not decide.
    BOOL matchesExactly(const wchar_t* exe, const wchar_t* dll) const;
    // matchesExactly; otherwise, for a record whose EXE is a bare file name, the file name of
    // the launched `exe` equals it ignoring case. The DLL does not decide.
    BOOL matchesLaunch(const wchar_t* exe, const wchar_t* dll) const;

    // The child applications as they apply to a launch of exe (or of dll, when given): a child
    // with a bare file name stands for the file of that name in the launched program's folder
    // when it is there. `list` is emptied and `defaultApp` reset first.
    void resolveApplications(const wchar_t* exe, const wchar_t* dll, applicationToMonitorList& list,
                             applicationToMonitor& defaultApp) const;

    // The default application's EXE file name equals that of child `index`, ignoring case.
    BOOL isDefaultApplication(unsigned int index) const;

    // "exe file name[:dll file name]", then " child" per child, the default one in brackets.
    stubString getDisplayText() const;
    void dumpToDebugger() const;

    // clear (the program type is read as well), then the values under `prefix`; nothing is read
    // when the reader is null.
    void loadFromSettings(readWriteSettings* reader, const wchar_t* prefix);
    void saveToSettings(const wchar_t* log, readWriteSettings* writer, const wchar_t* prefix) const;

    // Archive form (version 4; loading accepts 0 to 4), elements in file order:
    //   version DWORD; EXE; program type DWORD (from 4, older 2); DLL (from 4, older empty);
    //   the default application's record form (from 2, older reset); the applications' list
    //   form (from 3, older none).
    // Versions 0 and 1 hold one more string and string list after the EXE, which are read and
    // dropped. Version 2 holds, instead of the list form, a DWORD count and that many record
    // forms, each added with addApplication (duplicates and records naming a missing file are
    // dropped). Raises CArchiveException.
    void storeToArchive(CArchive& ar) const;
    void loadFromArchive(CArchive& ar);

private:
    // In declaration order.
    DWORD programType = programTypeNativeAndDotNet;
    stubString exe;
    stubString dll;
    applicationToMonitor defaultApplication;
    applicationToMonitorList applications;
};
