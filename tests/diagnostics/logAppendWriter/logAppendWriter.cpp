// One writer process of the log append tests:
//   logAppendWriter PROCESS FILE EVENT
// waits for the named manual-reset event, then appends its lines (logAppendLine.h) to FILE from
// four threads at once, each through another road of the log file writer. Exit code 0 when
// every thread wrote all its lines, 1 on bad arguments, 2 when the event cannot be opened.
#include "diagnostics/logFile.h"
#include "logAppendLine.h"

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

struct threadWork {
    int process;
    int thread;
    const wchar_t* file;
    HANDLE start; // every thread begins when it is set
};

DWORD WINAPI writeLines(LPVOID parameter)
{
    const threadWork& work = *static_cast<const threadWork*>(parameter);
    logFile own;
    own.setFileName(work.file);
    WaitForSingleObject(work.start, 60000);
    for (int n = 0; n < logAppend::kLines; ++n) {
        const std::string text = logAppend::lineText(work.process, work.thread, n);
        const DWORD64 value = logAppend::lineValue(work.process, work.thread, n);
        switch (work.thread) {
        case 0:
            logFile::writeToLogFile(work.file, text.c_str(), value);
            break;
        case 1:
            own.appendTextValueLine(text.c_str(), value, TRUE);
            break;
        case 2: {
            const std::wstring wide(text.begin(), text.end());
            own.appendTraceLine(wide.c_str(), value, nullptr, nullptr, static_cast<DWORD>(n),
                                static_cast<DWORD>(work.process), FALSE);
            break;
        }
        default:
            own.appendText(text.c_str(), FALSE);
            break;
        }
    }
    own.closeFile();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 1;
    const int process = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    const wchar_t* file = argv[2];
    HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (start == nullptr)
        return 2;
    logFile::setLoggingEnabled(1);
    threadWork work[logAppend::kThreads];
    HANDLE threads[logAppend::kThreads];
    for (int t = 0; t < logAppend::kThreads; ++t) {
        work[t] = {process, t, file, start};
        threads[t] = CreateThread(nullptr, 0, writeLines, &work[t], 0, nullptr);
        if (threads[t] == nullptr)
            writeLines(&work[t]); // no thread: the lines are still written
    }
    for (HANDLE thread : threads)
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    logFile::closeSharedLogFile();
    CloseHandle(start);
    return 0;
}
