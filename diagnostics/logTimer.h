#pragma once
// Times a stretch of work in performance-counter ticks for the timing log file
// (logFile::setTimingLogFile). The texts are not owned: they must outlive the timer or stop().
#include <windows.h>

class logTimer {
public:
    logTimer();
    explicit logTimer(const char* text);
    logTimer(const char* text, const char* secondText);

    // When a timing log file is set, writes: the first text and " " (if given), the second text
    // and " " (if given), the ticks since construction as 64-bit hexadecimal, "\r\n". Then
    // forgets both texts.
    void stop();

    LONGLONG startCount() const { return m_start; }

private:
    void writeLine(const wchar_t* fileName, DWORD64 ticks) const; // in one write

    const char* m_text;       // not owned, may be null
    const char* m_secondText; // not owned, may be null
    LONGLONG m_start;         // performance counter at construction; 0 when unavailable
};
