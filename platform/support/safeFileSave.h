#pragma once
// safeFileSave: writes a whole file so that a save that fails or is interrupted keeps the
// previous file, byte for byte.
//
// The new bytes go to a temporary file in the target's folder (the last step is then a rename
// on one volume), named "<target's name>.<process id>-<number>.vxtmp" in hexadecimal and made
// with CREATE_NEW. Every write is checked; commit flushes the file to the disk
// (FlushFileBuffers), closes it and puts it in place:
// - where the target does not exist, with MoveFileExW(MOVEFILE_WRITE_THROUGH);
// - where it exists, the temporary file first gets what a replace keeps of the target (its
//   hidden, system and not-indexed attributes when it is made, its creation time and its access
//   list), and then takes its place with one rename, MoveFileExW(MOVEFILE_REPLACE_EXISTING |
//   MOVEFILE_WRITE_THROUGH): at every moment the path names the old file or the new one, also
//   when the process is ended in the middle. ReplaceFileW serves where that rename is refused
//   because a reader has the target open (sharing delete: ReplaceFileW can take the place of
//   such a file, a rename cannot) or where the access list could not be copied (ReplaceFileW
//   keeps it itself); ReplaceFileW is not one rename on every system (under Wine the path is
//   empty for a moment), so it is not the first choice.
// On any failure the temporary file is deleted and the target is left as it was: the result is
// false, and GetLastError (or lastError()) says why. The one exception is a ReplaceFileW that
// the system gives up half-way with the target already gone (ERROR_UNABLE_TO_MOVE_REPLACEMENT,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the new file, whole and flushed, is then moved into the
// empty place, so the path does not stay empty, and the result is still false.
//
// A process ended in the middle of a save leaves its temporary file behind. The next save of
// the same target removes every leftover of that target (names of exactly the form above; the
// temporary files of other targets are never touched). A temporary file that a save in progress
// holds open cannot be deleted (it is opened without sharing) and is left alone; a save that
// starts in the moment between another save's close of its temporary file and its rename can
// remove that file, and the other save then fails with its target as it was.
//
// A read-only target is not replaced (access denied), as it was not overwritten before. The
// target is named by the full path of what was given (a relative path is taken from the current
// folder when the save starts); long paths get the "\\?\" form where the temporary name would
// not fit in MAX_PATH.
//
// Readers of files saved this way open them sharing delete as well as read and write: a file
// that a reader has open can only be replaced (ReplaceFileW) when every handle open on it shares
// delete; one handle without FILE_SHARE_DELETE makes the save fail with a sharing violation.
//
// Not copyable; one object saves one file once. Sizes are in bytes. Nothing is thrown.
#include <windows.h>

#include <cstddef>
#include <string>

class safeFileSave {
public:
    safeFileSave() = default;
    // Abandons a save that was opened and neither committed nor abandoned.
    ~safeFileSave();
    safeFileSave(const safeFileSave&) = delete;
    safeFileSave& operator=(const safeFileSave&) = delete;

    // Removes the target's leftovers and makes the temporary file. False when the target is a
    // folder, the path cannot be made full, or the temporary file cannot be made.
    bool open(const wchar_t* path);
    // Appends the bytes to the temporary file; false (and the save failed) when not every byte
    // was written. A save that failed cannot be committed.
    bool write(const void* bytes, size_t byteCount);
    // The temporary file's handle, for a writer that writes through a file object of its own
    // (not owned by the caller; good until commit or abandon). Such a writer must call abandon
    // when one of its own writes failed.
    HANDLE handle() const { return file_; }
    // Flushes, closes and puts the file in place; false when any step failed, or when a write
    // had failed before.
    bool commit();
    // Closes and deletes the temporary file; the target is left as it was.
    void abandon();

    // The Win32 error of the first failure; ERROR_SUCCESS when nothing failed.
    DWORD lastError() const { return error_; }

private:
    bool fail(DWORD error);
    bool makeTemporary(const wchar_t* path);
    bool copySecurity() const;
    bool putInPlace(bool targetWasThere, bool securityCopied);

    HANDLE file_ = INVALID_HANDLE_VALUE; // owned: the temporary file while it is written
    std::wstring target_;                // the full path of the target (long form when needed)
    std::wstring temporary_;             // the full path of the temporary file
    DWORD error_ = ERROR_SUCCESS;
    bool opened_ = false;
    bool finished_ = false; // committed or abandoned
};

// One save of a whole file from memory with safeFileSave: open, one write, commit. False (and
// GetLastError says why) when the file could not be put in place whole; the previous file is
// then kept.
bool saveFileSafely(const wchar_t* path, const void* bytes, size_t byteCount);
