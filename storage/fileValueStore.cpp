#include "storage/fileValueStore.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// An entry that was erased: its name is gone (a kept name is never null, even an empty one).
bool isErased(const fileValueStore::storedValue* value)
{
    return value->first.data() == nullptr;
}

// The sort key of a name: four code units from `from` on, as unsigned 16-bit numbers, the
// first the most significant; where the name ends, zeros. Of two names whose first `from` units
// are the same, the one of the smaller key comes first in name order (a name that ends is a
// prefix, and zero is the smallest unit); equal keys leave the order to the whole names.
unsigned long long sortKey(std::wstring_view name, size_t from)
{
    unsigned long long key = 0;
    for (size_t i = from; i < from + 4; ++i)
        key = key << 16 | (i < name.size() ? static_cast<unsigned short>(name[i]) : 0u);
    return key;
}

struct keyedValue {
    unsigned long long key;
    fileValueStore::storedValue* value;
};

// Sorts count values by their keys, least significant byte first, a pass for each byte that is
// not the same in every key (names of one alphabet share most of them); stable, so the passes
// add up. Uses scratch (count values) and returns where the sorted values are: items or scratch.
keyedValue* sortByKeys(keyedValue* items, keyedValue* scratch, size_t count)
{
    unsigned long long differing = 0;
    for (size_t i = 1; i < count; ++i)
        differing |= items[i].key ^ items[0].key;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differing >> shift) & 0xFF) == 0)
            continue;
        size_t starts[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++starts[(items[i].key >> shift) & 0xFF];
        size_t total = 0;
        for (size_t& start : starts) {
            const size_t inBucket = start;
            start = total;
            total += inBucket;
        }
        for (size_t i = 0; i < count; ++i)
            scratch[starts[(items[i].key >> shift) & 0xFF]++] = items[i];
        std::swap(items, scratch);
    }
    return items;
}

} // namespace

bool fileValueStore::nameLess::operator()(std::wstring_view a, std::wstring_view b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    // Equal stretches (names share long prefixes) are passed four code units at a time; the
    // first unit that differs decides, as an unsigned 16-bit number.
    static_assert(sizeof(wchar_t) == 2, "names are UTF-16 code units");
    for (; i + 4 <= common; i += 4) {
        unsigned long long x, y;
        memcpy(&x, a.data() + i, sizeof x);
        memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < common; ++i) {
        unsigned short x = static_cast<unsigned short>(a[i]);
        unsigned short y = static_cast<unsigned short>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

fileValueStore::~fileValueStore()
{
    clear();
}

fileValueStore::fileValueStore()
{
    static std::atomic<unsigned long long> made{0};
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    seed_ = static_cast<unsigned long long>(now.QuadPart) ^ reinterpret_cast<std::uintptr_t>(this) ^
            static_cast<unsigned long long>(GetCurrentProcessId()) << 32 ^ made.fetch_add(1) * 0x9E3779B97F4A7C15ull;
}

size_t fileValueStore::hashOf(std::wstring_view name) const
{
    // Each unit is multiplied in and the high bits are folded down at once, so that the slot (the
    // low bits) depends on the whole seed and every unit before.
    unsigned long long hash = seed_;
    for (wchar_t unit : name) {
        hash = (hash ^ static_cast<unsigned short>(unit)) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
    }
    return static_cast<size_t>(hash);
}

size_t fileValueStore::slotOf(std::wstring_view name, size_t hash) const
{
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    for (;;) {
        const slot& here = slots_[at];
        if (!here.value || (here.hash == hash && here.value->first == name))
            return at;
        at = (at + 1) & mask;
    }
}

void fileValueStore::growSlots(size_t wanted)
{
    std::vector<slot> grown(wanted, slot{0, nullptr}); // may throw: nothing changed yet
    const size_t mask = wanted - 1;
    for (const slot& moved : slots_) {
        if (!moved.value)
            continue;
        size_t at = moved.hash & mask;
        while (grown[at].value)
            at = (at + 1) & mask;
        grown[at] = moved;
    }
    slots_.swap(grown);
}

fileValueStore::valueEntry* fileValueStore::find(std::wstring_view name) const
{
    if (count_ == 0)
        return nullptr;
    storedValue* value = slots_[slotOf(name, hashOf(name))].value;
    return value ? &value->second : nullptr;
}

wchar_t* fileValueStore::nameSpace(size_t characters)
{
    if (characters >= static_cast<size_t>(-1) / sizeof(wchar_t) - 1)
        throw std::bad_alloc();
    return static_cast<wchar_t*>(arena_.allocate((characters + 1) * sizeof(wchar_t), alignof(wchar_t)));
}

fileValueStore::valueEntry& fileValueStore::findOrAdd(std::wstring_view name, bool nameIsKept)
{
    const size_t hash = hashOf(name);
    size_t at = 0;
    if (!slots_.empty()) {
        at = slotOf(name, hash);
        if (slots_[at].value)
            return slots_[at].value->second;
    }
    // At most three quarters of the slots in use, so that a search ends soon.
    const bool grow = (count_ + 1) * 4 > slots_.size() * 3;
    if (grow)
        growSlots(slots_.empty() ? 16 : slots_.size() * 2);
    // Everything that can fail comes before the store changes. A name that is not kept yet is
    // copied right behind its entry (one piece of the arena for both).
    if (!nameIsKept && name.size() >= (static_cast<size_t>(-1) - sizeof(storedValue)) / sizeof(wchar_t) - 1)
        throw std::bad_alloc();
    const size_t nameBytes = nameIsKept ? 0 : (name.size() + 1) * sizeof(wchar_t);
    void* memory = arena_.allocate(sizeof(storedValue) + nameBytes, alignof(storedValue));
    std::wstring_view kept = name;
    if (!nameIsKept) {
        wchar_t* text = reinterpret_cast<wchar_t*>(static_cast<char*>(memory) + sizeof(storedValue));
        if (!name.empty())
            wmemcpy(text, name.data(), name.size());
        text[name.size()] = L'\0';
        kept = std::wstring_view(text, name.size());
    }
    order_.reserve(order_.size() + 1 > order_.capacity() ? order_.capacity() * 2 + 16 : order_.capacity());
    storedValue* value = new (memory) storedValue{kept, valueEntry()};
    // Still in order when it comes after the last one (loads of files written here).
    if (sorted_ == order_.size() &&
        (order_.empty() || (!isErased(order_.back()) && nameLess()(order_.back()->first, kept))))
        ++sorted_;
    order_.push_back(value);
    slots_[grow ? slotOf(kept, hash) : at] = slot{hash, value};
    ++count_;
    return value->second;
}

void fileValueStore::erase(std::wstring_view name)
{
    if (count_ == 0)
        return;
    const size_t mask = slots_.size() - 1;
    size_t at = slotOf(name, hashOf(name));
    storedValue* value = slots_[at].value;
    if (!value)
        return;
    // Linear probing's deletion: the entries after the hole that would no longer be found move
    // back into it.
    size_t next = at;
    for (;;) {
        next = (next + 1) & mask;
        const slot moved = slots_[next];
        if (!moved.value)
            break;
        const size_t home = moved.hash & mask;
        const bool reachable = at <= next ? (home > at && home <= next) : (home > at || home <= next);
        if (!reachable) {
            slots_[at] = moved;
            at = next;
        }
    }
    slots_[at] = slot{0, nullptr};
    value->second.~valueEntry();
    value->first = std::wstring_view();
    --count_;
    ++erased_;
}

void fileValueStore::clear()
{
    for (storedValue* value : order_)
        if (!isErased(value))
            value->second.~valueEntry();
    order_.clear();
    slots_.clear();
    sorted_ = 0;
    erased_ = 0;
    count_ = 0;
    arena_.release();
}

fileValueStore::orderedValues fileValueStore::ordered() const
{
    makeOrder();
    return orderedValues(order_.data(), order_.size());
}

void fileValueStore::makeOrder() const
{
    if (erased_ > 0) {
        // The erased entries leave; what stays of the sorted part stays sorted.
        size_t kept = 0;
        size_t keptSorted = 0;
        for (size_t i = 0; i < order_.size(); ++i) {
            if (isErased(order_[i]))
                continue;
            if (i < sorted_)
                ++keptSorted;
            order_[kept++] = order_[i];
        }
        order_.resize(kept);
        sorted_ = keptSorted;
        erased_ = 0;
    }
    if (sorted_ == order_.size())
        return;
    storedValue** const tail = order_.data() + sorted_;
    const size_t tailCount = order_.size() - sorted_;
    // The names added since the last walk are sorted by keys taken after the units that all of
    // them share, then by the whole names where the keys are equal.
    size_t shared = tail[0]->first.size();
    for (size_t i = 1; i < tailCount && shared > 0; ++i) {
        const std::wstring_view name = tail[i]->first;
        size_t same = 0;
        const size_t most = shared < name.size() ? shared : name.size();
        while (same < most && name[same] == tail[0]->first[same])
            ++same;
        shared = same;
    }
    std::unique_ptr<keyedValue[]> keyed(new (std::nothrow) keyedValue[tailCount * 2]);
    if (keyed) {
        for (size_t i = 0; i < tailCount; ++i)
            keyed[i] = keyedValue{sortKey(tail[i]->first, shared), tail[i]};
        const keyedValue* sorted = sortByKeys(keyed.get(), keyed.get() + tailCount, tailCount);
        for (size_t i = 0; i < tailCount; ++i)
            tail[i] = sorted[i].value;
        // Names of equal keys: by the whole names.
        for (size_t first = 0; first < tailCount;) {
            size_t end = first + 1;
            while (end < tailCount && sorted[end].key == sorted[first].key)
                ++end;
            if (end - first > 1)
                std::sort(tail + first, tail + end,
                          [](const storedValue* a, const storedValue* b) { return nameLess()(a->first, b->first); });
            first = end;
        }
    } else {
        std::sort(tail, tail + tailCount,
                  [](const storedValue* a, const storedValue* b) { return nameLess()(a->first, b->first); });
    }
    // inplace_merge takes a buffer when it can have one and merges without one otherwise.
    if (sorted_ > 0)
        std::inplace_merge(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(sorted_), order_.end(),
                           [](const storedValue* a, const storedValue* b) { return nameLess()(a->first, b->first); });
    sorted_ = order_.size();
}
