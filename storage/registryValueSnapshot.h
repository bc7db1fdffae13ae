#pragma once
// registryValueSnapshot: the values of one registry key as one walk over the key found them.
//
// take() walks the key once with RegEnumValueW, index 0, 1, 2 ..., with the buffers of the
// registry back-end's value listing: a name buffer of 260 characters and a data buffer of 520
// bytes. A value that fits them is "listed": its name, type and data are kept, in the order of
// the walk. A value that does not (ERROR_MORE_DATA) is never listed; its name, type and data
// size are asked for once more without the data, so that lookups know it exists and hold no
// data for it. Any other status ends the walk, as it ends the listing.
//
// Lookups by name answer as the registry would have answered at the time of the walk, or say
// that the snapshot cannot know:
// - found: a listed value whose name equals the name when ASCII letters are folded. The
//   registry folds case too, so it certainly matches that value.
// - absent: no value of the key has the name, and the snapshot is sure of it: the walk saw
//   every value (it ended with ERROR_NO_MORE_ITEMS, every skipped value was named, and the
//   key's value count and last write time were the same before and after), and the name and
//   every name of the key consist of ASCII characters only (the registry's case folding of
//   other characters, which can map them onto ASCII letters, is not ours to repeat).
// - unknown: everything else (a value without data here, a name the snapshot cannot rule out):
//   the caller asks the registry.
//
// The memory held is bounded by the key's contents: the names and the data of the listed
// values (at most 520 bytes each), the names of the others, and a lookup table of two slots
// per value. Not thread-safe; the owner uses it from one thread at a time.
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <vector>

class registryValueSnapshot {
public:
    // Buffers of the walk: the registry back-end's listing buffers.
    static const DWORD kNameChars = 260;
    static const DWORD kDataBytes = 520;

    enum class lookup { found, absent, unknown };

    // One value of the key. name ends with a NUL after nameChars characters (a name that
    // holds a NUL of its own reads as a C text up to it, as the walk's buffer did).
    struct value {
        const wchar_t* name = nullptr;
        DWORD nameChars = 0;
        DWORD type = REG_NONE;
        const BYTE* data = nullptr; // null for a value that is not listed
        DWORD dataBytes = 0;        // the stored size, also for a value that is not listed
        bool listed = false;
    };

    registryValueSnapshot() = default;
    registryValueSnapshot(const registryValueSnapshot&) = delete;
    registryValueSnapshot& operator=(const registryValueSnapshot&) = delete;

    // Forgets what was held, then walks key (not owned, not closed). A key that cannot be
    // walked gives an empty snapshot that is not complete. True when a snapshot was taken;
    // false when memory ran out on the way: then nothing is kept (taken() is false) and the
    // owner asks the registry instead. Never throws.
    bool take(HKEY key);
    // Forgets what was held; taken() is false afterwards.
    void clear();

    bool taken() const { return taken_; }
    // Whether the walk is known to have seen every value of the key.
    bool complete() const { return complete_; }

    // The listed values in the order of the walk, each handed to visit(const value&).
    template <class Visit> void forEachListed(Visit visit) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].listed)
                visit(at(i));
    }

    // The listed values whose name begins with prefix (case-sensitive, wcsncmp over
    // wcslen(prefix) characters of the name read as a C text), in the order of the walk.
    template <class Visit> void forEachListed(const wchar_t* prefix, Visit visit) const
    {
        const size_t prefixLength = std::wcslen(prefix);
        forEachListed([&](const value& found) {
            if (std::wcsncmp(found.name, prefix, prefixLength) == 0)
                visit(found);
        });
    }

    // What the snapshot knows of the value of this name (null: unknown). On found, found
    // describes the value; its pointers live as long as the snapshot is neither cleared nor
    // taken again.
    lookup find(const wchar_t* name, value& found) const;

    // The number of values that a walk with a name buffer of nameChars characters and a data
    // buffer of dataBytes bytes (at least the snapshot's own) would return with status 0, and
    // that counts(type, dataBytes) accepts. False when a value's size is not known.
    template <class Counts> bool countValues(DWORD nameChars, DWORD dataBytes, Counts counts, DWORD& count) const
    {
        if (!taken_ || !everySkippedNamed_ || nameChars < kNameChars || dataBytes < kDataBytes)
            return false;
        count = 0;
        for (const entry& e : entries_)
            if (e.nameChars < nameChars && e.dataBytes <= dataBytes && counts(e.type, e.dataBytes))
                ++count;
        return true;
    }

private:
    struct entry {
        size_t nameOffset;
        DWORD nameChars;
        DWORD type;
        size_t dataOffset; // in wchar_t units of data_, so that texts are aligned
        DWORD dataBytes;
        unsigned int hash;
        bool listed;
    };

    void walk(HKEY key);
    void add(const wchar_t* name, DWORD nameChars, DWORD type, const BYTE* data, DWORD dataBytes, bool listed);
    bool addSkipped(HKEY key, DWORD index, std::vector<wchar_t>& nameBuffer);
    void buildTable();
    value at(size_t index) const;
    bool sameName(const entry& e, const wchar_t* name, size_t length) const;

    std::vector<entry> entries_;
    std::vector<wchar_t> names_;
    std::vector<wchar_t> data_;
    std::vector<unsigned int> slots_; // entry index + 1, 0 for an empty slot
    bool taken_ = false;
    bool complete_ = false;
    bool everySkippedNamed_ = false;
    bool plainNames_ = true; // every name of ASCII characters 1..127 only
};
