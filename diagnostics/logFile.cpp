#include "diagnostics/logFile.h"

#include "diagnostics/lastErrorKeeper.h"
#include "diagnostics/stubCriticalSection.h"
#include "diagnostics/stubSingleLock.h"
#include "platform/support/stubHeap.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace {

std::atomic<int> loggingEnabled{0};
std::atomic<int> reportErrors{1};
std::atomic<DWORD> lastOpenError{0};
std::atomic<HANDLE> logHeap{nullptr};

HANDLE getLogHeap()
{
    HANDLE heap = logHeap.load();
    if (heap != nullptr)
        return heap;
    HANDLE created = HeapCreate(0, 0x10000, 0);
    if (created == nullptr)
        return nullptr;
    if (!logHeap.compare_exchange_strong(heap, created)) {
        HeapDestroy(created); // another thread was first
        return heap;
    }
    twlHeaps::addHeap(created);
    return created;
}

// "0x" and `digits` lower-case hexadecimal digits, most significant first.
void formatHex(char* out, DWORD64 value, int digits)
{
    static const char hexDigits[] = "0123456789abcdef";
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < digits; ++i)
        out[2 + i] = hexDigits[(value >> (4 * (digits - 1 - i))) & 0xf];
    out[2 + digits] = '\0';
}

#ifdef _MSC_VER
// Closing a bad handle raises an exception under a debugger; it is ignored.
void closeIgnoringFaults(HANDLE handle)
{
    __try {
        CloseHandle(handle);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
    }
}
#else
void closeIgnoringFaults(HANDLE handle)
{
    CloseHandle(handle);
}
#endif

} // namespace

// The shared log file of the static writers with its lock and the in-progress flag.
struct sharedLogFileHolder {
    stubCriticalSection lock;
    std::atomic<LONG> writeInProgress{0};
    logFile file;

    ~sharedLogFileHolder()
    {
        // At exit the system closes the handle with the process.
        if (loggingEnabled.load() != 0) {
            file.m_hFile = INVALID_HANDLE_VALUE;
            file.releaseFileName();
        }
    }
};

namespace {

sharedLogFileHolder sharedLogFile;

// The pattern of every static writer: drop the output while another write runs, otherwise
// write under the log writer lock.
template <class Body> void sharedWrite(const wchar_t* traceName, const wchar_t* fileName, Body body)
{
    lastErrorKeeper keep;
    if (loggingEnabled.load() == 0 || fileName == nullptr)
        return;
    if (sharedLogFile.writeInProgress.load() != 0)
        return;
    stubSingleLock guard(&sharedLogFile.lock, TRUE, traceName);
    sharedLogFile.writeInProgress.store(1);
    sharedLogFile.file.setFileName(fileName);
    body(sharedLogFile.file);
    sharedLogFile.writeInProgress.store(0);
}

} // namespace

// ---- One file -------------------------------------------------------------------------------

logFile::logFile() : m_fileName(nullptr), m_hFile(INVALID_HANDLE_VALUE) {}

logFile::~logFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        closeHandleNow();
    releaseFileName();
}

BOOL logFile::openFile()
{
    lastErrorKeeper keep;
    return openForWrite();
}

BOOL logFile::openForWrite()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        return TRUE;
    if (m_fileName == nullptr) {
        lastOpenError.store(ERROR_INVALID_NAME);
        return FALSE;
    }
    // Default security: the file gets the access of the folder it is created in.
    m_hFile = CreateFileW(m_fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile != INVALID_HANDLE_VALUE)
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
    else
        m_hFile = CreateFileW(m_fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        lastOpenError.store(GetLastError());
        return FALSE;
    }
    return TRUE;
}

void logFile::closeFile()
{
    lastErrorKeeper keep;
    if (loggingEnabled.load() != 0 && m_hFile != INVALID_HANDLE_VALUE)
        closeHandleNow();
}

void logFile::closeHandleNow()
{
    SetEndOfFile(m_hFile);
    closeIgnoringFaults(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    lastOpenError.store(0);
}

BOOL logFile::isOpen() const
{
    return m_hFile != INVALID_HANDLE_VALUE;
}

void logFile::setFileName(const wchar_t* name)
{
    lastErrorKeeper keep;
    if (m_fileName != nullptr && name != nullptr && wcscmp(m_fileName, name) == 0)
        return;
    if (m_fileName == nullptr && name == nullptr)
        return;
    if (m_hFile != INVALID_HANDLE_VALUE)
        closeHandleNow(); // the open file belongs to the old name
    releaseFileName();
    if (name == nullptr)
        return;
    HANDLE heap = getLogHeap();
    if (heap == nullptr)
        return;
    size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
    m_fileName = static_cast<wchar_t*>(HeapAlloc(heap, 0, bytes));
    if (m_fileName != nullptr)
        memcpy(m_fileName, name, bytes);
}

void logFile::setFileName(const stubString& name)
{
    setFileName(static_cast<const wchar_t*>(name));
}

void logFile::releaseFileName()
{
    if (m_fileName == nullptr)
        return;
    HANDLE heap = logHeap.load();
    if (heap != nullptr)
        HeapFree(heap, 0, m_fileName);
    m_fileName = nullptr;
}

void logFile::writeRaw(const void* bytes, DWORD count)
{
    if (loggingEnabled.load() == 0 || m_hFile == INVALID_HANDLE_VALUE || count == 0)
        return;
    DWORD written = 0;
    WriteFile(m_hFile, bytes, count, &written, nullptr); // write errors are ignored
}

void logFile::writeText(const char* text)
{
    lastErrorKeeper keep;
    if (text != nullptr)
        writeRaw(text, static_cast<DWORD>(strlen(text)));
}

void logFile::writeText(const wchar_t* text)
{
    lastErrorKeeper keep;
    if (text != nullptr)
        writeRaw(text, static_cast<DWORD>(wcslen(text) * sizeof(wchar_t)));
}

void logFile::writeText(const stubString& text)
{
    lastErrorKeeper keep;
    writeRaw(static_cast<const wchar_t*>(text), static_cast<DWORD>(text.GetLength()) * sizeof(wchar_t));
}

void logFile::writeTextAsBytes(const wchar_t* text)
{
    lastErrorKeeper keep;
    if (text == nullptr)
        return;
    char chunk[256];
    DWORD used = 0;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        chunk[used++] = static_cast<char>(*p & 0xff);
        if (used == sizeof chunk) {
            writeRaw(chunk, used);
            used = 0;
        }
    }
    writeRaw(chunk, used);
}

void logFile::writeBytes(const void* bytes, DWORD count)
{
    lastErrorKeeper keep;
    if (bytes != nullptr)
        writeRaw(bytes, count);
}

void logFile::writeDecimal(int value)
{
    lastErrorKeeper keep;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", value);
    writeRaw(text, static_cast<DWORD>(length));
}

void logFile::writeHex32(DWORD value)
{
    lastErrorKeeper keep;
    char text[11];
    formatHex(text, value, 8);
    writeRaw(text, 10);
}

void logFile::writeHex64(DWORD64 value)
{
    lastErrorKeeper keep;
    char text[19];
    formatHex(text, value, 16);
    writeRaw(text, 18);
}

void logFile::writeBlanks(int count)
{
    lastErrorKeeper keep;
    char blanks[64];
    memset(blanks, ' ', sizeof blanks);
    while (count > 0) {
        DWORD now = count < static_cast<int>(sizeof blanks) ? static_cast<DWORD>(count) : sizeof blanks;
        writeRaw(blanks, now);
        count -= static_cast<int>(now);
    }
}

BOOL logFile::beginAppend()
{
    // A composed write is a writer like the static ones: while logging is off it touches no
    // file at all (it would otherwise create the file and, since closing needs logging on,
    // leave it open).
    if (loggingEnabled.load() == 0)
        return FALSE;
    openForWrite();
    return TRUE;
}

void logFile::finish(BOOL closeAfter)
{
    if (closeAfter)
        closeFile();
}

void logFile::appendBlanks(int count, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeBlanks(count);
    finish(closeAfter);
}

void logFile::appendText(const char* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeText(text);
    finish(closeAfter);
}

void logFile::appendText(const wchar_t* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeText(text);
    finish(closeAfter);
}

void logFile::appendText(const stubString& text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeText(text);
    finish(closeAfter);
}

void logFile::appendTextAsBytes(const wchar_t* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeTextAsBytes(text);
    finish(closeAfter);
}

void logFile::appendBytes(const void* bytes, DWORD count, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeBytes(bytes, count);
    finish(closeAfter);
}

void logFile::appendDecimalLine(int value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeDecimal(value);
    writeText("\r\n");
    finish(closeAfter);
}

void logFile::appendHex32Line(DWORD value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeHex32(value);
    writeText("\r\n");
    finish(closeAfter);
}

void logFile::appendHex64Line(DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeHex64(value);
    writeText("\r\n");
    finish(closeAfter);
}

void logFile::appendTextValueLine(const char* text, DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeText(text);
    writeText(" ");
    writeHex64(value);
    writeText("\r\n");
    finish(closeAfter);
}

void logFile::appendTextValueLine(const wchar_t* text, DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeTextAsBytes(text);
    writeText(" ");
    writeHex64(value);
    writeText("\r\n");
    finish(closeAfter);
}

namespace {

// The part of a trace line after its text.
void writeTraceTail(logFile& file, DWORD64 value, const DWORD64* newValue, const DWORD64* heap, DWORD timeStamp,
                    DWORD threadId)
{
    file.writeText(" ");
    file.writeHex64(value);
    if (newValue != nullptr) {
        file.writeText(" -> ");
        file.writeHex64(*newValue);
    }
    if (heap != nullptr) {
        file.writeText(" heap:");
        file.writeHex64(*heap);
    }
    file.writeText(" timestamp:");
    file.writeHex32(timeStamp);
    file.writeText(" threadid:");
    file.writeHex32(threadId);
    file.writeText("\r\n");
}

} // namespace

void logFile::appendTraceLine(const char* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap,
                              DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeText(text);
    writeTraceTail(*this, value, newValue, heap, timeStamp, threadId);
    finish(closeAfter);
}

void logFile::appendTraceLine(const wchar_t* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap,
                              DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    writeTextAsBytes(text);
    writeTraceTail(*this, value, newValue, heap, timeStamp, threadId);
    finish(closeAfter);
}

void logFile::deleteLogFile(const wchar_t* fileName)
{
    lastErrorKeeper keep;
    if (loggingEnabled.load() != 0 && fileName != nullptr)
        DeleteFileW(fileName);
}

// ---- Process-wide switches --------------------------------------------------------------------

int logFile::getLoggingEnabled()
{
    return loggingEnabled.load();
}

void logFile::setLoggingEnabled(int enabled)
{
    loggingEnabled.store(enabled);
}

void logFile::setReportErrors(int report)
{
    reportErrors.store(report);
}

DWORD logFile::getLastOpenError()
{
    return lastOpenError.load();
}

// ---- Static writers -----------------------------------------------------------------------------

void logFile::writeIndentToLogFile(const wchar_t* fileName, int count)
{
    sharedWrite(L"logFile::writeIndentToLogFile()", fileName, [&](logFile& f) { f.appendBlanks(count, TRUE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text)
{
    sharedWrite(L"logFile::writeToLogFile 2()", fileName, [&](logFile& f) { f.appendText(text, FALSE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, int value)
{
    sharedWrite(L"logFile::writeToLogFile 3()", fileName, [&](logFile& f) { f.appendDecimalLine(value, TRUE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, DWORD value)
{
    sharedWrite(L"logFile::writeToLogFile 3()", fileName, [&](logFile& f) { f.appendHex32Line(value, FALSE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, DWORD64 value)
{
    sharedWrite(L"logFile::writeToLogFile 4()", fileName, [&](logFile& f) { f.appendHex64Line(value, TRUE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const wchar_t* text)
{
    sharedWrite(L"logFile::writeToLogFile 5()", fileName, [&](logFile& f) { f.appendText(text, FALSE); });
}

void logFile::writeToLogFile(const stubString& fileName, const stubString& text)
{
    sharedWrite(L"logFile::writeToLogFile 6()", static_cast<const wchar_t*>(fileName),
                [&](logFile& f) { f.appendText(text, FALSE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value)
{
    sharedWrite(L"logFile::writeToLogFile 7()", fileName,
                [&](logFile& f) { f.appendTextValueLine(text, value, TRUE); });
}

void logFile::writeThreadId(const wchar_t* fileName)
{
    sharedWrite(L"logFile::writeThreadId()", fileName,
                [&](logFile& f) { f.appendHex32Line(GetCurrentThreadId(), FALSE); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 8()", fileName,
                [&](logFile& f) { f.appendTextValueLine(text, value, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 9()", fileName,
                [&](logFile& f) { f.appendTextValueLine(text, value, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD timeStamp, DWORD threadId,
                             BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 10()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, nullptr, nullptr, timeStamp, threadId, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD64 heap, DWORD timeStamp,
                             DWORD threadId, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 10()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, nullptr, &heap, timeStamp, threadId, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD64 newValue, DWORD64 heap,
                             DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 10()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, &newValue, &heap, timeStamp, threadId, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD timeStamp,
                             DWORD threadId, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 11()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, nullptr, nullptr, timeStamp, threadId, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD64 heap, DWORD timeStamp,
                             DWORD threadId, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 11()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, nullptr, &heap, timeStamp, threadId, closeAfter); });
}

void logFile::writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD64 newValue,
                             DWORD64 heap, DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    sharedWrite(L"logFile::writeToLogFile 11()", fileName,
                [&](logFile& f) { f.appendTraceLine(text, value, &newValue, &heap, timeStamp, threadId, closeAfter); });
}

void logFile::optimisedOpenWriteClose(const wchar_t* fileName, const char* text)
{
    sharedWrite(L"logFile::optimisedOpenWriteClose 1()", fileName, [&](logFile& f) { f.appendText(text, FALSE); });
}

void logFile::optimisedOpenWriteClose(const wchar_t* fileName, const wchar_t* text)
{
    sharedWrite(L"logFile::optimisedOpenWriteClose 2()", fileName, [&](logFile& f) { f.appendText(text, FALSE); });
}

void logFile::writeToLogFileFixedLength(const wchar_t* fileName, const void* bytes, DWORD count)
{
    sharedWrite(L"logFile::writeToLogFileFixedLength()", fileName,
                [&](logFile& f) { f.appendBytes(bytes, count, TRUE); });
}

void logFile::writeToLogFileBytes(const wchar_t* fileName, const void* bytes, DWORD count)
{
    sharedWrite(L"logFile::writeToLogFileBytes()", fileName, [&](logFile& f) { f.appendBytes(bytes, count, FALSE); });
}

void logFile::writeToLogFileANSI(const wchar_t* fileName, const wchar_t* text)
{
    sharedWrite(L"logFile::writeToLogFileANSI()", fileName, [&](logFile& f) { f.appendTextAsBytes(text, FALSE); });
}

void logFile::flushFileBuffers()
{
    lastErrorKeeper keep;
    stubSingleLock guard(&sharedLogFile.lock, TRUE, L"logFile::flushFileBuffers()");
    if (sharedLogFile.file.isOpen())
        FlushFileBuffers(sharedLogFile.file.m_hFile);
}

void logFile::closeSharedLogFile()
{
    lastErrorKeeper keep;
    stubSingleLock guard(&sharedLogFile.lock, TRUE);
    if (sharedLogFile.file.isOpen())
        sharedLogFile.file.closeHandleNow();
}

// ---- Error reports ------------------------------------------------------------------------------

namespace {

const DWORD kErrorTextChars = 3000; // 2999 characters and the NUL

template <class Char> void appendCut(Char* text, DWORD& length, const Char* more)
{
    while (*more != 0 && length < kErrorTextChars - 1)
        text[length++] = *more++;
    text[length] = 0;
}

} // namespace

void logFile::writeErrorToLogFile(const wchar_t* fileName, DWORD status, const char* operation, const char* detail)
{
    lastErrorKeeper keep;
    if (loggingEnabled.load() == 0 || status == 0 || reportErrors.load() == 0)
        return;
    char text[kErrorTextChars];
    // Inserts are left as they are: there are no arguments for them.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status, 0x0400,
                                  text, kErrorTextChars, nullptr);
    if (length >= kErrorTextChars)
        length = 0;
    text[length] = '\0';
    appendCut(text, length, " : ");
    if (operation != nullptr)
        appendCut(text, length, operation);
    if (detail != nullptr) {
        appendCut(text, length, " : ");
        appendCut(text, length, detail);
    }
    writeToLogFile(fileName, static_cast<const char*>(text));
}

void logFile::writeErrorToLogFile(const wchar_t* fileName, DWORD status, const char* operation, const wchar_t* detail)
{
    lastErrorKeeper keep;
    if (loggingEnabled.load() == 0 || status == 0 || reportErrors.load() == 0)
        return;
    wchar_t text[kErrorTextChars];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, status, 0x0400,
                                  text, kErrorTextChars, nullptr);
    if (length >= kErrorTextChars)
        length = 0;
    text[length] = L'\0';
    appendCut(text, length, L" : ");
    if (operation != nullptr) {
        // Widened character by character.
        for (const char* p = operation; *p != '\0' && length < kErrorTextChars - 1; ++p)
            text[length++] = static_cast<wchar_t>(static_cast<unsigned char>(*p));
        text[length] = L'\0';
    }
    if (detail != nullptr) {
        appendCut(text, length, L" : ");
        appendCut(text, length, detail);
    }
    writeToLogFile(fileName, static_cast<const wchar_t*>(text));
}

// ---- Heap of the file names ---------------------------------------------------------------------

void logFile::destroyLogHeap()
{
    lastErrorKeeper keep;
    stubSingleLock guard(&sharedLogFile.lock, TRUE);
    sharedLogFile.file.releaseFileName();
    HANDLE heap = logHeap.exchange(nullptr);
    if (heap != nullptr) {
        twlHeaps::removeHeap(heap);
        HeapDestroy(heap);
    }
}
