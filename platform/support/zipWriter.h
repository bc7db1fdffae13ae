#pragma once
// A zip file built in memory, entry by entry: deflate through zlib (or stored, when deflate
// would not make the entry smaller), CRC-32, names in UTF-8 (general purpose flag bit 11), as
// Windows' compressed folders, Python's zipfile and Info-ZIP's unzip read them.
//
// Limits, because no zip64 record is written: each entry and the whole zip below 4 GiB
// (0xFFFFFFFF bytes), at most 65,535 entries, names of at most 65,535 bytes in UTF-8. An entry
// beyond them is refused, and the zip stays as it was before that entry.
//
// Names are paths inside the zip with '/' between folders ('\' is turned into '/'); no
// folder entries are written (the readers make the folders of a name's path).
//
// Results are truth values; `error` says what went wrong in words. Never throws.
#include <windows.h>

#include <cstddef>
#include <string>

// One entry's data as the zip holds it: its CRC-32 and either its deflated bytes or, when
// deflate would not make it smaller, the original bytes stored. Made by zipWriter::pack, which
// touches nothing shared: entries may be packed on several threads at once.
struct zipPackedEntry {
    unsigned long crc = 0;
    bool deflated = false;
    std::string packed; // the deflated bytes (empty when stored)
};

class zipWriter {
public:
    // `level`: zlib's compression level, 1 (fastest) to 9 (smallest); -1 zlib's default.
    explicit zipWriter(int level = -1) : level_(level) {}
    zipWriter(const zipWriter&) = delete;
    zipWriter& operator=(const zipWriter&) = delete;

    // Appends one entry with the bytes at `data` (`bytes` bytes) and `localTime` as its
    // modification time (zip stores local time, to two seconds; years before 1980 are 1980).
    BOOL add(const std::wstring& name, const void* data, size_t bytes, const SYSTEMTIME& localTime,
             std::wstring& error);
    // The same in two steps: pack the bytes (at `level`, as the constructor takes it), then add
    // the packed entry with the same bytes. FALSE from pack only when memory runs out.
    static BOOL pack(const void* data, size_t bytes, int level, zipPackedEntry& entry);
    BOOL addPacked(const std::wstring& name, const void* data, size_t bytes, const zipPackedEntry& entry,
                   const SYSTEMTIME& localTime, std::wstring& error);
    int level() const { return level_; }

    // The whole zip: the entries so far, then their central directory and its end record.
    // The writer can take no more entries afterwards.
    BOOL finish(std::string& zip, std::wstring& error);

    size_t entryCount() const { return entries_; }

private:
    int level_;
    std::string body_;      // local headers and data, in order
    std::string directory_; // central directory records, in the same order
    size_t entries_ = 0;
    bool finished_ = false;
};

// The zip's CRC-32 (zlib's crc32) of the bytes.
unsigned long zipCrc32(const void* data, size_t bytes);
