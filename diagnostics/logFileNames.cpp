// Anonymised function and file names, and the file of the timing lines.
#include "diagnostics/lastErrorKeeper.h"
#include "diagnostics/logFile.h"
#include "diagnostics/stubCriticalSection.h"
#include "diagnostics/stubSingleLock.h"
#include "platform/support/stubMapStringToPtr.h"

namespace {

// One map from name to running number with its own lock. The map is made at program start and
// never destroyed: names keep their numbers to the end of the process, also while other
// objects are being destroyed at exit.
struct nameNumbers {
    stubCriticalSection lock;
    stubMapStringToPtr* const map = new stubMapStringToPtr(10);

    DWORD numberOf(const wchar_t* name)
    {
        stubSingleLock guard(&lock, TRUE);
        void* found = nullptr;
        if (map->Lookup(name, found))
            return static_cast<DWORD>(reinterpret_cast<INT_PTR>(found));
        DWORD number = static_cast<DWORD>(map->GetCount()) + 1;
        // A name the map cannot keep (no memory) is shown as number 0, which no name has: had
        // it the next number, the next new name would get that number too.
        if (!map->SetAt(name, reinterpret_cast<void*>(static_cast<INT_PTR>(number))))
            return 0;
        return number;
    }
};

nameNumbers functionNameNumbers;
nameNumbers fileNameNumbers;

// prefix followed by "0x" and the number as 8 lower-case hexadecimal digits.
template <class Char> void formatNumbered(Char* out, const char* prefix, DWORD number)
{
    static const char hexDigits[] = "0123456789abcdef";
    int used = 0;
    for (const char* p = prefix; *p != '\0'; ++p)
        out[used++] = static_cast<Char>(*p);
    out[used++] = static_cast<Char>('0');
    out[used++] = static_cast<Char>('x');
    for (int i = 7; i >= 0; --i)
        out[used++] = static_cast<Char>(hexDigits[(number >> (4 * i)) & 0xf]);
    out[used] = 0;
}

void buildInto(nameNumbers& numbers, const char* prefix, const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    if (buffer == nullptr || bufferChars == 0)
        return;
    buffer[0] = L'\0';
    if (name == nullptr)
        return;
    wchar_t text[64];
    formatNumbered(text, prefix, numbers.numberOf(name));
    lstrcpynW(buffer, text, static_cast<int>(bufferChars));
}

void writeNumbered(nameNumbers& numbers, const char* prefix, const wchar_t* fileName, const wchar_t* name)
{
    if (logFile::getLoggingEnabled() == 0 || fileName == nullptr || name == nullptr)
        return;
    char text[64];
    formatNumbered(text, prefix, numbers.numberOf(name));
    logFile::writeToLogFile(fileName, static_cast<const char*>(text));
}

stubCriticalSection timingLogFileLock;
stubString timingLogFile; // empty: none

} // namespace

void logFile::anonymiseFunctionName(const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    lastErrorKeeper keep;
    buildInto(functionNameNumbers, "Function_", name, buffer, bufferChars);
}

void logFile::anonymiseFileName(const wchar_t* name, wchar_t* buffer, DWORD bufferChars)
{
    lastErrorKeeper keep;
    buildInto(fileNameNumbers, "FilenameMap_", name, buffer, bufferChars);
}

void logFile::writeAnonymisedFunctionName(const wchar_t* fileName, const wchar_t* name)
{
    lastErrorKeeper keep;
    writeNumbered(functionNameNumbers, "Function_", fileName, name);
}

void logFile::writeAnonymisedFunctionName(const wchar_t* fileName, const char* name)
{
    lastErrorKeeper keep;
    if (logFile::getLoggingEnabled() == 0 || name == nullptr)
        return;
    stubString wide(name);
    writeNumbered(functionNameNumbers, "Function_", fileName, wide);
}

void logFile::writeAnonymisedFunctionName(const wchar_t* fileName, const stubString& name)
{
    lastErrorKeeper keep;
    writeNumbered(functionNameNumbers, "Function_", fileName, name);
}

void logFile::writeAnonymisedFileName(const wchar_t* fileName, const wchar_t* name)
{
    lastErrorKeeper keep;
    writeNumbered(fileNameNumbers, "Filename_", fileName, name);
}

void logFile::setTimingLogFile(const wchar_t* fileName)
{
    lastErrorKeeper keep;
    stubSingleLock guard(&timingLogFileLock, TRUE);
    timingLogFile = fileName; // null gives the empty string
}

stubString logFile::getTimingLogFile()
{
    lastErrorKeeper keep;
    stubSingleLock guard(&timingLogFileLock, TRUE);
    return timingLogFile;
}
