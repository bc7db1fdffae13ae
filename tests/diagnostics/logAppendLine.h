#pragma once
// The lines of the log append tests, shared by the writer process and the test that checks the
// file: line `number` of thread `thread` of writer process `process`, as the writer's road for
// that thread writes it. Each thread takes another road through the log file writer:
//   0  the shared writer "text, value" (opens and closes the file for each line)
//   1  an object of its own, text and value, closing the file after each line
//   2  an object of its own, a wide trace line (text as bytes), leaving the file open
//   3  an object of its own, a long narrow text (longer than a short line's buffer), left open
#include <windows.h>

#include <cstdio>
#include <string>

namespace logAppend {

const int kProcesses = 8;
const int kThreads = 4;
const int kLines = 5000;

// The text of the line before its value: it names the line, so that a line can be told from
// every other one.
inline std::string lineText(int process, int thread, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, "p%d t%d n%05d", process, thread, number);
    std::string line = text;
    if (thread == 3)
        line += " " + std::string(600, static_cast<char>('a' + (number + process) % 26)) + "\r\n";
    return line;
}

// The value written with the line: the same three numbers.
inline DWORD64 lineValue(int process, int thread, int number)
{
    return (static_cast<DWORD64>(process) << 40) | (static_cast<DWORD64>(thread) << 32) | static_cast<DWORD64>(number);
}

inline std::string hex(DWORD64 value, int digits)
{
    char text[24];
    if (digits == 8)
        std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    else
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The whole line as it must appear in the file, line end included.
inline std::string expectedLine(int process, int thread, int number)
{
    const std::string text = lineText(process, thread, number);
    const DWORD64 value = lineValue(process, thread, number);
    switch (thread) {
    case 0:
    case 1:
        return text + " " + hex(value, 16) + "\r\n";
    case 2:
        return text + " " + hex(value, 16) + " timestamp:" + hex(static_cast<DWORD>(number), 8) +
               " threadid:" + hex(static_cast<DWORD>(process), 8) + "\r\n";
    default:
        return text;
    }
}

} // namespace logAppend
