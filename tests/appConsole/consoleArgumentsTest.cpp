// The console's command line run whole, as the program runs it: bad lines give the usage on
// standard error, exit code 2 and write nothing (the product key is not even created); help
// lines give the help on standard output.
#include "appConsole/consoleArguments.h"
#include "appConsole/consoleCommands.h"
#include "consoleTestFixture.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const wchar_t kMakerKey[] = L"Software\\Tarnwell";

std::string line(const std::vector<std::wstring>& arguments)
{
    std::string text;
    for (const std::wstring& argument : arguments)
        text += " [" + vxtest::narrowText(argument) + "]";
    return text;
}

class ConsoleArguments : public vxtest::ConsoleTestFixture {};

TEST_F(ConsoleArguments, badLinesGiveTheUsageAndExitCode2AndWriteNothing)
{
    struct Case {
        std::vector<std::wstring> arguments;
        const wchar_t* names; // the error names this text
    };
    const std::wstring longName(300, L'x');
    const Case cases[] = {
        {{}, L"no command"},
        {{L"shwo"}, L"\"shwo\""},
        {{L""}, L"no command \"\""},
        {{L"show", L"extra"}, L"\"extra\""},
        {{L"show", L"--jsn"}, L"\"--jsn\""},
        {{L"select-all", L"now"}, L"\"now\""},
        {{L"deselect-all", L"--json"}, L"\"--json\""}, // only show takes --json
        {{L"reset", L"x"}, L"\"x\""},
        {{L"set"}, L"at least one"},
        {{L"set", L"fhiDebugDoDisassembly"}, L"NAME=on"},
        {{L"set", L"=on"}, L"NAME=on"},
        {{L"set", L"fhiDebugDoDisassembly=yes"}, L"\"yes\""},
        {{L"set", L"fhiDebugDoDisassembly="}, L"\"\""},
        {{L"set", L"fhiDebugDoDisassembly=on", L"noSuchValue=off"},
         L"\"noSuchValue\""}, // the first is not written either
        {{L"set", L"phiDoHeapValidate=on"}, L"fhiDebugValidateFHI"},
        {{L"set", L"fhiDebugLogFileName=on"}, L"\"fhiDebugLogFileName\""},
        {{L"set", L"fhiDebugScanFail=on", L"FHIDEBUGSCANFAIL=off"}, L"named twice"},
        {{L"set", longName + L"=on"}, L"show lists"},
        {{L"log-file"}, L"one PATH"},
        {{L"log-file", L"a", L"b"}, L"one PATH"},
        {{L"log-file", L"--path"}, L"\"--path\""},
        {{L"export"}, L"one FILE"},
        {{L"export", L""}, L"needs a file name"},
        {{L"export", L"a.reg", L"b.reg"}, L"one FILE"},
        {{L"import"}, L"one FILE"},
        {{L"import", L"a.reg", L"--merge"}, L"\"--merge\""},
        {{L"help", L"nothing"}, L"\"nothing\""},
        {{L"help", L"show", L"set"}, L"at most one"},
        {{L"--help", L"nothing"}, L"\"nothing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.arguments));
        EXPECT_EQ(exitBadArguments, run(c.arguments));
        EXPECT_EQ(L"", out_.text());
        EXPECT_EQ(0u, err_.text().find(L"error: ")) << vxtest::narrowText(err_.text());
        EXPECT_NE(std::wstring::npos, err_.text().find(c.names)) << vxtest::narrowText(err_.text());
        EXPECT_NE(std::wstring::npos, err_.text().find(consoleUsageText()));
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kMakerKey)) << "the maker key was created";
    }
}

TEST_F(ConsoleArguments, helpLinesShowTheHelpOnStandardOutputAndTouchNothing)
{
    struct Case {
        std::vector<std::wstring> arguments;
        consoleCommandKind help;
    };
    const Case cases[] = {
        {{L"--help"}, consoleCommandKind::usage},
        {{L"-h"}, consoleCommandKind::usage},
        {{L"/?"}, consoleCommandKind::usage},
        {{L"help"}, consoleCommandKind::usage},
        {{L"HELP", L"help"}, consoleCommandKind::usage},
        {{L"help", L"show"}, consoleCommandKind::show},
        {{L"--help", L"set"}, consoleCommandKind::set},
        {{L"show", L"--help"}, consoleCommandKind::show},
        {{L"show", L"--json", L"-h"}, consoleCommandKind::show},
        {{L"set", L"--help"}, consoleCommandKind::set},
        {{L"set", L"noSuchValue=maybe", L"--help"}, consoleCommandKind::set}, // help wins
        {{L"select-all", L"/?"}, consoleCommandKind::selectAll},
        {{L"deselect-all", L"--help"}, consoleCommandKind::deselectAll},
        {{L"Reset", L"--help"}, consoleCommandKind::reset},
        {{L"log-file", L"--help"}, consoleCommandKind::logFile},
        {{L"help", L"log-file"}, consoleCommandKind::logFile},
        {{L"--version", L"--help"}, consoleCommandKind::version},
        {{L"export", L"--help"}, consoleCommandKind::exportKey},
        {{L"help", L"import"}, consoleCommandKind::importFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(line(c.arguments));
        EXPECT_EQ(exitDone, run(c.arguments));
        EXPECT_EQ(std::wstring(consoleCommandHelp(c.help)), out_.text());
        EXPECT_EQ(L"", err_.text());
        EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kMakerKey));
    }
    // Every command's help starts with its own usage line.
    for (consoleCommandKind kind :
         {consoleCommandKind::show, consoleCommandKind::set, consoleCommandKind::selectAll,
          consoleCommandKind::deselectAll, consoleCommandKind::reset, consoleCommandKind::logFile,
          consoleCommandKind::version, consoleCommandKind::exportKey, consoleCommandKind::importFile}) {
        const std::wstring help = consoleCommandHelp(kind);
        EXPECT_EQ(0u, help.find(std::wstring(L"usage: vxFunctionHookControllerCli ") + consoleCommandName(kind)))
            << vxtest::narrowText(help);
    }
}

TEST_F(ConsoleArguments, goodLinesAreReadIntoTheirCommand)
{
    std::vector<const wchar_t*> argv = {L"cli", L"set", L"fhiDebugScanFail=ON", L"phiHideFilenames=0",
                                        L"debugdllmainhook=1"};
    consoleCommand command;
    std::wstring error;
    ASSERT_TRUE(parseConsoleArguments(static_cast<int>(argv.size()), argv.data(), command, error))
        << vxtest::narrowText(error);
    EXPECT_EQ(consoleCommandKind::set, command.kind);
    ASSERT_EQ(3u, command.switches.size());
    EXPECT_EQ(1u, command.switches[0].state);
    EXPECT_EQ(0u, command.switches[1].state);
    EXPECT_EQ(1u, command.switches[2].state);

    argv = {L"cli", L"log-file", L"--", L"--odd name.txt"};
    ASSERT_TRUE(parseConsoleArguments(static_cast<int>(argv.size()), argv.data(), command, error))
        << vxtest::narrowText(error);
    EXPECT_EQ(consoleCommandKind::logFile, command.kind);
    EXPECT_EQ(L"--odd name.txt", command.path);

    argv = {L"cli", L"log-file", L""};
    ASSERT_TRUE(parseConsoleArguments(static_cast<int>(argv.size()), argv.data(), command, error))
        << vxtest::narrowText(error);
    EXPECT_EQ(L"", command.path);

    argv = {L"cli", L"show", L"--JSON"};
    ASSERT_TRUE(parseConsoleArguments(static_cast<int>(argv.size()), argv.data(), command, error))
        << vxtest::narrowText(error);
    EXPECT_TRUE(command.json);
}

} // namespace

namespace {

// Random command lines built from the pieces a real one has, each piece damaged now and then:
// every line is read or refused with a reason, never with a crash or a hang, and no single
// allocation grows beyond a small multiple of the line's size.
TEST(ConsoleArgumentsMutation, randomLinesAreReadOrRefusedWithAReason)
{
    const std::vector<std::wstring> pieces = {L"show",
                                              L"set",
                                              L"select-all",
                                              L"deselect-all",
                                              L"reset",
                                              L"log-file",
                                              L"export",
                                              L"import",
                                              L"collect",
                                              L"--output",
                                              L"--no-redact",
                                              L"--log-bytes",
                                              L"16777216",
                                              L"99999999999999999999",
                                              L"help",
                                              L"--help",
                                              L"-h",
                                              L"/?",
                                              L"--version",
                                              L"--json",
                                              L"--",
                                              L"",
                                              L"fhiDebugDoDisassembly=on",
                                              L"phiHideFilenames=off",
                                              L"debugDllMainHook=1",
                                              L"fhiDebugValidateFHI=0",
                                              L"phiDoHeapValidate=on",
                                              L"C:\\logs\\hook.txt",
                                              L"=",
                                              L"x=",
                                              L"=on",
                                              L"\xd800",
                                              L"Stra\x00df"
                                              L"e",
                                              std::wstring(300, L'p')};
    std::mt19937 random(20261218);
    auto pick = [&random](size_t count) { return static_cast<size_t>(random() % count); };
    vxtest::LargestAllocation watch;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::wstring> line;
        const size_t count = pick(6);
        for (size_t i = 0; i < count; ++i) {
            std::wstring piece = pieces[pick(pieces.size())];
            switch (pick(4)) {
            case 0: // replace a character
                if (!piece.empty())
                    piece[pick(piece.size())] = static_cast<wchar_t>(1 + pick(0xFFFF));
                break;
            case 1: // cut
                piece.resize(pick(piece.size() + 1));
                break;
            default:
                break;
            }
            line.push_back(piece);
        }
        std::vector<const wchar_t*> argv = {L"cli"};
        size_t chars = 0;
        for (const std::wstring& argument : line) {
            argv.push_back(argument.c_str());
            chars += argument.size() + 1;
        }
        consoleCommand command;
        std::wstring error;
        watch.restart();
        const BOOL read = parseConsoleArguments(static_cast<int>(argv.size()), argv.data(), command, error);
        if (vxtest::LargestAllocation::available()) {
            ASSERT_LE(watch.largest(), 8 * chars * sizeof(wchar_t) + 4096) << "round " << round;
        }
        if (!read) {
            ASSERT_FALSE(error.empty()) << "round " << round;
            continue;
        }
        if (command.kind == consoleCommandKind::collect && !command.help) {
            ASSERT_LE(command.logBytes, kMaxCollectLogBytes) << "round " << round;
        }
        if (command.kind == consoleCommandKind::set && !command.help) {
            ASSERT_FALSE(command.switches.empty());
            for (const optionSwitch& change : command.switches) {
                ASSERT_LT(change.box, kHookOptionBoxCount);
                ASSERT_LE(change.state, 1u);
            }
        }
    }
}

} // namespace
