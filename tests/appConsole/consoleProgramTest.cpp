// The built console program itself: a 64-bit console program with its own version information,
// linked statically, whose exit codes and output a script sees. Only commands that touch no
// registry run here (this prefix's product key must stay untouched); the commands that read and
// write it run in the dialog tests' prefix (tests/gui).
#include "support/ConsoleProgram.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The program's bytes.
std::string programBytes()
{
    const std::wstring path = vxtest::consolePath();
    std::ifstream file(std::string(path.begin(), path.end()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ConsoleProgram, isA64BitConsoleProgramWithoutRuntimeLibrariesBesideIt)
{
    const std::string bytes = programBytes();
    ASSERT_GT(bytes.size(), 0x400u);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    ASSERT_LT(static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64), bytes.size());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    EXPECT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR64_MAGIC, nt->OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_CUI, nt->OptionalHeader.Subsystem);
    for (const char* runtime : {"libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"})
        EXPECT_EQ(std::string::npos, bytes.find(runtime)) << "imports " << runtime;
}

TEST(ConsoleProgram, hasVersionOneZeroZeroOneAndItsOwnNames)
{
    const std::wstring path = vxtest::consolePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(1, 0), fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(1, 0), fixed->dwProductVersionLS);
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\OriginalFilename",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(L"vxFunctionHookControllerCli.exe"), text);
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                               &length));
    EXPECT_EQ(std::wstring(L"1, 0, 0, 1"), text);
}

TEST(ConsoleProgram, aScriptSeesTheExitCodesAndTheTexts)
{
    struct Case {
        std::vector<std::wstring> arguments;
        DWORD exitCode;
        const char* starts; // the output starts with this
    };
    const Case cases[] = {
        {{L"--version"}, 0, "vxFunctionHookControllerCli 1.0.0.1\r\n"},
        {{L"--help"}, 0, "usage: vxFunctionHookControllerCli COMMAND"},
        {{L"show", L"--help"}, 0, "usage: vxFunctionHookControllerCli show [--json]"},
        {{}, 2, "error: no command given."},
        {{L"set", L"noSuchValue=on"}, 2, "error: no option is stored under \"noSuchValue\""},
        {{L"log-file", L"a", L"b"}, 2, "error: log-file takes one PATH."},
    };
    for (const Case& c : cases) {
        vxtest::ConsoleRun run = vxtest::runConsole(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.starts;
        EXPECT_EQ(0u, run.output.find(c.starts)) << run.output;
    }
}

// A file or a pipe gets UTF-8: the error names a non-ASCII argument with its own characters.
TEST(ConsoleProgram, outputToAPipeIsUtf8)
{
    vxtest::ConsoleRun run = vxtest::runConsole({L"set", L"Stra\x00df"
                                                         L"e\x20ac=on"});
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("\"Stra\xc3\x9f"
                                                 "e\xe2\x82\xac\""))
        << run.output;
}

} // namespace
