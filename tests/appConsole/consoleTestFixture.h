#pragma once
// The console's commands run in this process, as the program runs them, in the registry and
// product folder sandbox: run() takes the arguments after the program's name and keeps what
// the command wrote to standard output and standard error.
#include "appConsole/consoleCommands.h"
#include "support/ProductFolderSandbox.h"

#include <string>
#include <vector>

namespace vxtest {

class ConsoleTestFixture : public ProductFolderSandbox {
protected:
    int run(const std::vector<std::wstring>& arguments)
    {
        std::vector<const wchar_t*> argv = {L"vxFunctionHookControllerCli.exe"};
        for (const std::wstring& argument : arguments)
            argv.push_back(argument.c_str());
        out_ = textOutput();
        err_ = textOutput();
        return runConsoleCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
    }

    textOutput out_;
    textOutput err_;
};

// ASCII for test messages; other characters become '?'.
inline std::string narrowText(const std::wstring& text)
{
    std::string result;
    for (wchar_t ch : text)
        result += ch < 128 ? static_cast<char>(ch) : '?';
    return result;
}

} // namespace vxtest
