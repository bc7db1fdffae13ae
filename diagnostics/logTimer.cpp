#include "diagnostics/logTimer.h"

#include "diagnostics/lastErrorKeeper.h"
#include "diagnostics/logFile.h"

namespace {

LONGLONG counterNow()
{
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now))
        return 0;
    return now.QuadPart;
}

} // namespace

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
    if (!file.IsEmpty()) {
        const wchar_t* name = file;
        if (m_text != nullptr) {
            logFile::writeToLogFile(name, m_text);
            logFile::writeToLogFile(name, " ");
        }
        if (m_secondText != nullptr) {
            logFile::writeToLogFile(name, m_secondText);
            logFile::writeToLogFile(name, " ");
        }
        char hex[19];
        static const char hexDigits[] = "0123456789abcdef";
        hex[0] = '0';
        hex[1] = 'x';
        for (int i = 0; i < 16; ++i)
            hex[2 + i] = hexDigits[(static_cast<DWORD64>(elapsed) >> (4 * (15 - i))) & 0xf];
        hex[18] = '\0';
        logFile::writeToLogFile(name, static_cast<const char*>(hex));
        logFile::writeToLogFile(name, "\r\n");
    }
    m_text = nullptr;
    m_secondText = nullptr;
}
