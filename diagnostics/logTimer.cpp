#include "diagnostics/logTimer.h"

#include "diagnostics/lastErrorKeeper.h"
#include "diagnostics/logFile.h"

#include <cstring>

namespace {

LONGLONG counterNow()
{
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now))
        return 0;
    return now.QuadPart;
}

// Adds text to the line when it fits; false (the line unchanged) when it does not.
bool addToLine(char* line, size_t size, size_t& used, const char* text)
{
    const size_t length = strlen(text);
    if (length >= size - used)
        return false;
    memcpy(line + used, text, length + 1);
    used += length;
    return true;
}

} // namespace

void logTimer::writeLine(const wchar_t* fileName, DWORD64 ticks) const
{
    char hex[19];
    static const char hexDigits[] = "0123456789abcdef";
    hex[0] = '0';
    hex[1] = 'x';
    for (int i = 0; i < 16; ++i)
        hex[2 + i] = hexDigits[(ticks >> (4 * (15 - i))) & 0xf];
    hex[18] = '\0';
    // The line goes to the file in one write, so that other writers' lines never land inside
    // it; texts too long for the line buffer are written piece by piece as before.
    char line[1024];
    size_t used = 0;
    line[0] = '\0';
    bool fits = true;
    if (m_text != nullptr)
        fits = addToLine(line, sizeof line, used, m_text) && addToLine(line, sizeof line, used, " ");
    if (fits && m_secondText != nullptr)
        fits = addToLine(line, sizeof line, used, m_secondText) && addToLine(line, sizeof line, used, " ");
    fits = fits && addToLine(line, sizeof line, used, hex) && addToLine(line, sizeof line, used, "\r\n");
    if (fits) {
        logFile::writeToLogFile(fileName, static_cast<const char*>(line));
        return;
    }
    if (m_text != nullptr) {
        logFile::writeToLogFile(fileName, m_text);
        logFile::writeToLogFile(fileName, " ");
    }
    if (m_secondText != nullptr) {
        logFile::writeToLogFile(fileName, m_secondText);
        logFile::writeToLogFile(fileName, " ");
    }
    logFile::writeToLogFile(fileName, static_cast<const char*>(hex));
    logFile::writeToLogFile(fileName, "\r\n");
}

logTimer::logTimer() : logTimer(nullptr, nullptr) {}

logTimer::logTimer(const char* text) : logTimer(text, nullptr) {}

logTimer::logTimer(const char* text, const char* secondText) : m_text(text), m_secondText(secondText), m_start(0)
{
    lastErrorKeeper keep;
    m_start = counterNow();
}

void logTimer::stop()
{
    lastErrorKeeper keep;
    LONGLONG elapsed = counterNow() - m_start;
    stubString file = logFile::getTimingLogFile();
    if (!file.IsEmpty())
        writeLine(file, static_cast<DWORD64>(elapsed));
    m_text = nullptr;
    m_secondText = nullptr;
}
