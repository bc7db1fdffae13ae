// The dialog program imports only the libraries its open uses: the rest (shell32 for View and
// the folders of discovery, comdlg32 for Browse, netapi32 and version for the Windows version's
// correction, shell32 for the administrator question) are looked up when their path runs.
#include "support/ProgramImports.h"

#include <gtest/gtest.h>

namespace {

TEST(programImports, theDialogProgramImportsOnlyWhatItsOpenUses)
{
    const std::set<std::string> imports = vxtest::importedLibraries(L"" VX_PROGRAM_PATH);
    EXPECT_EQ((std::set<std::string>{"advapi32.dll", "comctl32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"}),
              imports)
        << testing::PrintToString(imports);
}

} // namespace
