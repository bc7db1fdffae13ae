#pragma once
// memoryBuffer: a growable byte buffer on a private Win32 heap of its own.
//
// The file back-end builds a whole settings file in one, and the typed item sets write their
// text into one; both are then written to a file with one WriteFile. The heap is made with
// HeapCreate when the buffer is constructed, registered with twlHeaps::addHeap while the
// buffer exists, and removed with twlHeaps::removeHeap and destroyed with the buffer.
//
// Sizes are in bytes. The buffer holds at most MAXDWORD bytes (one WriteFile writes it).
// Growth: when an append does not fit, the capacity grows in steps of growStep bytes.
#include <windows.h>

#include <cstddef>

class memoryBuffer {
public:
    static const size_t growStep = 10000;

    memoryBuffer();
    ~memoryBuffer();
    memoryBuffer(const memoryBuffer&) = delete;
    memoryBuffer& operator=(const memoryBuffer&) = delete;

    // Appends bytes at the end; false (and nothing appended) when the buffer cannot grow.
    bool append(const void* data, size_t bytes);
    // Makes the used length `bytes` longer and returns where those bytes begin, for the caller
    // to fill; null (and nothing appended) when the buffer cannot grow. The pointer is good
    // until the next append.
    BYTE* appendSpace(size_t bytes);
    // Appends a 32-bit unsigned number in little-endian order.
    bool appendDword(DWORD value);
    // Appends a narrow text without its terminating NUL; a null text appends nothing.
    bool appendText(const char* text);

    // Makes room for exactly this many bytes in all (never less than the used length).
    bool reserve(size_t bytes);
    // Forgets the content; the storage is kept.
    void clear() { length_ = 0; }

    // The used bytes; null when nothing was ever stored. Not NUL-terminated.
    const BYTE* getData() const { return data_; }
    size_t getLength() const { return length_; }
    size_t getCapacity() const { return capacity_; }
    // The buffer's private heap (null when it could not be made).
    HANDLE getHeap() const { return heap_; }

    // Writes the used bytes as the whole file, with the safe save (platform/support/
    // safeFileSave.h): a temporary file beside it, flushed, then renamed into place. True when
    // the file is in place whole. When it could not be written whole (a full disk, a removed
    // drive, the process ended half-way) the previous file is kept as it was, and the result is
    // false; a file that was not there stays absent. (Before the safe save a file that could not
    // be written whole was deleted.)
    bool saveToFile(const wchar_t* path) const;
    // Replaces the content by the whole file. On failure (cannot be opened or read, larger than
    // the buffer can hold, no memory) false and the content is unchanged. Allocates exactly the
    // file's size. The file is opened sharing read, write and delete: a save of the same file
    // (by this or another process) can then take its place while it is read, which a reader that
    // does not share delete would refuse.
    bool loadFromFile(const wchar_t* path);

private:
    bool growTo(size_t bytes);

    // Owned: made in the constructor, destroyed in the destructor; null when HeapCreate failed.
    HANDLE heap_ = nullptr;
    BYTE* data_ = nullptr; // owned, on heap_
    size_t length_ = 0;
    size_t capacity_ = 0;
};
