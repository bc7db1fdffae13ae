// The support bundle (collect, without the Visual Studio folder search) against copying the
// same files with CopyFileW: the floor makes a folder and copies every file of a bundle made
// once, and its zip, into it. The product key the bundle reads is the scratch key's: the
// registry roots are pointed at it for the case (RegOverridePredefKey), never at a product key.
#include "bench/benchHarness.h"

#include "appConsole/bundleFiles.h"
#include "appConsole/supportBundle.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "platform/support/uniqueHandle.h"
#include "settings/MemoryData.h"

#include <string>
#include <vector>

namespace {

const size_t kHookLogBytes = 16 * 1024 * 1024;

std::wstring tempFolder()
{
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vxBenchBundle" + std::to_wstring(GetCurrentProcessId());
}

std::vector<std::wstring> filesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool writeFile(const std::wstring& path, const std::string& bytes)
{
    uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The registry roots pointed at subkeys of the scratch key while the object lives.
class redirectedRoots {
public:
    explicit redirectedRoots(const bench::scratchKey& scratch)
    {
        RegCreateKeyExW(scratch.get(), L"HKCU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, user_.put(), nullptr);
        RegCreateKeyExW(scratch.get(), L"HKU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, users_.put(), nullptr);
        redirected_ = user_ && users_ && RegOverridePredefKey(HKEY_CURRENT_USER, user_.get()) == ERROR_SUCCESS &&
                      RegOverridePredefKey(HKEY_USERS, users_.get()) == ERROR_SUCCESS;
    }
    ~redirectedRoots()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegOverridePredefKey(HKEY_USERS, nullptr);
    }
    redirectedRoots(const redirectedRoots&) = delete;
    redirectedRoots& operator=(const redirectedRoots&) = delete;
    bool redirected() const { return redirected_; }

private:
    uniqueKey user_, users_;
    bool redirected_ = false;
};

void runSupportBundleCases(bench::benchRun& run)
{
    const std::string caseName =
        "support bundle: collect (16 MiB hook log, no folder search) vs CopyFileW of its files";
    if (!run.selected(caseName))
        return;
    bench::scratchKey scratch;
    redirectedRoots roots(scratch);
    if (!roots.redirected()) {
        run.mismatch(caseName, "the registry roots could not be pointed at the scratch key");
        return;
    }
    const std::wstring root = tempFolder();
    deleteFolderTree(root);
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring logPath = root + L"\\hook log.txt", archivePath = root + L"\\settings.vxs_x64";
    std::string log;
    log.reserve(kHookLogBytes);
    for (unsigned long line = 0; log.size() < kHookLogBytes; ++line)
        log += "hook " + std::to_string(line) + ": patched function at 0x7ff6" + std::to_string(line * 7919) +
               " (thread 4711)\r\n";
    log.resize(kHookLogBytes);
    writeFile(logPath, log);
    {
        // A product key with every value of the settings model and the hook options naming the log.
        MemoryData settings(0);
        settings.saveToRegistry(SettingData::saveToCurrentUser, L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT",
                                nullptr);
        settings.saveToArchiveFileAt(archivePath.c_str());
        UINT states[kHookOptionBoxCount] = {};
        copyHookOptionsToSettings(states, logPath.c_str(), logPath.size(), settings);
        uniqueKey key;
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr);
        writeHookOptions(key.get(), settings);
    }
    supportBundleRequest request;
    request.options.searchDevelopmentTools = false;
    request.options.archiveFilePath = archivePath;
    const std::wstring reference = root + L"\\reference";
    request.output = reference;
    textOutput out, err;
    if (collectSupportBundle(request, out, err) != 0) {
        run.mismatch(caseName, "collect did not write the reference bundle");
        deleteFolderTree(root);
        return;
    }
    const std::vector<std::wstring> files = filesOf(reference);
    const std::wstring projectFolder = root + L"\\project", floorFolder = root + L"\\floor";

    bench::timedSide project;
    project.prepare = [&] {
        deleteFolderTree(projectFolder);
        DeleteFileW((projectFolder + L".zip").c_str());
    };
    project.run = [&] {
        request.output = projectFolder;
        textOutput quiet, progress;
        if (collectSupportBundle(request, quiet, progress) != 0)
            run.mismatch(caseName, "collect failed");
    };
    bench::timedSide floor;
    floor.prepare = [&] {
        deleteFolderTree(floorFolder);
        DeleteFileW((floorFolder + L".zip").c_str());
    };
    floor.run = [&] {
        CreateDirectoryW(floorFolder.c_str(), nullptr);
        for (const std::wstring& name : files)
            CopyFileW((reference + L"\\" + name).c_str(), (floorFolder + L"\\" + name).c_str(), TRUE);
        CopyFileW((reference + L".zip").c_str(), (floorFolder + L".zip").c_str(), TRUE);
    };
    run.compareTime(caseName, project, floor);
    if (filesOf(projectFolder).size() != files.size() || filesOf(floorFolder).size() != files.size())
        run.mismatch(caseName, "the bundle's files and the floor's copies differ in number");
    deleteFolderTree(root);
    DeleteFileW((root + L"\\project.zip").c_str());
}

const bench::groupRegistration supportBundleGroup("support bundle", runSupportBundleCases);

} // namespace
