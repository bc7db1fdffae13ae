// Many processes, and many threads in each, append to one log file at once: every line must be
// in the file exactly once and whole. The writers are processes of their own
// (logAppendWriter/, built beside the test programs), started together by one event.
#include "logAppendLine.h"
#include "platform/support/uniqueHandle.h"
#include "support/BuildPaths.h"
#include "support/ScratchFolder.h"
#include "support/startProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::wstring writerProgram()
{
    return vxtest::windowsPathOf(VX_BUILD_DIR "/tests/logAppend/logAppendWriter.exe");
}

} // namespace

TEST(LogFileAppendTest, LinesOfManyProcessesAndThreadsAreEachInTheFileOnceAndWhole)
{
    vxtest::ScratchFolder folder(L"vxLogAppend");
    const std::wstring path = folder.file(L"shared.log");
    const std::wstring eventName = L"vxLogAppendStart_" + std::to_wstring(GetCurrentProcessId());
    // Manual reset and created unset: one SetEvent lets through the writers that already wait as
    // well as those that reach their wait later. The process id in the name keeps two test runs at
    // the same time from starting each other's writers.
    const uniqueKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(start.get() != nullptr);

    std::vector<uniqueKernelHandle> writers;
    for (int p = 0; p < logAppend::kProcesses; ++p) {
        const std::wstring program = writerProgram();
        // The quotes keep a path with spaces one argument, so that the writer counts its four. The
        // line is a string of its own because CreateProcessW may write into the buffer it is
        // given.
        std::wstring commandLine = L"\"" + program + L"\" " + std::to_wstring(p) + L" \"" + path + L"\" " + eventName;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        ASSERT_TRUE(vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &started))
            << "writer " << p << ": error " << GetLastError();
        CloseHandle(started.hThread);
        writers.emplace_back(started.hProcess);
    }
    SetEvent(start.get());
    for (size_t p = 0; p < writers.size(); ++p) {
        ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(writers[p].get(), 240000)) << "writer " << p;
        DWORD exitCode = 99;
        GetExitCodeProcess(writers[p].get(), &exitCode);
        EXPECT_EQ(0u, exitCode) << "writer " << p;
    }

    // The key is the whole line and the value how often it was found. Process, thread and number
    // are part of each text, so the 8 * 4 * 5000 = 160000 keys all differ.
    std::unordered_map<std::string, int> seen;
    seen.reserve(logAppend::kProcesses * logAppend::kThreads * logAppend::kLines);
    for (int p = 0; p < logAppend::kProcesses; ++p)
        for (int t = 0; t < logAppend::kThreads; ++t)
            for (int n = 0; n < logAppend::kLines; ++n)
                seen.emplace(logAppend::expectedLine(p, t, n), 0);

    const std::string text = vxtest::readFileBytes(path);
    size_t lines = 0;
    size_t foreign = 0;
    size_t twice = 0;
    std::string firstForeign;
    for (size_t at = 0; at < text.size();) {
        // The line end stays part of the piece, as in expectedLine. A rest without "\r\n" is taken
        // up to the end of the file and counts as foreign, since the expected lines all end in
        // "\r\n".
        size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(at, end - at);
        at = end;
        ++lines;
        auto found = seen.find(line);
        if (found == seen.end()) {
            if (foreign++ == 0)
                firstForeign = line.substr(0, 200);
            continue;
        }
        // Counts a repeated line once, when its count reaches 2; a third copy shows in the number
        // of lines.
        if (++found->second == 2)
            ++twice;
    }
    size_t missing = 0;
    std::string someMissing;
    // The count is raised for each line not found, but only the first five add their text to the
    // message.
    for (const auto& entry : seen)
        if (entry.second == 0 && ++missing <= 5)
            someMissing += entry.first.substr(0, 20) + "; ";
    EXPECT_EQ(seen.size(), lines) << "lines in the file (" << text.size() << " bytes)";
    EXPECT_EQ(0u, foreign) << "lines that are no writer's whole line; the first: " << firstForeign;
    EXPECT_EQ(0u, twice) << "lines written more than once";
    EXPECT_EQ(0u, missing) << "lines missing, among them: " << someMissing;
}
