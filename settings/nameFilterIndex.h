#pragma once
// The indexes that the compiled name filters are made of (compiledNameFilters.h).
//
// Each index finds, for one searched text, the entries of a list that can match it: a superset
// of those that do, found in time that depends on the text's length, not on the number of
// entries. The compiled filters then check each entry found with the entry rule the query
// walks its list with (nameFilterRules), so a compiled answer is the walk's answer as long as
// no entry that matches is missed. Every index keys its entries on characters mapped so that
// two characters are equal after the mapping exactly when the entry rule takes them as equal
// (a `charRule`).
//
// Built once (allocating), then only read: any number of threads may search one index at once,
// and a search allocates nothing (its scratch is on the stack, kMaxTextChars characters).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nameFilterIndex {

// Longer texts are not searched here: their queries walk the entries.
constexpr size_t kMaxTextChars = 1024;

// How an entry's characters and a searched text's characters are mapped before they are
// compared; the name says which entry rule compares them this way.
enum class charRule : unsigned char {
    exact,           // matchesWildcard case-sensitive, the name-part rules: as they are
    wildcardFold,    // matchesWildcard not case-sensitive: both folded
    loweredWildcard, // matchesWildcard of the entry's lower-case copy: that copy folded, the text folded
    search,          // towlower on both (the extension rule)
    loweredSearch, // towlower of the entry's lower-case copy, towlower of the text (folder and name prefixes, contains)
    ascii,         // A-Z as a-z on both (findLastNoCase)
};
wchar_t entryCharacter(charRule rule, wchar_t ch);
wchar_t textCharacter(charRule rule, wchar_t ch);

// A searched text with its characters mapped by a rule and the polynomial hash of every prefix,
// so that the hash of any piece is two multiplications away. Lives on the stack (about 10 KB).
class hashedText {
public:
    // False (and nothing usable) when the text is longer than kMaxTextChars.
    bool load(const wchar_t* text, charRule rule);
    size_t length() const { return length_; }
    const wchar_t* raw() const { return raw_; }
    const wchar_t* mapped() const { return mapped_; }
    // The hash of `chars` mapped characters from `start`.
    uint64_t of(size_t start, size_t chars) const;

private:
    const wchar_t* raw_ = nullptr;
    size_t length_ = 0;
    wchar_t mapped_[kMaxTextChars + 1];
    uint64_t prefix_[kMaxTextChars + 1];
};

// The hash of mapped characters, as hashedText::of gives it for the same characters; and of
// more characters after those that gave `hash`.
uint64_t hashOf(const wchar_t* mapped, size_t chars);
uint64_t continueHash(uint64_t hash, const wchar_t* mapped, size_t chars);
// The hash of an entry's characters mapped by a rule.
uint64_t entryHash(const wchar_t* entry, size_t chars, charRule rule);

// Entry indices found by a search, at most kCapacity of them, on the stack. More than that
// marks the list overflowed: the query then walks the entries instead.
class candidateList {
public:
    static constexpr size_t kCapacity = 256;
    void add(unsigned int index)
    {
        if (count_ < kCapacity)
            indices_[count_++] = index;
        else
            overflowed_ = true;
    }
    bool overflowed() const { return overflowed_; }
    // In ascending order, each index once.
    void sortUnique();
    const unsigned int* begin() const { return indices_; }
    const unsigned int* end() const { return indices_ + count_; }

private:
    unsigned int indices_[kCapacity];
    size_t count_ = 0;
    bool overflowed_ = false;
};

// A multimap from (kind, length, hash of mapped characters) to entry indices, with the distinct
// lengths of each kind.
class anchorTable {
public:
    static constexpr unsigned int kKinds = 4;
    void add(unsigned int kind, size_t chars, uint64_t hash, unsigned int index);
    void finish();
    // f(index) for every entry added under the key; stops and gives true when f does.
    template <class F> bool find(unsigned int kind, size_t chars, uint64_t hash, F&& f) const
    {
        if (heads_.empty())
            return false;
        const uint64_t key = keyOf(kind, chars, hash);
        // Most look-ups find nothing: a table of about 8 bits per entry, with the bit of each
        // entry's key set, answers them before a chain is read, and stays in the cache.
        const size_t bit = static_cast<size_t>((key * 0xD6E8FEB86659FD93ull) >> bitShift_);
        if ((occupied_[bit >> 6] & (1ull << (bit & 63))) == 0)
            return false;
        for (uint32_t at = heads_[slotOf(key)]; at != kNone; at = nodes_[at].next)
            if (nodes_[at].key == key && f(nodes_[at].index))
                return true;
        return false;
    }
    // Ascending.
    const std::vector<uint32_t>& lengths(unsigned int kind) const { return lengths_[kind]; }
    // Whether some entry of the kind may begin with the mapped character (by its low byte),
    // when the entries were added with their first characters (addFirst).
    void addFirst(unsigned int kind, wchar_t first) { first_[kind][(first & 0xFF) >> 5] |= 1u << (first & 31); }
    bool mayBeginWith(unsigned int kind, wchar_t first) const
    {
        return (first_[kind][(first & 0xFF) >> 5] & (1u << (first & 31))) != 0;
    }
    bool empty() const { return nodes_.empty(); }
    size_t bytes() const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The polynomial hash's low bits depend on the text's low bits only: the slot is taken
    // from the high bits of the key times an odd constant.
    static uint64_t keyOf(unsigned int kind, size_t chars, uint64_t hash)
    {
        return hash + (static_cast<uint64_t>(chars) << 3 | kind) * 0xC2B2AE3D27D4EB4Full;
    }
    size_t slotOf(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    struct node {
        uint64_t key;
        uint32_t index;
        uint32_t next;
    };
    std::vector<node> nodes_;
    std::vector<uint32_t> heads_;
    unsigned int shift_ = 63;
    std::vector<uint64_t> occupied_;
    unsigned int bitShift_ = 63;
    std::vector<uint32_t> lengths_[kKinds];
    uint32_t first_[kKinds][8] = {};
};

// Wildcard patterns ('*' any run, '?' any character but '.'). Each pattern is keyed on one
// literal piece that every text it matches must hold: the whole pattern when it has no
// wildcard, else the longest of its literal start, its literal end and (at most 16 characters
// of) a literal piece inside; the few patterns without a literal character are found always.
class wildcardIndex {
public:
    void add(unsigned int index, const wchar_t* pattern, charRule rule);
    void finish();
    // f(index) for every pattern that may match the text (loaded with this index's rule); stops
    // and gives true when f does.
    template <class F> bool search(const hashedText& text, F&& f) const;
    bool empty() const { return anchors_.empty() && loose_.empty(); }
    size_t bytes() const;

private:
    enum kind : unsigned int { wholeKind, startKind, endKind, insideKind };
    static constexpr size_t kInsideChars = 16;
    anchorTable anchors_;
    std::vector<uint32_t> loose_;
    uint32_t insideFirst_[8] = {}; // the first characters of the inside pieces, by their low byte
};

// Entry texts, mapped, in sorted order: the entries that begin with a text (entry starts only)
// or that contain it (every position of every entry).
class sortedTextIndex {
public:
    void add(unsigned int index, const wchar_t* entry, charRule rule);
    void finish(bool everyPosition);
    // f(index) for every entry that begins with (or contains) the mapped text, as often as it
    // holds it; stops and gives true when f does.
    template <class F> bool search(const wchar_t* mapped, size_t chars, F&& f) const;
    bool empty() const { return starts_.empty(); }
    size_t bytes() const;

private:
    bool lessThan(uint32_t position, const wchar_t* mapped, size_t chars) const;
    bool begins(uint32_t position, const wchar_t* mapped, size_t chars) const;
    std::vector<wchar_t> pool_;     // each entry followed by a NUL
    std::vector<uint32_t> starts_;  // where each entry begins in the pool, ascending
    std::vector<uint32_t> indices_; // the entry index of each
    std::vector<uint32_t> sorted_;  // pool positions in the order of the text from there
};

template <class F> bool wildcardIndex::search(const hashedText& text, F&& f) const
{
    const size_t n = text.length();
    if (anchors_.find(wholeKind, n, text.of(0, n), f))
        return true;
    for (uint32_t chars : anchors_.lengths(startKind)) {
        if (chars > n)
            break;
        if (anchors_.find(startKind, chars, text.of(0, chars), f))
            return true;
    }
    for (uint32_t chars : anchors_.lengths(endKind)) {
        if (chars > n)
            break;
        if (anchors_.find(endKind, chars, text.of(n - chars, chars), f))
            return true;
    }
    const std::vector<uint32_t>& inside = anchors_.lengths(insideKind);
    if (!inside.empty()) {
        const wchar_t* mapped = text.mapped();
        for (size_t at = 0; at < n; ++at) {
            const unsigned int low = mapped[at] & 0xFF;
            if ((insideFirst_[low >> 5] & (1u << (low & 31))) == 0)
                continue;
            for (uint32_t chars : inside) {
                if (at + chars > n)
                    break;
                if (anchors_.find(insideKind, chars, text.of(at, chars), f))
                    return true;
            }
        }
    }
    for (uint32_t index : loose_)
        if (f(index))
            return true;
    return false;
}

template <class F> bool sortedTextIndex::search(const wchar_t* mapped, size_t chars, F&& f) const
{
    // The first position whose text is not below the searched one; those that begin with it follow.
    size_t low = 0;
    size_t high = sorted_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (lessThan(sorted_[middle], mapped, chars))
            low = middle + 1;
        else
            high = middle;
    }
    for (size_t k = low; k < sorted_.size() && begins(sorted_[k], mapped, chars); ++k) {
        // The entry that holds the position: the last one that begins at or before it.
        size_t first = 0;
        size_t last = starts_.size();
        while (last - first > 1) {
            const size_t middle = first + (last - first) / 2;
            if (starts_[middle] <= sorted_[k])
                first = middle;
            else
                last = middle;
        }
        if (f(indices_[first]))
            return true;
    }
    return false;
}

} // namespace nameFilterIndex
