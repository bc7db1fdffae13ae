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

// GENERIC_WRITE without FILE_WRITE_DATA: appends only.
const DWORD kAppendAccess = FILE_GENERIC_WRITE & ~static_cast<DWORD>(FILE_WRITE_DATA);

// Appenders of one file also take turns through an exclusive lock on one byte far beyond any
// end of file. Windows puts each write of an append-only handle whole at the end by itself;
// Wine finds the end first and writes there after, so two appenders that meet both write at
// the same place and one line is lost. The lock is held for one write only and goes with the
// handle when a process ends. Where it cannot be had (a handle that the system does not lock
// for appending only, a pipe), the write goes out without it.
const DWORD kAppendLockOffsetLow = 0xFFFFFFF0u;
const DWORD kAppendLockOffsetHigh = 0x7FFFFFFFu;

OVERLAPPED appendLockPlace()
{
    OVERLAPPED place = {};
    place.Offset = kAppendLockOffsetLow;
    place.OffsetHigh = kAppendLockOffsetHigh;
    return place;
}

bool lockAppends(HANDLE file)
{
    OVERLAPPED place = appendLockPlace();
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place) != FALSE;
}

void unlockAppends(HANDLE file)
{
    OVERLAPPED place = appendLockPlace();
    UnlockFileEx(file, 0, 1, 0, &place);
}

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

// The bytes of one line, handed to the file in one WriteFile: a file opened for appending
// puts each write whole at the end of the file as it is then, so a line written in one piece
// never has another process's or thread's bytes inside it. Short lines stay on the stack;
// longer ones grow on the log heap. Where the heap has no room for more, what is collected so
// far is written and collecting goes on: the line is then split, but nothing of it is lost.
class lineBuilder {
public:
    explicit lineBuilder(logFile& file) : file_(file) {}
    ~lineBuilder()
    {
        if (data_ != inline_)
            HeapFree(heap_, 0, data_);
    }
    lineBuilder(const lineBuilder&) = delete;
    lineBuilder& operator=(const lineBuilder&) = delete;

    void add(const void* bytes, SIZE_T count)
    {
        const char* from = static_cast<const char*>(bytes);
        while (count > 0) {
            if (used_ == capacity_ && !grow(count))
                send();
            const SIZE_T room = capacity_ - used_;
            const SIZE_T now = count < room ? count : room;
            memcpy(data_ + used_, from, now);
            used_ += now;
            from += now;
            count -= now;
        }
    }
    void add(const char* text)
    {
        if (text != nullptr)
            add(text, strlen(text));
    }
    void add(const wchar_t* text) // UTF-16 code units
    {
        if (text != nullptr)
            add(text, wcslen(text) * sizeof(wchar_t));
    }
    void add(const stubString& text) // UTF-16 code units, all of them
    {
        add(static_cast<const wchar_t*>(text), static_cast<SIZE_T>(text.GetLength()) * sizeof(wchar_t));
    }
    void addAsBytes(const wchar_t* text) // the low byte of each character
    {
        if (text == nullptr)
            return;
        for (; *text != L'\0'; ++text) {
            const char low = static_cast<char>(*text & 0xff);
            add(&low, 1);
        }
    }
    void addHex(DWORD64 value, int digits)
    {
        char text[19];
        formatHex(text, value, digits);
        add(text, static_cast<SIZE_T>(2 + digits));
    }
    void addDecimal(int value)
    {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%d", value);
        add(text, static_cast<SIZE_T>(length));
    }
    void addBlanks(int count)
    {
        for (; count > 0; --count)
            add(" ", 1);
    }

    // Writes what is collected (one WriteFile) and starts again.
    void send()
    {
        const char* at = data_;
        SIZE_T left = used_;
        while (left > 0) {
            const DWORD now = left < 0x40000000u ? static_cast<DWORD>(left) : 0x40000000u;
            file_.writeBytes(at, now);
            at += now;
            left -= now;
        }
        used_ = 0;
    }

private:
    bool grow(SIZE_T more)
    {
        if (heap_ == nullptr)
            heap_ = getLogHeap();
        if (heap_ == nullptr)
            return false;
        SIZE_T wanted = capacity_ * 2;
        if (wanted < used_ + more)
            wanted = used_ + more;
        if (wanted < capacity_)
            return false;
        char* grown =
            static_cast<char*>(data_ == inline_ ? HeapAlloc(heap_, 0, wanted) : HeapReAlloc(heap_, 0, data_, wanted));
        if (grown == nullptr)
            return false;
        if (data_ == inline_)
            memcpy(grown, inline_, used_);
        data_ = grown;
        capacity_ = wanted;
        return true;
    }

    logFile& file_;
    char inline_[512];
    char* data_ = inline_;
    SIZE_T used_ = 0;
    SIZE_T capacity_ = sizeof inline_;
    HANDLE heap_ = nullptr;
};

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
    // Default security: the file gets the access of the folder it is created in. The file is
    // opened for appending only (FILE_APPEND_DATA without FILE_WRITE_DATA): each write then
    // lands at the end of the file as it is at that moment, so the other processes that share
    // the file (write sharing is on for them) never have their lines written over.
    // A name in the device namespace (a pipe, a mailslot) has no end to append at: it keeps
    // plain write access, without which nothing could be written to it.
    const DWORD access = wcsncmp(m_fileName, L"\\\\.\\", 4) == 0 ? GENERIC_WRITE : kAppendAccess;
    m_hFile = CreateFileW(m_fileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        m_hFile = CreateFileW(m_fileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Another appender created the file between the two opens: it is there now to append to.
    if (m_hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
        m_hFile = CreateFileW(m_fileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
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
    // No SetEndOfFile: the end of this handle's last write is not the end of the file when
    // another process appended after it, and cutting the file there would lose its lines.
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
    const bool locked = lockAppends(m_hFile);
    DWORD written = 0;
    WriteFile(m_hFile, bytes, count, &written, nullptr); // write errors are ignored
    if (locked)
        unlockAppends(m_hFile);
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
    lineBuilder line(*this);
    line.addAsBytes(text);
    line.send();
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
    lineBuilder line(*this);
    line.addBlanks(count);
    line.send();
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
    lineBuilder line(*this);
    line.addBlanks(count);
    line.send();
    finish(closeAfter);
}

void logFile::appendText(const char* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.add(text);
    line.send();
    finish(closeAfter);
}

void logFile::appendText(const wchar_t* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.add(text);
    line.send();
    finish(closeAfter);
}

void logFile::appendText(const stubString& text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.add(text);
    line.send();
    finish(closeAfter);
}

void logFile::appendTextAsBytes(const wchar_t* text, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addAsBytes(text);
    line.send();
    finish(closeAfter);
}

void logFile::appendBytes(const void* bytes, DWORD count, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    if (bytes != nullptr)
        line.add(bytes, count);
    line.send();
    finish(closeAfter);
}

void logFile::appendDecimalLine(int value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addDecimal(value);
    line.add("\r\n");
    line.send();
    finish(closeAfter);
}

void logFile::appendHex32Line(DWORD value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addHex(value, 8);
    line.add("\r\n");
    line.send();
    finish(closeAfter);
}

void logFile::appendHex64Line(DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addHex(value, 16);
    line.add("\r\n");
    line.send();
    finish(closeAfter);
}

void logFile::appendTextValueLine(const char* text, DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.add(text);
    line.add(" ");
    line.addHex(value, 16);
    line.add("\r\n");
    line.send();
    finish(closeAfter);
}

void logFile::appendTextValueLine(const wchar_t* text, DWORD64 value, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addAsBytes(text);
    line.add(" ");
    line.addHex(value, 16);
    line.add("\r\n");
    line.send();
    finish(closeAfter);
}

namespace {

// The part of a trace line after its text.
void writeTraceTail(lineBuilder& line, DWORD64 value, const DWORD64* newValue, const DWORD64* heap, DWORD timeStamp,
                    DWORD threadId)
{
    line.add(" ");
    line.addHex(value, 16);
    if (newValue != nullptr) {
        line.add(" -> ");
        line.addHex(*newValue, 16);
    }
    if (heap != nullptr) {
        line.add(" heap:");
        line.addHex(*heap, 16);
    }
    line.add(" timestamp:");
    line.addHex(timeStamp, 8);
    line.add(" threadid:");
    line.addHex(threadId, 8);
    line.add("\r\n");
}

} // namespace

void logFile::appendTraceLine(const char* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap,
                              DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.add(text);
    writeTraceTail(line, value, newValue, heap, timeStamp, threadId);
    line.send();
    finish(closeAfter);
}

void logFile::appendTraceLine(const wchar_t* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap,
                              DWORD timeStamp, DWORD threadId, BOOL closeAfter)
{
    lastErrorKeeper keep;
    if (!beginAppend())
        return;
    lineBuilder line(*this);
    line.addAsBytes(text);
    writeTraceTail(line, value, newValue, heap, timeStamp, threadId);
    line.send();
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
