#pragma once
// Runs tests/support/linuxPeers.py (Python's zipfile, Info-ZIP's unzip, headless Chromium) on the
// Linux side from a test under Wine: Wine starts a Unix program from CreateProcessW, but does
// not give its exit code back, so the script writes its verdict into a file that the test
// reads. Paths handed to the script are Unix paths; the test's files therefore live below the
// build folder (Z: in Wine), see bundleScratchFolder.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/support/uniqueHandle.h"
#include "support/BuildPaths.h"
#include "support/ScratchFolder.h"
#include "support/startProcess.h"

#include <string>
#include <vector>

namespace vxtest {

// A folder below build/peer-scratch/ that is unique to the process and the object, with its
// Unix and Windows paths; deleted with everything in it when the object goes.
class PeerScratchFolder {
public:
    explicit PeerScratchFolder(const char* label)
    {
        static LONG counter = 0;
        char unique[96];
        snprintf(unique, sizeof unique, "/peer-scratch/%s-%lu-%llu-%ld", label, GetCurrentProcessId(),
                 static_cast<unsigned long long>(GetTickCount64()), InterlockedIncrement(&counter));
        unix_ = std::string(VX_BUILD_DIR) + unique;
        windows_ = windowsPathOf(unix_);
        CreateDirectoryW(windowsPathOf(std::string(VX_BUILD_DIR) + "/peer-scratch").c_str(), nullptr);
        CreateDirectoryW(windows_.c_str(), nullptr);
    }
    ~PeerScratchFolder() { removeFolderTree(windows_); }
    PeerScratchFolder(const PeerScratchFolder&) = delete;
    PeerScratchFolder& operator=(const PeerScratchFolder&) = delete;

    const std::string& unixPath() const { return unix_; }
    const std::wstring& windowsPath() const { return windows_; }
    std::string unixFile(const std::string& name) const { return unix_ + "/" + name; }
    std::wstring windowsFile(const std::wstring& name) const { return windows_ + L"\\" + name; }

private:
    std::string unix_;
    std::wstring windows_;
};

struct PeerVerdict {
    bool ok = false;
    std::string findings; // the script's lines after its verdict
};

// Runs the script with `arguments` (Unix paths and words, no quotes inside) and reads the
// verdict it writes to `resultFile` (a Unix path below the build folder).
inline PeerVerdict runLinuxPeers(const std::vector<std::string>& arguments, const std::string& resultFile)
{
    PeerVerdict verdict;
    DeleteFileW(windowsPathOf(resultFile).c_str());
    const std::string script = std::string(VX_SOURCE_DIR) + "/tests/support/linuxPeers.py";
    std::wstring commandLine = L"/usr/bin/python3 \"" + std::wstring(script.begin(), script.end()) + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" \"" + std::wstring(argument.begin(), argument.end()) + L"\"";
    commandLine += L" \"" + std::wstring(resultFile.begin(), resultFile.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!createProcess(L"Z:\\usr\\bin\\python3", &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        verdict.findings = "python3 cannot be started, error " + std::to_string(GetLastError());
        return verdict;
    }
    // Wine's handle of a Unix process is signalled at once, so the verdict file (which the
    // script renames into place when it is complete) is what is waited for.
    uniqueKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    std::string text;
    for (int attempt = 0; attempt < 2400 && text.empty(); ++attempt) {
        uniqueKernelHandle file(CreateFileW(windowsPathOf(resultFile).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) {
            char buffer[65536];
            DWORD read = 0;
            if (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr))
                text.assign(buffer, read);
        }
        if (text.empty())
            Sleep(100);
    }
    if (text.empty()) {
        verdict.findings = "linuxPeers.py wrote no verdict within four minutes";
        return verdict;
    }
    verdict.ok = text.rfind("ok\n", 0) == 0;
    const size_t lineEnd = text.find('\n');
    verdict.findings = lineEnd == std::string::npos ? "no verdict was written" : text.substr(lineEnd + 1);
    return verdict;
}

} // namespace vxtest
