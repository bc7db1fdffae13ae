#pragma once
// Scratch surroundings for the development environment discovery: one scratch folder that stands
// for the 64-bit and 32-bit program files folders, the user's profile and the running program's
// folder (through the discovery's folder seam), so that discovery never looks at the prefix's
// real folders; the process-wide installation list is emptied when the object is made and when
// it goes. Use it inside a registry sandbox: the Visual Studio keys are written to the sandbox's
// HKEY_LOCAL_MACHINE. Header only: it is used by the test programs that link the discovery.
//
// Debug help libraries: x64 stand-ins built by the test build with chosen product versions
// (build/tests/debugHelp/), copied into the scratch folders as dbgHelp.dll, and a hand-made
// 32-bit image (there is no 32-bit compiler here).
#include "environment/discoveryFolders.h"
#include "environment/visualStudioInfo.h"
#include "support/BuildPaths.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace vxtest {

// The product versions of the stand-ins.
const wchar_t kVersion14[] = L"14.0.23107.0";   // debugHelp14
const wchar_t kVersion16[] = L"16.0.29.1";      // debugHelp16
const wchar_t kVersion612[] = L"6.12.2.633";    // debugHelp612
const wchar_t kVersionShipped[] = L"16.0.99.7"; // debugHelpShipped

inline std::wstring standInPath(const wchar_t* name)
{
    return windowsPathOf(VX_BUILD_DIR "/tests/debugHelp/") + name + L".dll";
}

// Creates the folder and every folder above it.
inline void makeFolders(const std::wstring& path)
{
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

// Writes the file with these bytes, making its folders first.
inline void placeFile(const std::wstring& path, const std::string& bytes)
{
    const size_t last = path.rfind(L'\\');
    makeFolders(path.substr(0, last));
    ASSERT_TRUE(writeFileBytes(path, bytes)) << path;
}

// A minimal well-formed 32-bit DLL image: DOS header (relocation table at 64, new header at
// 128), PE signature, file header for x86, PE32 optional header and one code section.
inline std::string pe32ImageBytes()
{
    std::string bytes(0x400, '\0');
    auto put16 = [&bytes](size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](size_t at, unsigned long value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, (value >> 16) & 0xFFFF);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put16(24, 0x40);
    put32(60, 0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    const size_t file = 0x84;
    put16(file + 0, 0x014C);  // x86
    put16(file + 2, 1);       // one section
    put16(file + 16, 0xE0);   // optional header size
    put16(file + 18, 0x2102); // executable, 32-bit, DLL
    const size_t optional = 0x98;
    put16(optional + 0, 0x10B);
    bytes[optional + 2] = 1;
    put32(optional + 4, 0x200);       // size of code
    put32(optional + 20, 0x1000);     // base of code
    put32(optional + 24, 0x1000);     // base of data
    put32(optional + 28, 0x10000000); // image base
    put32(optional + 32, 0x1000);     // section alignment
    put32(optional + 36, 0x200);      // file alignment
    put16(optional + 40, 4);          // operating system version
    put16(optional + 48, 4);          // subsystem version
    put32(optional + 56, 0x2000);     // size of image
    put32(optional + 60, 0x200);      // size of headers
    put16(optional + 68, 2);          // Windows GUI
    put32(optional + 72, 0x100000);   // stack reserve
    put32(optional + 76, 0x1000);     // stack commit
    put32(optional + 80, 0x100000);   // heap reserve
    put32(optional + 84, 0x1000);     // heap commit
    put32(optional + 92, 16);         // data directories
    const size_t section = optional + 0xE0;
    bytes.replace(section, 5, ".text");
    put32(section + 8, 0x10);        // virtual size
    put32(section + 12, 0x1000);     // virtual address
    put32(section + 16, 0x200);      // raw size
    put32(section + 20, 0x200);      // raw data
    put32(section + 36, 0x60000020); // code, execute, read
    bytes[0x200] = static_cast<char>(0xC3);
    return bytes;
}

// Copies a stand-in into the folder (made when missing) as dbgHelp.dll.
inline void placeDebugHelp(const std::wstring& folder, const wchar_t* standIn)
{
    makeFolders(folder);
    ASSERT_TRUE(CopyFileW(standInPath(standIn).c_str(), (folder + L"\\dbgHelp.dll").c_str(), FALSE))
        << "stand-in " << standIn;
}

inline void placePe32DebugHelp(const std::wstring& folder)
{
    makeFolders(folder);
    ASSERT_TRUE(writeFileBytes(folder + L"\\dbgHelp.dll", pe32ImageBytes()));
}

// A key below HKEY_LOCAL_MACHINE (the sandbox's) with string values (name, text pairs).
inline void setStrings(const std::wstring& key, std::initializer_list<std::pair<const wchar_t*, std::wstring>> values)
{
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &created, nullptr));
    for (const auto& value : values) {
        RegSetValueExW(created, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                       static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(created);
}

// A version key whose Setup names an IDE folder holding an x64 stand-in and the 32-bit remote
// debugger copy, which the registry pass keeps. Returns the IDE folder.
inline std::wstring addRegisteredInstallation(const std::wstring& root, const wchar_t* version, const wchar_t* standIn)
{
    const std::wstring ide = root + L"\\VS" + version + L"\\Common7\\IDE";
    placeDebugHelp(ide, standIn);
    placePe32DebugHelp(ide + L"\\remote debugger\\x86");
    setStrings(std::wstring(L"Software\\Microsoft\\VisualStudio\\") + version + L"\\Setup", {{L"DbgHelp_path", ide}});
    return ide;
}

class DiscoveryScratch {
public:
    DiscoveryScratch()
    {
        emptyVisualStudioInstallations();
        programFiles_ = scratch_.file(L"Program Files");
        programFilesX86_ = scratch_.file(L"Program Files (x86)");
        profile_ = scratch_.file(L"profile");
        programFolder_ = scratch_.file(L"product");
        for (const std::wstring* folder : {&programFiles_, &programFilesX86_, &profile_, &programFolder_})
            makeFolders(*folder);
        discoveryFolders::replaceSpecialFolder(CSIDL_PROGRAM_FILES, programFiles_.c_str());
        discoveryFolders::replaceSpecialFolder(CSIDL_PROGRAM_FILESX86, programFilesX86_.c_str());
        discoveryFolders::replaceSpecialFolder(CSIDL_PROFILE, profile_.c_str());
        discoveryFolders::replaceProgramFile((programFolder_ + L"\\vxProfiler.exe").c_str());
    }
    ~DiscoveryScratch()
    {
        emptyVisualStudioInstallations();
        discoveryFolders::restoreAll();
    }
    DiscoveryScratch(const DiscoveryScratch&) = delete;
    DiscoveryScratch& operator=(const DiscoveryScratch&) = delete;

    const std::wstring& programFiles() const { return programFiles_; }
    const std::wstring& programFilesX86() const { return programFilesX86_; }
    const std::wstring& profile() const { return profile_; }
    const std::wstring& programFolder() const { return programFolder_; }
    // The scratch folder itself, and a path in it.
    const std::wstring& folder() const { return scratch_.folder(); }
    std::wstring file(const std::wstring& name) const { return scratch_.file(name); }

private:
    ScratchFolder scratch_{L"vxDiscovery"};
    std::wstring programFiles_;
    std::wstring programFilesX86_;
    std::wstring profile_;
    std::wstring programFolder_;
};

} // namespace vxtest
