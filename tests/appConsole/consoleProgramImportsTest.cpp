// The console companion imports no library of a rare path: user32 (case rules, traced locks),
// shell32 (folders, the administrator question), comdlg32, netapi32 and version (the Windows
// version's correction) are looked up when their path runs, so `show` loads what a bare
// console program that reads the product key loads.
#include "support/ProgramImports.h"

#include <gtest/gtest.h>

namespace {

TEST(consoleProgramImports, theConsoleProgramImportsNoLibraryOfARarePath)
{
    const std::set<std::string> imports = vxtest::importedLibraries(L"" VX_CONSOLE_PATH);
    ASSERT_TRUE(imports.count("kernel32.dll")) << testing::PrintToString(imports);
    for (const char* rare : {"user32.dll", "shell32.dll", "comdlg32.dll", "comctl32.dll", "netapi32.dll", "version.dll",
                             "ole32.dll", "shlwapi.dll"})
        EXPECT_EQ(0u, imports.count(rare)) << rare << " in " << testing::PrintToString(imports);
}

} // namespace
