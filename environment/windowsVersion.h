#pragma once
// windowsVersion: which Windows release the process runs on, found out once per process.
//
// Two records are kept. The reported version is what GetVersionExW says (a program without a
// compatibility manifest is told 6.2 on later systems). The actual version starts as a copy of
// it; when the workstation service reports a greater version, the actual record takes that
// major and minor version (and the NT platform id) and the build number of kernel32.dll's
// product version. Service pack, suite mask, product type and CSD text are always the
// reported ones.
//
// Every operation except getWindowsName and readVersionNumbers runs the detection first when
// it has not run yet; the first detection is complete before any thread reads the records,
// also when several threads ask for the first time at once. Detection runs once per process,
// whether or not its steps succeed, and reports nothing. It runs in two steps, each when it is
// first needed: the reported version for every operation, the correction (the workstation
// service in netapi32.dll, kernel32.dll's version resource) only for those that read the
// actual record, so that a program that asks only about the reported version (the settings
// model's timing choice) never loads those libraries. The answers are the same either way.
#include "platform/framework/CString.h"

#include <windows.h>

class windowsVersion {
public:
    // Copies of the records. FALSE for a null destination (without detecting), else TRUE.
    // getReportedVersion copies major and minor version, build number, platform id and the CSD
    // text; the size field of the destination is left as the caller set it.
    static BOOL getReportedVersion(OSVERSIONINFOW* destination);
    static BOOL getReportedVersionEx(OSVERSIONINFOEXW* destination);
    static BOOL getActualVersionEx(OSVERSIONINFOEXW* destination);

    // Texts of the actual (TRUE) or the reported (FALSE) record.
    static CString getVersionText(BOOL actual);            // "%u.%u", major and minor
    static CString getCurrentWindowsName(BOOL actual);     // getWindowsName of that record
    static CString getServicePackVersionText(BOOL actual); // "%u.%u", service pack major and minor
    static CString getServicePackName();                   // the reported CSD text
    static CString getBuildNumberText(BOOL actual);        // "%u"

    // The release name of a version: "Windows 10" for 7 and later, "Windows NT 3.51" style
    // for 3.x, "Windows NT" below 3.
    static CString getWindowsName(DWORD major, DWORD minor);

    // Tests on the reported version only.
    static BOOL isVersion4Later();
    static BOOL isVersion50();
    static BOOL isVersion50OrLater();
    static BOOL isVersion5Later();
    static BOOL isVersion50OrEarlier();
    static BOOL isLaterThanVersion50();
    static BOOL isVersion60();
    static BOOL isVersion60OrLater();
    static BOOL isVersion61();
    static BOOL isVersion62();
    static BOOL isVersion6Before62();
    static BOOL isVersion62OrLater();
    static BOOL isVersion63();
    static BOOL isVersion6Before63();
    static BOOL isVersion63OrLater();
    static BOOL isVersion100();
    static BOOL isBeforeVersion10();
    static BOOL isVersion10OrLater();

    // The same tests on a given version, one entry per test above (the tests above ask these
    // of the reported version).
    enum versionTest {
        version4Later,
        version50,
        version50OrLater,
        version5Later,
        version50OrEarlier,
        laterThanVersion50,
        version60,
        version60OrLater,
        version61,
        version62,
        version6Before62,
        version62OrLater,
        version63,
        version6Before63,
        version63OrLater,
        version100,
        beforeVersion10,
        version10OrLater
    };
    static BOOL testVersion(versionTest test, DWORD major, DWORD minor);

    // Access rights for OpenProcess / OpenThread queries: the limited query right from
    // Windows 6.0 on (for processes only when full information is not needed), plus
    // PROCESS_VM_READ when memory is to be read.
    static DWORD getProcessQueryAccess(BOOL fullInformation, BOOL readMemory);
    static DWORD getThreadQueryAccess();

    // The decimal numbers of a version text such as "10.0.19041.1": each read as wcstol reads
    // it and separated from the next by exactly one character, at most four, stopping at the
    // end of the text or where no digits follow. Returns how many were read (0 for a null text).
    static int readVersionNumbers(const wchar_t* text, long numbers[4]);

    // The build number of a file's product version: the low 16 bits of the third number of
    // "\StringFileInfo\<language><code page>\ProductVersion", for each translation of the
    // file in table order, the last one with a third number winning. FALSE, with *buildNumber
    // untouched, when the version library, the file's version information or such a text is
    // missing.
    static BOOL readProductBuildNumber(const wchar_t* fileName, DWORD* buildNumber);
    // The file's product version text: "\StringFileInfo\<language><code page>\ProductVersion"
    // for each translation of the file in table order, the last one found winning (texts are
    // cut to 63 characters). FALSE, with `text` untouched, when none is found.
    static BOOL readProductVersionText(const wchar_t* fileName, CString& text);
};
