#include "environment/windowsVersion.h"

#include "platform/support/libraryFunction.h"
#include "platform/support/uniqueHandle.h"

#include <lm.h>

#include <memory>
#include <new>
#include <string.h>
#include <wchar.h>

namespace {

// The process-wide records. Written only by the detection, which runs once, in two steps
// (each INIT_ONCE is that step's "detected" flag: set when the step begins, and any other
// thread asking meanwhile waits until it has ended): reportedOnce fills both records with the
// reported version, correctionOnce corrects the actual one. No reader of the reported record
// gets past reportedRecords(), and none of the actual one past detectedRecords(), before its
// record is complete; the correction never writes the reported record.
struct versionRecords {
    OSVERSIONINFOEXW reported;
    OSVERSIONINFOEXW actual;
};
versionRecords records = {};
INIT_ONCE reportedOnce = INIT_ONCE_STATIC_INIT;
INIT_ONCE correctionOnce = INIT_ONCE_STATIC_INIT;

using netWkstaGetInfoFunction = NET_API_STATUS(WINAPI*)(LMSTR, DWORD, LPBYTE*);
using netApiBufferFreeFunction = NET_API_STATUS(WINAPI*)(LPVOID);
using verQueryValueFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
using getFileVersionInfoSizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using getFileVersionInfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);

constexpr DWORD kWorkstationInfoLevel = 100;
constexpr DWORD kWorkstationPlatformNT = 500; // PLATFORM_ID_NT
constexpr size_t kProductVersionChars = 64;   // longer product version texts are cut

bool isGreater(DWORD major, DWORD minor, DWORD thanMajor, DWORD thanMinor)
{
    return major > thanMajor || (major == thanMajor && minor > thanMinor);
}

// The workstation service's version, when it is greater than the reported one. TRUE when the
// record was corrected.
bool correctFromWorkstation(OSVERSIONINFOEXW& actual)
{
    uniqueModule netapi(LoadLibraryW(L"netapi32.dll"));
    const auto getInfo = findLibraryFunction<netWkstaGetInfoFunction>(netapi.get(), "NetWkstaGetInfo");
    const auto freeBuffer = findLibraryFunction<netApiBufferFreeFunction>(netapi.get(), "NetApiBufferFree");
    if (getInfo == nullptr || freeBuffer == nullptr)
        return false;

    LPBYTE buffer = nullptr;
    if (getInfo(nullptr, kWorkstationInfoLevel, &buffer) != NERR_Success)
        return false;
    bool corrected = false;
    const auto* info = reinterpret_cast<const WKSTA_INFO_100*>(buffer);
    if (info != nullptr &&
        isGreater(info->wki100_ver_major, info->wki100_ver_minor, actual.dwMajorVersion, actual.dwMinorVersion)) {
        actual.dwMajorVersion = info->wki100_ver_major;
        actual.dwMinorVersion = info->wki100_ver_minor;
        if (info->wki100_platform_id == kWorkstationPlatformNT)
            actual.dwPlatformId = VER_PLATFORM_WIN32_NT;
        corrected = true;
    }
    freeBuffer(buffer);
    return corrected;
}

void detectReportedVersion()
{
    memset(&records.reported, 0, sizeof records.reported);
    records.reported.dwOSVersionInfoSize = sizeof records.reported;
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&records.reported));
    records.actual = records.reported;
}

void correctActualVersion()
{
    if (!correctFromWorkstation(records.actual))
        return;
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    wchar_t kernel32Name[MAX_PATH] = {};
    if (kernel32 != nullptr && GetModuleFileNameW(kernel32, kernel32Name, MAX_PATH) != 0) {
        kernel32Name[MAX_PATH - 1] = L'\0';
        windowsVersion::readProductBuildNumber(kernel32Name, &records.actual.dwBuildNumber);
    }
}

// At most `bytes`, and no more than the block holds from `pointer` on (0 outside the block).
size_t boundedBytes(const BYTE* block, size_t blockBytes, const void* pointer, size_t bytes)
{
    const UINT_PTR start = reinterpret_cast<UINT_PTR>(block);
    const UINT_PTR at = reinterpret_cast<UINT_PTR>(pointer);
    if (at < start || at - start >= blockBytes)
        return 0;
    const size_t left = blockBytes - static_cast<size_t>(at - start);
    return bytes < left ? bytes : left;
}

BOOL CALLBACK runReportedDetection(PINIT_ONCE, PVOID, PVOID*)
{
    detectReportedVersion();
    return TRUE;
}

BOOL CALLBACK runCorrection(PINIT_ONCE, PVOID, PVOID*)
{
    correctActualVersion();
    return TRUE;
}

// The records with the reported one complete (the actual one may not be corrected yet).
const versionRecords& reportedRecords()
{
    InitOnceExecuteOnce(&reportedOnce, runReportedDetection, nullptr, nullptr);
    return records;
}

// The records with both complete.
const versionRecords& detectedRecords()
{
    reportedRecords();
    InitOnceExecuteOnce(&correctionOnce, runCorrection, nullptr, nullptr);
    return records;
}

const OSVERSIONINFOEXW& record(BOOL actual)
{
    return actual ? detectedRecords().actual : reportedRecords().reported;
}

BOOL testReported(windowsVersion::versionTest test)
{
    const OSVERSIONINFOEXW& reported = reportedRecords().reported;
    return windowsVersion::testVersion(test, reported.dwMajorVersion, reported.dwMinorVersion);
}

CString formatted(const wchar_t* format, unsigned int first, unsigned int second)
{
    CString text;
    text.Format(format, first, second);
    return text;
}

} // namespace

BOOL windowsVersion::getReportedVersion(OSVERSIONINFOW* destination)
{
    if (destination == nullptr)
        return FALSE;
    const OSVERSIONINFOEXW& reported = reportedRecords().reported;
    destination->dwMajorVersion = reported.dwMajorVersion;
    destination->dwMinorVersion = reported.dwMinorVersion;
    destination->dwBuildNumber = reported.dwBuildNumber;
    destination->dwPlatformId = reported.dwPlatformId;
    const size_t csdChars = sizeof destination->szCSDVersion / sizeof destination->szCSDVersion[0];
    wcsncpy(destination->szCSDVersion, reported.szCSDVersion, csdChars - 1);
    destination->szCSDVersion[csdChars - 1] = L'\0';
    return TRUE;
}

BOOL windowsVersion::getReportedVersionEx(OSVERSIONINFOEXW* destination)
{
    if (destination == nullptr)
        return FALSE;
    *destination = reportedRecords().reported;
    return TRUE;
}

BOOL windowsVersion::getActualVersionEx(OSVERSIONINFOEXW* destination)
{
    if (destination == nullptr)
        return FALSE;
    *destination = detectedRecords().actual;
    return TRUE;
}

CString windowsVersion::getVersionText(BOOL actual)
{
    const OSVERSIONINFOEXW& version = record(actual);
    return formatted(L"%u.%u", version.dwMajorVersion, version.dwMinorVersion);
}

CString windowsVersion::getCurrentWindowsName(BOOL actual)
{
    const OSVERSIONINFOEXW& version = record(actual);
    return getWindowsName(version.dwMajorVersion, version.dwMinorVersion);
}

CString windowsVersion::getServicePackVersionText(BOOL actual)
{
    const OSVERSIONINFOEXW& version = record(actual);
    return formatted(L"%u.%u", version.wServicePackMajor, version.wServicePackMinor);
}

CString windowsVersion::getServicePackName()
{
    return CString(reportedRecords().reported.szCSDVersion);
}

CString windowsVersion::getBuildNumberText(BOOL actual)
{
    CString text;
    text.Format(L"%u", static_cast<unsigned int>(record(actual).dwBuildNumber));
    return text;
}

CString windowsVersion::getWindowsName(DWORD major, DWORD minor)
{
    if (major >= 7)
        return L"Windows 10";
    switch (major) {
    case 6:
        switch (minor) {
        case 0:
            return L"Windows Vista";
        case 1:
            return L"Windows 7";
        case 2:
            return L"Windows 8";
        default:
            return L"Windows 8.1";
        }
    case 5:
        return minor == 0 ? L"Windows 2000" : L"Windows XP";
    case 4:
        return L"Windows NT 4";
    case 3: {
        CString name;
        name.Format(L"Windows NT %d.%02d", static_cast<int>(major), static_cast<int>(minor));
        return name;
    }
    default:
        return L"Windows NT";
    }
}

BOOL windowsVersion::testVersion(versionTest test, DWORD major, DWORD minor)
{
    const DWORD M = major;
    const DWORD m = minor;
    // clang-format off
    switch (test) {
    case version4Later:      return M == 4 && m > 0;
    case version50:          return M == 5 && m == 0;
    case version50OrLater:   return M >= 5;
    case version5Later:      return M == 5 && m > 0;
    case version50OrEarlier: return M < 5 || (M == 5 && m == 0);
    case laterThanVersion50: return M > 5 || (M == 5 && m > 0);
    case version60:          return M == 6 && m == 0;
    case version60OrLater:   return M >= 6;
    case version61:          return M == 6 && m == 1;
    case version62:          return M == 6 && m == 2;
    case version6Before62:   return M == 6 && m < 2;
    case version62OrLater:   return M >= 7 || (M == 6 && m >= 2);
    case version63:          return M == 6 && m == 3;
    case version6Before63:   return M == 6 && m < 3;
    case version63OrLater:   return M >= 7 || (M == 6 && m >= 3);
    case version100:         return M == 10 && m == 0;
    case beforeVersion10:    return M < 10;
    case version10OrLater:   return M >= 10;
    }
    // clang-format on
    return FALSE;
}

BOOL windowsVersion::isVersion4Later()
{
    return testReported(version4Later);
}
BOOL windowsVersion::isVersion50()
{
    return testReported(version50);
}
BOOL windowsVersion::isVersion50OrLater()
{
    return testReported(version50OrLater);
}
BOOL windowsVersion::isVersion5Later()
{
    return testReported(version5Later);
}
BOOL windowsVersion::isVersion50OrEarlier()
{
    return testReported(version50OrEarlier);
}
BOOL windowsVersion::isLaterThanVersion50()
{
    return testReported(laterThanVersion50);
}
BOOL windowsVersion::isVersion60()
{
    return testReported(version60);
}
BOOL windowsVersion::isVersion60OrLater()
{
    return testReported(version60OrLater);
}
BOOL windowsVersion::isVersion61()
{
    return testReported(version61);
}
BOOL windowsVersion::isVersion62()
{
    return testReported(version62);
}
BOOL windowsVersion::isVersion6Before62()
{
    return testReported(version6Before62);
}
BOOL windowsVersion::isVersion62OrLater()
{
    return testReported(version62OrLater);
}
BOOL windowsVersion::isVersion63()
{
    return testReported(version63);
}
BOOL windowsVersion::isVersion6Before63()
{
    return testReported(version6Before63);
}
BOOL windowsVersion::isVersion63OrLater()
{
    return testReported(version63OrLater);
}
BOOL windowsVersion::isVersion100()
{
    return testReported(version100);
}
BOOL windowsVersion::isBeforeVersion10()
{
    return testReported(beforeVersion10);
}
BOOL windowsVersion::isVersion10OrLater()
{
    return testReported(version10OrLater);
}

DWORD windowsVersion::getProcessQueryAccess(BOOL fullInformation, BOOL readMemory)
{
    DWORD access =
        !fullInformation && isVersion60OrLater() ? PROCESS_QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION;
    if (readMemory)
        access |= PROCESS_VM_READ;
    return access;
}

DWORD windowsVersion::getThreadQueryAccess()
{
    return isVersion60OrLater() ? THREAD_QUERY_LIMITED_INFORMATION : THREAD_QUERY_INFORMATION;
}

int windowsVersion::readVersionNumbers(const wchar_t* text, long numbers[4])
{
    if (text == nullptr)
        return 0;
    int count = 0;
    const wchar_t* position = text;
    while (count < 4) {
        wchar_t* end = nullptr;
        const long number = wcstol(position, &end, 10);
        if (end == position)
            break; // no digits here
        numbers[count++] = number;
        if (*end == L'\0')
            break;
        position = end + 1; // the one separating character
    }
    return count;
}

namespace {

// Calls `take` with each "\StringFileInfo\<language><code page>\ProductVersion" text of the
// file, for each translation in table order (cut to kProductVersionChars - 1 characters).
// FALSE when the version library or the file's version information or translation table is
// missing.
template <typename Take> BOOL forEachProductVersion(const wchar_t* fileName, Take take)
{
    HMODULE versionLibrary = GetModuleHandleW(L"version.dll");
    uniqueModule loaded;
    if (versionLibrary == nullptr) {
        loaded.reset(LoadLibraryW(L"version.dll"));
        versionLibrary = loaded.get();
    }
    const auto queryValue = findLibraryFunction<verQueryValueFunction>(versionLibrary, "VerQueryValueW");
    const auto infoSize =
        findLibraryFunction<getFileVersionInfoSizeFunction>(versionLibrary, "GetFileVersionInfoSizeW");
    const auto info = findLibraryFunction<getFileVersionInfoFunction>(versionLibrary, "GetFileVersionInfoW");
    if (queryValue == nullptr || infoSize == nullptr || info == nullptr)
        return FALSE;

    DWORD ignored = 0;
    const DWORD size = infoSize(fileName, &ignored);
    if (size == 0)
        return FALSE;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    if (!block || !info(fileName, 0, size, block.get()))
        return FALSE;

    struct translation {
        WORD language;
        WORD codePage;
    };
    void* table = nullptr;
    UINT tableBytes = 0;
    if (!queryValue(block.get(), L"\\VarFileInfo\\Translation", &table, &tableBytes) || table == nullptr)
        return FALSE;
    // The file's own lengths are believed only as far as the block reaches.
    tableBytes = static_cast<UINT>(boundedBytes(block.get(), size, table, tableBytes));
    const auto* translations = static_cast<const translation*>(table);
    for (UINT i = 0; i < tableBytes / sizeof(translation); ++i) {
        wchar_t query[64];
        swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\ProductVersion",
                 translations[i].language, translations[i].codePage);
        void* value = nullptr;
        UINT valueChars = 0;
        if (!queryValue(block.get(), query, &value, &valueChars) || value == nullptr || valueChars == 0)
            continue;
        // The text as the file holds it, ended within its stated length.
        wchar_t text[kProductVersionChars];
        size_t chars =
            boundedBytes(block.get(), size, value, static_cast<size_t>(valueChars) * sizeof(wchar_t)) / sizeof(wchar_t);
        if (chars > kProductVersionChars - 1)
            chars = kProductVersionChars - 1;
        wmemcpy(text, static_cast<const wchar_t*>(value), chars);
        text[chars] = L'\0';
        take(static_cast<const wchar_t*>(text));
    }
    return TRUE;
}

} // namespace

BOOL windowsVersion::readProductBuildNumber(const wchar_t* fileName, DWORD* buildNumber)
{
    if (fileName == nullptr || buildNumber == nullptr)
        return FALSE;
    BOOL found = FALSE;
    DWORD build = 0;
    forEachProductVersion(fileName, [&](const wchar_t* text) {
        long numbers[4] = {};
        if (readVersionNumbers(text, numbers) >= 3) {
            build = static_cast<DWORD>(numbers[2]) & 0xFFFF;
            found = TRUE;
        }
    });
    if (found)
        *buildNumber = build;
    return found;
}

BOOL windowsVersion::readProductVersionText(const wchar_t* fileName, CString& text)
{
    if (fileName == nullptr)
        return FALSE;
    BOOL found = FALSE;
    forEachProductVersion(fileName, [&](const wchar_t* version) {
        text = version;
        found = TRUE;
    });
    return found;
}
