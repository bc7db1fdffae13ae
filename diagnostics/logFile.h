#pragma once
// Diagnostic log files.
//
// A logFile appends text to one plain file. The static writers share one process-wide logFile
// under the log writer lock: each takes the log file name first, opens (creating when needed)
// and appends to that file, and then closes it again or leaves it open for the next write, as
// noted per writer. Everything is governed by one process-wide switch, off at start
// (setLoggingEnabled): while it is 0 every write returns at once and no file is touched.
//
// Files are opened for appending only (FILE_APPEND_DATA, no FILE_WRITE_DATA), shared for
// reading and writing: several processes, and several logFile objects of one process, may
// append to one file at once. Each write lands whole at the end of the file as it is then, and
// each composed write (a line) and each primitive write is one WriteFile, so lines from
// different writers never overwrite each other nor interleave inside themselves. Closing never
// cuts the file.
//
// A writer called while another writer is running (on any thread, or from inside a write)
// drops its output instead of waiting. No operation here changes the thread's last-error value.
//
// Number formats: decimal as "%d"; hexadecimal as "0x" followed by 8 (32-bit) or 16 (64-bit)
// lower-case digits with leading zeros.
#include "platform/support/stubString.h"

#include <windows.h>

class logFile {
public:
    logFile();
    ~logFile();

    logFile(const logFile&) = delete;
    logFile& operator=(const logFile&) = delete;

    // ---- One file -------------------------------------------------------------------------
    // Opens the named file for appending when no file is open (creating it when missing). A file
    // that cannot be opened is skipped; its system error is kept (lastOpenError).
    BOOL openFile();
    void closeFile();
    BOOL isOpen() const;
    // Changing the name closes a file that is open under the old name first, so that later
    // lines never land in the previous file. Null: no name.
    void setFileName(const wchar_t* name);
    void setFileName(const stubString& name);
    const wchar_t* getFileName() const { return m_fileName; }

    // Primitive writes to the open file (nothing when none is open).
    void writeText(const char* text);    // its bytes, without the NUL
    void writeText(const wchar_t* text); // UTF-16 code units, no byte-order mark
    void writeText(const stubString& text);
    void writeTextAsBytes(const wchar_t* text); // the low byte of each character
    void writeBytes(const void* bytes, DWORD count);
    void writeDecimal(int value);
    void writeHex32(DWORD value);
    void writeHex64(DWORD64 value);
    void writeBlanks(int count);

    // Composed writes: open, write, then close unless closeAfter is FALSE. While logging is off
    // they do nothing (no file is created or opened).
    void appendBlanks(int count, BOOL closeAfter);
    void appendText(const char* text, BOOL closeAfter);
    void appendText(const wchar_t* text, BOOL closeAfter);
    void appendText(const stubString& text, BOOL closeAfter);
    void appendTextAsBytes(const wchar_t* text, BOOL closeAfter);
    void appendBytes(const void* bytes, DWORD count, BOOL closeAfter);
    void appendDecimalLine(int value, BOOL closeAfter);   // decimal, "\r\n"
    void appendHex32Line(DWORD value, BOOL closeAfter);   // hexadecimal, "\r\n"
    void appendHex64Line(DWORD64 value, BOOL closeAfter); // hexadecimal, "\r\n"
    // text, " ", value, "\r\n" (wide text written as bytes)
    void appendTextValueLine(const char* text, DWORD64 value, BOOL closeAfter);
    void appendTextValueLine(const wchar_t* text, DWORD64 value, BOOL closeAfter);
    // text, " ", value[, " -> ", new value][, " heap:", heap], " timestamp:", time stamp,
    // " threadid:", thread id, "\r\n". newValue and heap may be null (left out).
    void appendTraceLine(const char* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap, DWORD timeStamp,
                         DWORD threadId, BOOL closeAfter);
    void appendTraceLine(const wchar_t* text, DWORD64 value, const DWORD64* newValue, const DWORD64* heap,
                         DWORD timeStamp, DWORD threadId, BOOL closeAfter);

    // DeleteFileW while logging is on.
    static void deleteLogFile(const wchar_t* fileName);

    // ---- Process-wide switches ------------------------------------------------------------
    static int getLoggingEnabled();
    static void setLoggingEnabled(int enabled);
    static void setReportErrors(int report); // 1 at start
    static DWORD getLastOpenError();         // of the last open that failed; 0 after a close

    // ---- Static writers (all on the shared log file; a null file name writes nothing) ------
    static void writeIndentToLogFile(const wchar_t* fileName, int count);                 // count blanks; closed
    static void writeToLogFile(const wchar_t* fileName, const char* text);                // text; open
    static void writeToLogFile(const wchar_t* fileName, int value);                       // decimal line; closed
    static void writeToLogFile(const wchar_t* fileName, DWORD value);                     // 32-bit hex line; open
    static void writeToLogFile(const wchar_t* fileName, DWORD64 value);                   // 64-bit hex line; closed
    static void writeToLogFile(const wchar_t* fileName, const wchar_t* text);             // UTF-16 text; open
    static void writeToLogFile(const stubString& fileName, const stubString& text);       // UTF-16 text; open
    static void writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value); // closed
    static void writeThreadId(const wchar_t* fileName);                                   // thread id line; open
    static void writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD timeStamp,
                               DWORD threadId, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD64 heap, DWORD timeStamp,
                               DWORD threadId, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const char* text, DWORD64 value, DWORD64 newValue, DWORD64 heap,
                               DWORD timeStamp, DWORD threadId, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD timeStamp,
                               DWORD threadId, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD64 heap,
                               DWORD timeStamp, DWORD threadId, BOOL closeAfter);
    static void writeToLogFile(const wchar_t* fileName, const wchar_t* text, DWORD64 value, DWORD64 newValue,
                               DWORD64 heap, DWORD timeStamp, DWORD threadId, BOOL closeAfter);
    static void optimisedOpenWriteClose(const wchar_t* fileName, const char* text);                 // open
    static void optimisedOpenWriteClose(const wchar_t* fileName, const wchar_t* text);              // open
    static void writeToLogFileFixedLength(const wchar_t* fileName, const void* bytes, DWORD count); // closed
    static void writeToLogFileBytes(const wchar_t* fileName, const void* bytes, DWORD count);       // open
    static void writeToLogFileANSI(const wchar_t* fileName, const wchar_t* text);                   // as bytes; open
    // FlushFileBuffers on the shared log file when it is open.
    static void flushFileBuffers();
    // Closes the shared log file if a writer left it open.
    static void closeSharedLogFile();

    // Reports a failed call: the system's message for status, " : ", operation and, when
    // detail is non-null, " : " and detail, at most 2999 characters, without a line end of its
    // own; the file stays open. Nothing unless logging is on, status is non-zero and error
    // reporting is on.
    static void writeErrorToLogFile(const wchar_t* fileName, DWORD status, const char* operation, const char* detail);
    static void writeErrorToLogFile(const wchar_t* fileName, DWORD status, const char* operation,
                                    const wchar_t* detail);

    // ---- Anonymised names ---------------------------------------------------------------------
    // Where function and file names must not appear in a log, each name is replaced by a number:
    // 1, 2, 3 ... in order of first use, kept for the life of the process (separately for
    // function names and file names; narrow names are converted from the ANSI code page). A name
    // that cannot be kept for lack of memory gets 0 (and is asked again next time), so that no
    // two names ever share a number.
    // Into a caller's buffer of bufferChars characters (cut to fit, always NUL-terminated):
    // "Function_0x<8 digits>" and "FilenameMap_0x<8 digits>". A null name gives "".
    static void anonymiseFunctionName(const wchar_t* name, wchar_t* buffer, DWORD bufferChars);
    static void anonymiseFileName(const wchar_t* name, wchar_t* buffer, DWORD bufferChars);
    // Written as narrow text ("Function_0x..." or "Filename_0x..."); the file stays open.
    static void writeAnonymisedFunctionName(const wchar_t* fileName, const wchar_t* name);
    static void writeAnonymisedFunctionName(const wchar_t* fileName, const char* name);
    static void writeAnonymisedFunctionName(const wchar_t* fileName, const stubString& name);
    static void writeAnonymisedFileName(const wchar_t* fileName, const wchar_t* name);

    // The file of logTimer's lines (none at start; null or empty: none).
    static void setTimingLogFile(const wchar_t* fileName);
    static stubString getTimingLogFile(); // empty when none

    // Destroys the heap of the file names (made again on next use). Only while no logFile
    // other than the shared one holds a name.
    static void destroyLogHeap();

private:
    BOOL openForWrite();
    BOOL beginAppend(); // FALSE while logging is off; otherwise opens (a failed open is skipped)
    void closeHandleNow();
    void releaseFileName();
    void writeRaw(const void* bytes, DWORD count);
    void finish(BOOL closeAfter);

    wchar_t* m_fileName; // owned, on the log heap; null when none
    HANDLE m_hFile;      // INVALID_HANDLE_VALUE when closed

    friend struct sharedLogFileHolder;
};
