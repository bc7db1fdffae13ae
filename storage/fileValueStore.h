#pragma once
// fileValueStore: the file back-end's value store, name to registry-typed value, walked in the
// order of the settings file's records.
//
// Names are found through a hash table; the order (code unit by code unit as unsigned 16-bit
// numbers, a prefix first, case-sensitive) is made only when the store is walked: a value added
// after the last walk is appended, and the next walk sorts those added since and merges them
// into the rest. A settings file is written once, after all its values, so its values are
// sorted once, not searched into place one by one. A load of a file in that order appends each
// record behind the last one and sorts nothing.
//
// Entries and names live in the store's arena and keep their addresses while they are stored
// (an erased entry's memory is not reused until the store is emptied). Every change that can
// fail (no memory) fails before the store changes. Names come from files anyone may have written
// (the registry update service loads them for other users): each store hashes with a seed of its
// own, so that names cannot be chosen to fall on one slot and make every search walk them all. A walk never fails: with
// no memory for its sort keys it sorts by the names alone.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "storage/storeArena.h"

class fileValueStore {
public:
    // One stored value: its registry type and bytes. Data of up to 15 bytes (every number) lives
    // inside the entry itself.
    struct valueEntry {
        DWORD type = 0;   // registry type
        std::string data; // the value's bytes; empty for none

        DWORD byteCount() const { return static_cast<DWORD>(data.size()); }
        // The bytes, null when there are none.
        const BYTE* bytes() const { return data.empty() ? nullptr : reinterpret_cast<const BYTE*>(data.data()); }
    };

    // Orders names code unit by code unit as unsigned 16-bit numbers, a prefix first.
    struct nameLess {
        typedef void is_transparent;
        bool operator()(std::wstring_view a, std::wstring_view b) const;
    };

    // A stored value as a walk shows it: first the name (a view of its NUL-terminated text in
    // the arena), second the entry, as the items of a map are named.
    struct storedValue {
        std::wstring_view first;
        valueEntry second;
    };

    // The values in name order; good until the store changes.
    class orderedValues {
    public:
        class iterator {
        public:
            explicit iterator(storedValue* const* at) : at_(at) {}
            const storedValue& operator*() const { return **at_; }
            const storedValue* operator->() const { return *at_; }
            iterator& operator++()
            {
                ++at_;
                return *this;
            }
            bool operator==(const iterator& other) const { return at_ == other.at_; }
            bool operator!=(const iterator& other) const { return at_ != other.at_; }

        private:
            storedValue* const* at_;
        };

        orderedValues(storedValue* const* first, size_t count) : first_(first), count_(count) {}
        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(first_ + count_); }
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }

    private:
        storedValue* const* first_;
        size_t count_;
    };

    fileValueStore();
    ~fileValueStore();
    fileValueStore(const fileValueStore&) = delete;
    fileValueStore& operator=(const fileValueStore&) = delete;

    // The entry of that name, or null.
    valueEntry* find(std::wstring_view name) const;
    // The entry of that name; a new one (type 0, no data) is made when there is none, with a
    // copy of the name, or, when nameIsKept, with the view itself (a name written into nameSpace).
    // Throws std::bad_alloc with the store as it was.
    valueEntry& findOrAdd(std::wstring_view name, bool nameIsKept = false);
    // Removes the entry when present.
    void erase(std::wstring_view name);
    // Removes every entry and frees the arena.
    void clear();
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Every value in name order (sorts what was added since the last walk).
    orderedValues ordered() const;

    // Room for a name of that many characters and its NUL, in the arena, kept until the store is
    // emptied; throws std::bad_alloc.
    wchar_t* nameSpace(size_t characters);

private:
    size_t hashOf(std::wstring_view name) const;
    size_t slotOf(std::wstring_view name, size_t hash) const; // the name's slot or the empty one where it goes
    void growSlots(size_t wanted);
    void makeOrder() const;

    storeArena arena_; // entries and names
    // A slot keeps its entry's hash, so that a search passes other entries without reading them.
    struct slot {
        size_t hash;
        storedValue* value; // null: empty
    };

    std::vector<slot> slots_;                 // open addressing, linear probing; null: empty
    mutable std::vector<storedValue*> order_; // every entry added (an erased one until the next walk)
    mutable size_t sorted_ = 0;               // order_'s first sorted_ entries are in name order
    mutable size_t erased_ = 0;               // erased entries still in order_
    size_t count_ = 0;                        // entries stored
    unsigned long long seed_;                 // of this store's hashes
};
