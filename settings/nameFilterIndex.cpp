#include "settings/nameFilterIndex.h"

#include "settings/nameFilters.h"

#include <algorithm>
#include <array>
#include <cwchar>

namespace nameFilterIndex {

namespace {

constexpr uint64_t kBase = 0x100000001B3ull * 2 + 1; // odd: every power is odd, none is 0

constexpr std::array<uint64_t, kMaxTextChars + 1> powers()
{
    std::array<uint64_t, kMaxTextChars + 1> result{};
    uint64_t power = 1;
    for (size_t k = 0; k <= kMaxTextChars; ++k) {
        result[k] = power;
        power *= kBase;
    }
    return result;
}

constexpr std::array<uint64_t, kMaxTextChars + 1> kPowers = powers();

inline wchar_t asciiLower(wchar_t ch)
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch + 32) : ch;
}

inline bool isWildcard(wchar_t ch)
{
    return ch == L'*' || ch == L'?';
}

template <class T> size_t bytesOf(const std::vector<T>& items)
{
    return items.capacity() * sizeof(T);
}

} // namespace

wchar_t entryCharacter(charRule rule, wchar_t ch)
{
    switch (rule) {
    case charRule::exact:
        return ch;
    case charRule::wildcardFold:
        return nameFilterText::foldForWildcard(ch);
    case charRule::loweredWildcard:
        return nameFilterText::foldForWildcard(nameFilterText::lowerAsStored(ch));
    case charRule::search:
        return nameFilterText::lowerForSearch(ch);
    case charRule::loweredSearch:
        return nameFilterText::lowerForSearch(nameFilterText::lowerAsStored(ch));
    case charRule::ascii:
        return asciiLower(ch);
    }
    return ch;
}

wchar_t textCharacter(charRule rule, wchar_t ch)
{
    switch (rule) {
    case charRule::exact:
        return ch;
    case charRule::wildcardFold:
    case charRule::loweredWildcard:
        return nameFilterText::foldForWildcard(ch);
    case charRule::search:
    case charRule::loweredSearch:
        return nameFilterText::lowerForSearch(ch);
    case charRule::ascii:
        return asciiLower(ch);
    }
    return ch;
}

namespace {

struct asIs {
    wchar_t operator()(wchar_t ch) const { return ch; }
};
struct folded {
    wchar_t operator()(wchar_t ch) const { return nameFilterText::foldForWildcard(ch); }
};
struct towlowered {
    wchar_t operator()(wchar_t ch) const { return nameFilterText::lowerForSearch(ch); }
};
struct asciiLowered {
    wchar_t operator()(wchar_t ch) const { return asciiLower(ch); }
};

// Maps and hashes the text; its length, or more than kMaxTextChars when it is longer.
template <class Map> size_t mapText(const wchar_t* text, wchar_t* mapped, uint64_t* prefix, Map map)
{
    uint64_t hash = 0;
    size_t k = 0;
    for (; text[k] != L'\0'; ++k) {
        if (k == kMaxTextChars)
            return k + 1;
        const wchar_t ch = map(text[k]);
        mapped[k] = ch;
        hash = hash * kBase + static_cast<uint16_t>(ch);
        prefix[k + 1] = hash;
    }
    return k;
}

} // namespace

bool hashedText::load(const wchar_t* text, charRule rule)
{
    raw_ = text;
    prefix_[0] = 0;
    size_t length = 0;
    switch (rule) {
    case charRule::exact:
        length = mapText(text, mapped_, prefix_, asIs());
        break;
    case charRule::wildcardFold:
    case charRule::loweredWildcard:
        length = mapText(text, mapped_, prefix_, folded());
        break;
    case charRule::search:
    case charRule::loweredSearch:
        length = mapText(text, mapped_, prefix_, towlowered());
        break;
    case charRule::ascii:
        length = mapText(text, mapped_, prefix_, asciiLowered());
        break;
    }
    if (length > kMaxTextChars) {
        length_ = 0;
        return false;
    }
    length_ = length;
    mapped_[length_] = L'\0';
    return true;
}

uint64_t hashedText::of(size_t start, size_t chars) const
{
    return prefix_[start + chars] - prefix_[start] * kPowers[chars];
}

uint64_t continueHash(uint64_t hash, const wchar_t* mapped, size_t chars)
{
    for (size_t k = 0; k < chars; ++k)
        hash = hash * kBase + static_cast<uint16_t>(mapped[k]);
    return hash;
}

uint64_t hashOf(const wchar_t* mapped, size_t chars)
{
    return continueHash(0, mapped, chars);
}

uint64_t entryHash(const wchar_t* entry, size_t chars, charRule rule)
{
    uint64_t hash = 0;
    for (size_t k = 0; k < chars; ++k)
        hash = hash * kBase + static_cast<uint16_t>(entryCharacter(rule, entry[k]));
    return hash;
}

void candidateList::sortUnique()
{
    std::sort(indices_, indices_ + count_);
    count_ = static_cast<size_t>(std::unique(indices_, indices_ + count_) - indices_);
}

void anchorTable::add(unsigned int kind, size_t chars, uint64_t hash, unsigned int index)
{
    nodes_.push_back({keyOf(kind, chars, hash), index, kNone});
    lengths_[kind].push_back(static_cast<uint32_t>(chars));
}

void anchorTable::finish()
{
    for (auto& lengths : lengths_) {
        std::sort(lengths.begin(), lengths.end());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        lengths.shrink_to_fit();
    }
    nodes_.shrink_to_fit();
    if (nodes_.empty())
        return;
    size_t slots = 1;
    while (slots < nodes_.size() * 2)
        slots *= 2;
    heads_.assign(slots, kNone);
    shift_ = 64;
    for (size_t n = slots; n > 1; n /= 2)
        --shift_;
    size_t bits = 64;
    while (bits < nodes_.size() * 8)
        bits *= 2;
    occupied_.assign(bits / 64, 0);
    bitShift_ = 64;
    for (size_t n = bits; n > 1; n /= 2)
        --bitShift_;
    for (const node& entry : nodes_) {
        const size_t bit = static_cast<size_t>((entry.key * 0xD6E8FEB86659FD93ull) >> bitShift_);
        occupied_[bit >> 6] |= 1ull << (bit & 63);
    }
    // Each chain in the order the entries were added.
    for (size_t k = nodes_.size(); k-- > 0;) {
        uint32_t& head = heads_[slotOf(nodes_[k].key)];
        nodes_[k].next = head;
        head = static_cast<uint32_t>(k);
    }
}

size_t anchorTable::bytes() const
{
    size_t total = bytesOf(nodes_) + bytesOf(heads_) + bytesOf(occupied_);
    for (const auto& lengths : lengths_)
        total += bytesOf(lengths);
    return total;
}

void wildcardIndex::add(unsigned int index, const wchar_t* pattern, charRule rule)
{
    const size_t chars = wcslen(pattern);
    // The pieces between wildcards: the longest literal run, preferring the start and the end,
    // which are found with one look-up per length, to a piece inside, which is looked up at
    // every place of the text where its first character stands.
    size_t bestStart = 0, bestChars = 0;
    unsigned int bestKind = wholeKind;
    int bestScore = 0;
    bool hasWildcard = false;
    for (size_t at = 0; at < chars;) {
        if (isWildcard(pattern[at])) {
            hasWildcard = true;
            ++at;
            continue;
        }
        size_t end = at;
        while (end < chars && !isWildcard(pattern[end]))
            ++end;
        const size_t run = end - at;
        unsigned int kind = insideKind;
        if (at == 0)
            kind = startKind;
        else if (end == chars)
            kind = endKind;
        const size_t keyed = kind == insideKind ? std::min(run, kInsideChars) : run;
        const int score = static_cast<int>(keyed) - (kind == insideKind ? 2 : 0);
        if (bestChars == 0 || score > bestScore) {
            bestStart = kind == endKind ? end - keyed : at;
            bestChars = keyed;
            bestKind = kind;
            bestScore = score;
        }
        at = end;
    }
    if (!hasWildcard) {
        bestStart = 0;
        bestChars = chars;
        bestKind = wholeKind;
    } else if (bestChars == 0) {
        loose_.push_back(index);
        return;
    }
    if (bestKind == insideKind) {
        const unsigned int low = entryCharacter(rule, pattern[bestStart]) & 0xFF;
        insideFirst_[low >> 5] |= 1u << (low & 31);
    }
    anchors_.add(bestKind, bestChars, entryHash(pattern + bestStart, bestChars, rule), index);
}

void wildcardIndex::finish()
{
    anchors_.finish();
    loose_.shrink_to_fit();
}

size_t wildcardIndex::bytes() const
{
    return anchors_.bytes() + bytesOf(loose_);
}

void sortedTextIndex::add(unsigned int index, const wchar_t* entry, charRule rule)
{
    starts_.push_back(static_cast<uint32_t>(pool_.size()));
    indices_.push_back(index);
    for (const wchar_t* at = entry; *at != L'\0'; ++at)
        pool_.push_back(entryCharacter(rule, *at));
    pool_.push_back(L'\0');
}

void sortedTextIndex::finish(bool everyPosition)
{
    pool_.shrink_to_fit();
    starts_.shrink_to_fit();
    indices_.shrink_to_fit();
    if (everyPosition) {
        sorted_.reserve(pool_.size() - starts_.size());
        for (uint32_t at = 0; at < pool_.size(); ++at)
            if (pool_[at] != L'\0')
                sorted_.push_back(at);
    } else {
        sorted_ = starts_;
    }
    const wchar_t* pool = pool_.data();
    std::sort(sorted_.begin(), sorted_.end(), [pool](uint32_t a, uint32_t b) {
        const wchar_t* x = pool + a;
        const wchar_t* y = pool + b;
        while (*x != L'\0' && *x == *y) {
            ++x;
            ++y;
        }
        return static_cast<uint16_t>(*x) < static_cast<uint16_t>(*y);
    });
}

bool sortedTextIndex::lessThan(uint32_t position, const wchar_t* mapped, size_t chars) const
{
    const wchar_t* at = pool_.data() + position;
    for (size_t k = 0; k < chars; ++k) {
        if (at[k] != mapped[k])
            return static_cast<uint16_t>(at[k]) < static_cast<uint16_t>(mapped[k]); // the NUL is below every character
    }
    return false;
}

bool sortedTextIndex::begins(uint32_t position, const wchar_t* mapped, size_t chars) const
{
    const wchar_t* at = pool_.data() + position;
    for (size_t k = 0; k < chars; ++k)
        if (at[k] != mapped[k])
            return false; // also at the entry's NUL, before reading past it
    return true;
}

size_t sortedTextIndex::bytes() const
{
    return bytesOf(pool_) + bytesOf(starts_) + bytesOf(indices_) + bytesOf(sorted_);
}

} // namespace nameFilterIndex
