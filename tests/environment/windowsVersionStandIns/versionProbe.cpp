// Runs the Windows version queries in a process of their own and writes the answers, one
// "name=value" line each, to the file named by its second argument. The first argument picks
// what is asked first:
//   records  every record field, text, test and access mask
//   threads  eight threads ask for the actual version at the same moment, before anyone else
//   nulls    the three copies with null destinations, then a line "nulls" in VX_WKSTA_LOG,
//            then the records
#include "environment/windowsVersion.h"

#include <windows.h>

#include <string>

namespace {

std::string narrow(const wchar_t* text)
{
    std::string result;
    for (; *text; ++text)
        result += *text < 128 ? static_cast<char>(*text) : '?';
    return result;
}

struct output {
    std::string text;
    void put(const std::string& name, const std::string& value) { text += name + "=" + value + "\n"; }
    void put(const std::string& name, unsigned long value) { put(name, std::to_string(value)); }
    void put(const std::string& name, const wchar_t* value) { put(name, narrow(value)); }
};

void putRecord(output& out, const std::string& name, const OSVERSIONINFOEXW& v)
{
    out.put(name + ".size", v.dwOSVersionInfoSize);
    out.put(name + ".major", v.dwMajorVersion);
    out.put(name + ".minor", v.dwMinorVersion);
    out.put(name + ".build", v.dwBuildNumber);
    out.put(name + ".platform", v.dwPlatformId);
    out.put(name + ".csd", v.szCSDVersion);
    out.put(name + ".servicePack", std::to_string(v.wServicePackMajor) + "." + std::to_string(v.wServicePackMinor));
    out.put(name + ".suite", v.wSuiteMask);
    out.put(name + ".productType", v.wProductType);
    out.put(name + ".reserved", v.wReserved);
}

void putEverything(output& out)
{
    OSVERSIONINFOEXW reported = {};
    OSVERSIONINFOEXW actual = {};
    OSVERSIONINFOW shortRecord = {};
    shortRecord.dwOSVersionInfoSize = 1234; // left as the caller set it
    out.put("getReportedVersionEx", windowsVersion::getReportedVersionEx(&reported));
    out.put("getActualVersionEx", windowsVersion::getActualVersionEx(&actual));
    out.put("getReportedVersion", windowsVersion::getReportedVersion(&shortRecord));
    putRecord(out, "reported", reported);
    putRecord(out, "actual", actual);
    out.put("short.size", shortRecord.dwOSVersionInfoSize);
    out.put("short.version",
            std::to_string(shortRecord.dwMajorVersion) + "." + std::to_string(shortRecord.dwMinorVersion) + "." +
                std::to_string(shortRecord.dwBuildNumber) + "." + std::to_string(shortRecord.dwPlatformId));
    out.put("short.csd", shortRecord.szCSDVersion);

    out.put("getVersionText(FALSE)", windowsVersion::getVersionText(FALSE));
    out.put("getVersionText(TRUE)", windowsVersion::getVersionText(TRUE));
    out.put("getCurrentWindowsName(FALSE)", windowsVersion::getCurrentWindowsName(FALSE));
    out.put("getCurrentWindowsName(TRUE)", windowsVersion::getCurrentWindowsName(TRUE));
    out.put("getServicePackVersionText(FALSE)", windowsVersion::getServicePackVersionText(FALSE));
    out.put("getServicePackVersionText(TRUE)", windowsVersion::getServicePackVersionText(TRUE));
    out.put("getServicePackName", windowsVersion::getServicePackName());
    out.put("getBuildNumberText(FALSE)", windowsVersion::getBuildNumberText(FALSE));
    out.put("getBuildNumberText(TRUE)", windowsVersion::getBuildNumberText(TRUE));

    const struct {
        const char* name;
        BOOL (*test)();
    } tests[] = {
        {"isVersion4Later", windowsVersion::isVersion4Later},
        {"isVersion50", windowsVersion::isVersion50},
        {"isVersion50OrLater", windowsVersion::isVersion50OrLater},
        {"isVersion5Later", windowsVersion::isVersion5Later},
        {"isVersion50OrEarlier", windowsVersion::isVersion50OrEarlier},
        {"isLaterThanVersion50", windowsVersion::isLaterThanVersion50},
        {"isVersion60", windowsVersion::isVersion60},
        {"isVersion60OrLater", windowsVersion::isVersion60OrLater},
        {"isVersion61", windowsVersion::isVersion61},
        {"isVersion62", windowsVersion::isVersion62},
        {"isVersion6Before62", windowsVersion::isVersion6Before62},
        {"isVersion62OrLater", windowsVersion::isVersion62OrLater},
        {"isVersion63", windowsVersion::isVersion63},
        {"isVersion6Before63", windowsVersion::isVersion6Before63},
        {"isVersion63OrLater", windowsVersion::isVersion63OrLater},
        {"isVersion100", windowsVersion::isVersion100},
        {"isBeforeVersion10", windowsVersion::isBeforeVersion10},
        {"isVersion10OrLater", windowsVersion::isVersion10OrLater},
    };
    for (const auto& test : tests)
        out.put(test.name, test.test() ? 1ul : 0ul);

    char hex[16];
    for (int full = 0; full < 2; ++full) {
        for (int read = 0; read < 2; ++read) {
            wsprintfA(hex, "0x%x", windowsVersion::getProcessQueryAccess(full, read));
            out.put("getProcessQueryAccess(" + std::to_string(full) + "," + std::to_string(read) + ")", hex);
        }
    }
    wsprintfA(hex, "0x%x", windowsVersion::getThreadQueryAccess());
    out.put("getThreadQueryAccess", hex);
}

HANDLE startSignal = nullptr;
DWORD WINAPI askAtOnce(void* parameter)
{
    auto* version = static_cast<OSVERSIONINFOEXW*>(parameter);
    WaitForSingleObject(startSignal, INFINITE);
    windowsVersion::getActualVersionEx(version);
    return 0;
}

void askFromThreads(output& out)
{
    constexpr int kThreads = 8;
    OSVERSIONINFOEXW versions[kThreads] = {};
    HANDLE threads[kThreads];
    startSignal = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < kThreads; ++i)
        threads[i] = CreateThread(nullptr, 0, askAtOnce, &versions[i], 0, nullptr);
    Sleep(50);
    SetEvent(startSignal);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (int i = 0; i < kThreads; ++i) {
        CloseHandle(threads[i]);
        out.put("thread" + std::to_string(i), std::to_string(versions[i].dwMajorVersion) + "." +
                                                  std::to_string(versions[i].dwMinorVersion) + "." +
                                                  std::to_string(versions[i].dwBuildNumber));
    }
    CloseHandle(startSignal);
}

void copyToNull(output& out)
{
    out.put("getReportedVersion(null)", windowsVersion::getReportedVersion(nullptr));
    out.put("getReportedVersionEx(null)", windowsVersion::getReportedVersionEx(nullptr));
    out.put("getActualVersionEx(null)", windowsVersion::getActualVersionEx(nullptr));
    wchar_t log[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"VX_WKSTA_LOG", log, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, "nulls\n", 6, &written, nullptr);
    CloseHandle(file);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring command = argv[1];
    output out;
    if (command == L"threads")
        askFromThreads(out);
    else if (command == L"nulls")
        copyToNull(out);
    putEverything(out);

    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(file, out.text.data(), static_cast<DWORD>(out.text.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
