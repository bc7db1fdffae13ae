#pragma once
// byteCursor: the one reader of little-endian bytes (settings files, registry copies, pipe
// requests and answers, PE and DOS headers, .reg values). It knows its data and its offset;
// every read checks the bytes left before it touches one, so a walker of a format reads like
// the format's table and needs no bounds arithmetic of its own.
//
// A read that does not fit fails once and for all: it returns zero (or null), the offset stays
// where it was, and the cursor is marked failed; every later read fails too without looking.
// A caller makes a run of reads and then asks ok() once, as if every read had been checked.
//
// The cursor does not own its data: the bytes must outlive it, and pointers from readBytes
// point into them. Counts and offsets are in bytes.
#include <windows.h>

#include <cstddef>

class byteCursor {
public:
    // Null data has no bytes, whatever the size.
    byteCursor(const void* data, size_t size) noexcept : data_(static_cast<const BYTE*>(data)), size_(data ? size : 0)
    {
    }

    // Whether every read so far fitted.
    bool ok() const noexcept { return ok_; }
    size_t offset() const noexcept { return offset_; }
    size_t size() const noexcept { return size_; }
    // The bytes after the offset (0 once a read failed).
    size_t left() const noexcept { return ok_ ? size_ - offset_ : 0; }
    // Whether every byte was read and every read fitted.
    bool atEnd() const noexcept { return ok_ && offset_ == size_; }

    BYTE readByte() noexcept
    {
        const BYTE* at = take(1);
        return at ? at[0] : 0;
    }
    WORD readWord() noexcept
    {
        const BYTE* at = take(2);
        return at ? static_cast<WORD>(at[0] | (at[1] << 8)) : 0;
    }
    DWORD readDword() noexcept
    {
        const BYTE* at = take(4);
        return at ? static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
                        (static_cast<DWORD>(at[3]) << 24)
                  : 0;
    }
    // The next `count` bytes, in place (not aligned); null when fewer are left. A count of 0
    // gives the current position.
    const BYTE* readBytes(size_t count) noexcept { return take(count); }
    // Passes over `count` bytes; false (and failed) when fewer are left.
    bool skip(size_t count) noexcept { return take(count) != nullptr; }
    // Moves to an offset from the start; false (and failed) beyond the end.
    bool seek(size_t offset) noexcept
    {
        if (!ok_ || offset > size_)
            return fail();
        offset_ = offset;
        return true;
    }

    // The little-endian DWORD or WORD at `offset` of the data, without moving: for formats that
    // are read by offset (a header's field table). Zero and failed when it does not fit.
    DWORD dwordAt(size_t offset) noexcept
    {
        const size_t keep = offset_;
        const DWORD value = seek(offset) ? readDword() : 0;
        offset_ = keep;
        return value;
    }
    WORD wordAt(size_t offset) noexcept
    {
        const size_t keep = offset_;
        const WORD value = seek(offset) ? readWord() : 0;
        offset_ = keep;
        return value;
    }

private:
    const BYTE* take(size_t count) noexcept
    {
        if (!ok_ || count > size_ - offset_) {
            fail();
            return nullptr;
        }
        static const BYTE nothing = 0; // the place of an empty read of null data
        const BYTE* at = data_ ? data_ + offset_ : &nothing;
        offset_ += count;
        return at;
    }
    bool fail() noexcept
    {
        ok_ = false;
        return false;
    }

    const BYTE* data_; // not owned
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};
