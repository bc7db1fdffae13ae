/*
 * Answers name-filter queries by narrowing the entries to a few candidates through hash indexes
 * and then asking the plain rules about those candidates, so what the indexes report is a proposal
 * and the rule gives the verdict. A query goes through its slot's get(), which hands back the form
 * stamped with the list's present change count or builds one, and then calls that form's decide,
 * anyMatch or match. The forms made from string arrays keep positions instead of texts, so the
 * same list has to be passed to get() and to the form. In each form the entries and the searched
 * text must be hashed under the same charRule, or equal texts would not meet.
 */
#include "settings/compiledNameFilters.h"

#include "platform/support/outOfMemoryFails.h"
#include "settings/nameFilterIndex.h"
#include "settings/nameFilters.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

using nameFilterIndex::anchorTable;
using nameFilterIndex::candidateList;
using nameFilterIndex::charRule;
using nameFilterIndex::entryHash;
using nameFilterIndex::hashedText;

namespace {

// A null element gives null, which the build loops skip. The positions kept in a form therefore
// belong to elements that had a text at build time, and the match callbacks use the result without
// testing it again.
const wchar_t* entryText(const CPersistStubStringArray& list, unsigned int index)
{
    const stubString* entry = list.GetAt(index);
    return entry != nullptr ? entry->c_str() : nullptr;
}

bool hasStar(const wchar_t* text)
{
    return std::wcschr(text, L'*') != nullptr;
}

// Entries whose texts are equal decide alike: only the first of them is indexed.
class firstOfEqual {
public:
    // The comparison is exact, so "Foo" and "foo" both count as first, even for a form that
    // ignores case. With the entries "a", "b", "a", positions 0 and 1 are indexed and 2 is
    // skipped; the earliest position has to be the one kept, because the name-part rules decide in
    // list order.
    bool first(const wchar_t* text) { return seen_.insert(std::wstring_view(text)).second; }

private:
    // The views refer to the entries' own characters, so this object must not outlive the build
    // loop that fills it or see the list change.
    std::unordered_set<std::wstring_view> seen_;
};

} // namespace

// ---- the forms ----

struct compiledNameFilters::namePartForm {
    // Left at 0 by build(); slot::get writes the list's count here before it publishes the form.
    unsigned long long changes = 0;
    // Kind 0: entries that end with ':' or '.' (they decide wherever they stand in the name);
    // kind 1: the others (they decide as the whole name, the name without its "::", or after a
    // ':' or '.').
    anchorTable anchors;

    // The caller owns the returned form; null means that memory ran out.
    static namePartForm* build(const CPersistStubStringArray& list);
    // Gives 1, 0 or kWalk. The list must be unchanged since the build, because the candidates are
    // read back from it by position.
    int decide(const CPersistStubStringArray& list, const wchar_t* name) const;
    size_t bytes() const { return sizeof *this + anchors.bytes(); }
};

struct compiledNameFilters::wildcardForm {
    unsigned long long changes = 0;
    // Kept from the build so that anyMatch folds the searched text as the patterns were folded,
    // and picks the matching comparison.
    charRule rule = charRule::exact;
    nameFilterIndex::wildcardIndex patterns;

    static wildcardForm* build(const CPersistStubStringArray& list, charRule rule);
    int anyMatch(const CPersistStubStringArray& list, const wchar_t* text) const;
    size_t bytes() const { return sizeof *this + patterns.bytes(); }
};

struct compiledNameFilters::extensionForm {
    unsigned long long changes = 0;
    anchorTable extensions; // kind 0, the entries as the extension rule compares them
    // Length of the longest entry in characters; it ends the backward scan in anyMatch early.
    size_t longest = 0;

    static extensionForm* build(const CPersistStubStringArray& list);
    int anyMatch(const CPersistStubStringArray& list, const wchar_t* path) const;
    size_t bytes() const { return sizeof *this + extensions.bytes(); }
};

// Each indexed entry goes either into patterns or into both folders and names. A query reads just
// one of the last two, depending on whether the path has a folder.
struct compiledNameFilters::fileRuleForm {
    unsigned long long changes = 0;
    nameFilterIndex::wildcardIndex patterns; // entries with '*'
    anchorTable folders;                     // the others, as prefixes of a path with a folder
    nameFilterIndex::sortedTextIndex names;  // the others, for a bare name that begins them

    static fileRuleForm* build(const CPersistStubStringArray& list);
    int anyMatch(const CPersistStubStringArray& list, const wchar_t* path, bool hasFolder, bool dontRecurse) const;
    size_t bytes() const { return sizeof *this + patterns.bytes() + folders.bytes() + names.bytes(); }
};

struct compiledNameFilters::acceptedTypeForm {
    unsigned long long changes = 0;
    nameFilterIndex::wildcardIndex patterns; // entries with '*'
    anchorTable suffixes;                    // the others, as the name's end after a '.'
    // Covers the entries without '*' alone, since the patterns are searched separately.
    size_t longest = 0;

    static acceptedTypeForm* build(const CPersistStubStringArray& list);
    int anyMatch(const CPersistStubStringArray& list, const wchar_t* name) const;
    size_t bytes() const { return sizeof *this + patterns.bytes() + suffixes.bytes(); }
};

// One number i ties everything together here: it is the place in keys, statuses and nonAscii, and
// the index stored in all the search structures. Numbers rise in walk order, so sorting candidates
// restores that order.
struct compiledNameFilters::dllForm {
    unsigned long long changes = 0;
    // The entries in the map's walk order: the keys point into the map's nodes, which stay as
    // they are while the map's count does.
    std::vector<const stubString*> keys;
    // Copies of the map's values, so a changed status reaches the queries through a new form.
    std::vector<unsigned int> statuses;
    std::vector<bool> nonAscii;                          // the lower-case copy holds a character above 0x7F
    anchorTable prefixes;                                // every entry, as a folder that begins the name
    nameFilterIndex::wildcardIndex patterns;             // entries with '*'
    nameFilterIndex::sortedTextIndex contained;          // the others, for a name that they contain
    std::vector<std::pair<uint32_t, uint32_t>> byLength; // the others: (length, index), sorted

    static dllForm* build(const dllMap& map);
    int match(const wchar_t* dllName) const;
    size_t bytes() const
    {
        // The flags of a vector<bool> are counted as one bit each, hence the division by 8.
        return sizeof *this + keys.capacity() * sizeof(keys[0]) + statuses.capacity() * sizeof(statuses[0]) +
               nonAscii.capacity() / 8 + prefixes.bytes() + patterns.bytes() + contained.bytes() +
               byLength.capacity() * sizeof(byLength[0]);
    }
};

// ---- building ----

namespace {

// Each ':' of a "::" counts by itself, so "a::b" has separators at 1 and 2.
inline bool isSeparator(wchar_t ch)
{
    return ch == L':' || ch == L'.';
}

} // namespace

compiledNameFilters::namePartForm* compiledNameFilters::namePartForm::build(const CPersistStubStringArray& list)
{
    // The first argument is the result when memory runs out. The unique_ptr frees a half-built
    // form if an allocation throws, and release() passes a finished one to the caller.
    return outOfMemoryFails(static_cast<namePartForm*>(nullptr), [&] {
        std::unique_ptr<namePartForm> form(new namePartForm);
        firstOfEqual equal;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const wchar_t* entry = entryText(list, i);
            // The empty entry has to be skipped before its last character is read below: with
            // chars at 0, entry[chars - 1] would lie before the text.
            if (entry == nullptr || *entry == L'\0' || !equal.first(entry))
                continue;
            const size_t chars = std::wcslen(entry);
            // For example "System." gets kind 0 and "Main" gets kind 1.
            const unsigned int kind = isSeparator(entry[chars - 1]) ? 0 : 1;
            form->anchors.add(kind, chars, entryHash(entry, chars, charRule::exact), i);
            // Lets decide() pass over a separator when no entry of this kind begins with the
            // character after it.
            form->anchors.addFirst(kind, entry[0]);
        }
        form->anchors.finish();
        return form.release();
    });
}

// An entry decides only where it stands in the name: one that ends with ':' or '.' anywhere
// (it then ends at a ':' or '.' of the name), another as the whole name, as the name without
// its "::", or where its first occurrence follows a ':' or '.'. So the pieces of the name that
// end at a separator and those that begin after one are looked up, and the entries found are
// asked in list order.
int compiledNameFilters::namePartForm::decide(const CPersistStubStringArray& list, const wchar_t* name) const
{
    hashedText text;
    if (!text.load(name, charRule::exact))
        return kWalk;
    const size_t n = text.length();
    // name[1] is read only after name[0] proved to be ':', so an empty name is not read past its
    // terminator.
    const wchar_t* stripped = name[0] == L':' && name[1] == L':' ? name + 2 : nullptr;
    candidateList found;
    // Returning false lets the lookup go on. The entry that decides is the one earliest in the
    // list, not the one found first, so all candidates must be gathered.
    auto collect = [&found](unsigned int index) {
        found.add(index);
        return false;
    };
    // The whole name and the name without its "::" are looked up apart from the loop, which starts
    // pieces only after a separator. For "::Foo", n is 5 and the second lookup takes 3 characters
    // from position 2.
    anchors.find(1, n, text.of(0, n), collect);
    if (stripped != nullptr)
        anchors.find(1, n - 2, text.of(2, n - 2), collect);
    // For "A.Foo" the separator is at 1: the kind 0 pieces end there, "." and "A.", and the kind 1
    // pieces start at 2, "F", "Fo" and "Foo". Of these, just the lengths that some entry has are
    // looked up.
    for (size_t at = 0; at < n; ++at) {
        if (!isSeparator(name[at]))
            continue;
        for (uint32_t chars : anchors.lengths(0)) {
            // The lengths must come in ascending order for this break to be right. It also keeps
            // at + 1 - chars from wrapping below zero: at separator 1, a 3-character entry would
            // have to start before the name.
            if (chars > at + 1)
                break;
            anchors.find(0, chars, text.of(at + 1 - chars, chars), collect);
        }
        // A separator at the very end has nothing after it, and kind 1 holds no empty entry.
        if (at + 1 == n || !anchors.mayBeginWith(1, name[at + 1]))
            continue;
        for (uint32_t chars : anchors.lengths(1)) {
            if (at + 1 + chars > n)
                break;
            anchors.find(1, chars, text.of(at + 1, chars), collect);
        }
    }
    // A dropped candidate could have been the one that decides, so a partial set gives no answer
    // and the walk takes over.
    if (found.overflowed())
        return kWalk;
    // The same entry may have been found at several separators, and hits come in the order of the
    // name. Sorting by position brings back the list's order and asks each entry once.
    found.sortUnique();
    for (unsigned int index : found) {
        const nameFilterRules::namePartDecision decision =
            nameFilterRules::namePartEntry(entryText(list, index), name, stripped);
        // The first entry that does not pass settles the query either way: a decision other than a
        // match returns 0 even if a later candidate would match.
        if (decision != nameFilterRules::namePartPasses)
            return decision == nameFilterRules::namePartMatched ? 1 : 0;
    }
    return 0;
}

namespace {

// Chooses the comparison that belongs to the folding of the index; charRule::wildcardFold takes
// the default branch, which ignores case.
BOOL wildcardAsWalked(charRule rule, const wchar_t* pattern, const wchar_t* text)
{
    switch (rule) {
    case charRule::exact:
        return matchesWildcard(pattern, text, TRUE);
    case charRule::loweredWildcard:
        return nameFilterText::matchesLoweredWildcard(pattern, text);
    default:
        return matchesWildcard(pattern, text, FALSE);
    }
}

} // namespace

compiledNameFilters::wildcardForm* compiledNameFilters::wildcardForm::build(const CPersistStubStringArray& list,
                                                                            charRule rule)
{
    return outOfMemoryFails(static_cast<wildcardForm*>(nullptr), [&] {
        std::unique_ptr<wildcardForm> form(new wildcardForm);
        form->rule = rule;
        firstOfEqual equal;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const wchar_t* entry = entryText(list, i);
            // Empty entries are handed to the index too, unlike in namePartForm::build, and the
            // wildcard comparison judges them.
            if (entry != nullptr && equal.first(entry))
                form->patterns.add(i, entry, rule);
        }
        form->patterns.finish();
        return form.release();
    });
}

int compiledNameFilters::wildcardForm::anyMatch(const CPersistStubStringArray& list, const wchar_t* text) const
{
    hashedText hashed;
    if (!hashed.load(text, rule))
        return kWalk;
    // Every match gives the same answer, so the order of the candidates does not matter here and
    // none need to be collected.
    return patterns.search(
               hashed,
               [&](unsigned int index) { return wildcardAsWalked(rule, entryText(list, index), text) != FALSE; })
               ? 1
               : 0;
}

compiledNameFilters::extensionForm* compiledNameFilters::extensionForm::build(const CPersistStubStringArray& list)
{
    return outOfMemoryFails(static_cast<extensionForm*>(nullptr), [&] {
        std::unique_ptr<extensionForm> form(new extensionForm);
        firstOfEqual equal;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const wchar_t* entry = entryText(list, i);
            if (entry == nullptr || !equal.first(entry))
                continue;
            const size_t chars = std::wcslen(entry);
            // The length is part of the key, so a lookup has to name the exact number of
            // characters as well as their hash. An empty entry is stored with length 0.
            form->extensions.add(0, chars, entryHash(entry, chars, charRule::search), i);
            if (chars > form->longest)
                form->longest = chars;
        }
        form->extensions.finish();
        return form.release();
    });
}

// The path's ends after each '.', as long as the longest entry.
int compiledNameFilters::extensionForm::anyMatch(const CPersistStubStringArray& list, const wchar_t* path) const
{
    hashedText hashed;
    if (!hashed.load(path, charRule::search))
        return kWalk;
    const size_t n = hashed.length();
    // The post-decrement visits n - 1 down to 0 and handles n == 0 without wrapping. For "a.b.cs",
    // n is 6: dot 3 looks up "cs" and dot 1 looks up "b.cs", so entries that contain a '.'
    // themselves are found as well.
    for (size_t dot = n; dot-- > 0;) {
        const size_t chars = n - dot - 1;
        // chars grows by one with each step to the left, so once it passes the longest entry no
        // later position can match. With longest at 2, the scan of "a.b.cs" stops at dot 2.
        if (chars > longest)
            break;
        // A '.' that ends the path gives chars 0 and so looks up the empty entry. The rule then
        // compares the real texts, since equal hashes alone prove nothing.
        if (path[dot] == L'.' && extensions.find(0, chars, hashed.of(dot + 1, chars), [&](unsigned int index) {
                return nameFilterRules::endsWithExtension(path, n, entryText(list, index));
            }))
            return 1;
    }
    return 0;
}

compiledNameFilters::fileRuleForm* compiledNameFilters::fileRuleForm::build(const CPersistStubStringArray& list)
{
    return outOfMemoryFails(static_cast<fileRuleForm*>(nullptr), [&] {
        std::unique_ptr<fileRuleForm> form(new fileRuleForm);
        firstOfEqual equal;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const wchar_t* entry = entryText(list, i);
            if (entry == nullptr || !equal.first(entry))
                continue;
            // The two groups are folded by different rules, which is why anyMatch may have to load
            // the path twice.
            if (hasStar(entry)) {
                form->patterns.add(i, entry, charRule::loweredWildcard);
                continue;
            }
            const size_t chars = std::wcslen(entry);
            // Whether the path has a folder is known only at query time, so an entry without '*'
            // is indexed for both cases.
            form->folders.add(0, chars, entryHash(entry, chars, charRule::loweredSearch), i);
            form->names.add(i, entry, charRule::loweredSearch);
        }
        form->patterns.finish();
        form->folders.finish();
        // This index is searched for entries that begin with the name, while dllForm passes true
        // for its search of entries that contain the name anywhere.
        form->names.finish(false);
        return form.release();
    });
}

int compiledNameFilters::fileRuleForm::anyMatch(const CPersistStubStringArray& list, const wchar_t* path,
                                                bool hasFolder, bool dontRecurse) const
{
    // The indexes know nothing of hasFolder and dontRecurse, so a candidate can still be refused
    // here.
    auto matches = [&](unsigned int index) {
        return nameFilterRules::fileRuleMatches(entryText(list, index), path, hasFolder, dontRecurse);
    };
    if (!patterns.empty()) {
        hashedText folded;
        if (!folded.load(path, charRule::loweredWildcard))
            return kWalk;
        if (patterns.search(folded, matches))
            return 1;
    }
    // folders and names are filled together, so one being empty means that the other is too, and
    // the second load can be spared.
    if (names.empty())
        return 0;
    hashedText lowered;
    if (!lowered.load(path, charRule::loweredSearch))
        return kWalk;
    const size_t n = lowered.length();
    if (!hasFolder) // a bare name: the entries that it begins
        return names.search(lowered.mapped(), n, matches) ? 1 : 0;
    // Only prefixes as long as some entry are tried. With entries of 3 and 7 characters and a path
    // of 11, the first 3 and then the first 7 characters are looked up; an entry of 12 ends the
    // loop.
    for (uint32_t chars : folders.lengths(0)) { // a path: the entries that begin it
        if (chars > n)
            break;
        if (folders.find(0, chars, lowered.of(0, chars), matches))
            return 1;
    }
    return 0;
}

compiledNameFilters::acceptedTypeForm* compiledNameFilters::acceptedTypeForm::build(const CPersistStubStringArray& list)
{
    return outOfMemoryFails(static_cast<acceptedTypeForm*>(nullptr), [&] {
        std::unique_ptr<acceptedTypeForm> form(new acceptedTypeForm);
        firstOfEqual equal;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const wchar_t* entry = entryText(list, i);
            if (entry == nullptr || !equal.first(entry))
                continue;
            // Patterns skip the longest-entry bookkeeping below, which serves the scan over the
            // name's dots.
            if (hasStar(entry)) {
                form->patterns.add(i, entry, charRule::wildcardFold);
                continue;
            }
            const size_t chars = std::wcslen(entry);
            form->suffixes.add(0, chars, entryHash(entry, chars, charRule::ascii), i);
            if (chars > form->longest)
                form->longest = chars;
        }
        form->patterns.finish();
        form->suffixes.finish();
        return form.release();
    });
}

int compiledNameFilters::acceptedTypeForm::anyMatch(const CPersistStubStringArray& list, const wchar_t* name) const
{
    // Serves both the patterns and the suffixes, so whichever index proposes an entry, the same
    // rule judges it.
    auto matches = [&](unsigned int index) {
        return nameFilterRules::acceptedTypeMatches(entryText(list, index), name);
    };
    if (!patterns.empty()) {
        hashedText folded;
        if (!folded.load(name, charRule::wildcardFold))
            return kWalk;
        if (patterns.search(folded, matches))
            return 1;
    }
    if (suffixes.empty())
        return 0;
    hashedText hashed;
    if (!hashed.load(name, charRule::ascii))
        return kWalk;
    const size_t n = hashed.length();
    // For "form.designer.cs", n is 16: dot 13 looks up the 2 characters "cs" and dot 4 the 11
    // characters "designer.cs". The scan stops as soon as the rest is longer than the longest
    // suffix.
    for (size_t dot = n; dot-- > 0;) {
        const size_t chars = n - dot - 1;
        if (chars > longest)
            break;
        if (name[dot] == L'.' && suffixes.find(0, chars, hashed.of(dot + 1, chars), matches))
            return 1;
    }
    return 0;
}

compiledNameFilters::dllForm* compiledNameFilters::dllForm::build(const dllMap& map)
{
    return outOfMemoryFails(static_cast<dllForm*>(nullptr), [&] {
        std::unique_ptr<dllForm> form(new dllForm);
        form->keys.reserve(map.GetCount());
        form->statuses.reserve(map.GetCount());
        // GetNextAssoc moves position on and ends the loop with null. The order in which it yields
        // the pairs becomes the numbering of the whole form, so all other members are filled from
        // keys and not from a second walk.
        for (HASHMAP_POSITION position = map.GetStartPosition(); position != nullptr;) {
            const stubString* key = nullptr;
            const unsigned int* status = nullptr;
            map.GetNextAssoc(position, key, status);
            form->keys.push_back(key);
            form->statuses.push_back(*status);
        }
        form->nonAscii.resize(form->keys.size());
        for (unsigned int i = 0; i < form->keys.size(); ++i) {
            const wchar_t* entry = form->keys[i]->c_str();
            const size_t chars = std::wcslen(entry);
            // Done before the test for '*', because an entry with a star can also stand as a
            // folder at the start of the name.
            form->prefixes.add(0, chars, entryHash(entry, chars, charRule::loweredSearch), i);
            if (hasStar(entry)) {
                form->patterns.add(i, entry, charRule::loweredWildcard);
                continue;
            }
            form->contained.add(i, entry, charRule::loweredSearch);
            form->byLength.push_back({static_cast<uint32_t>(chars), i});
            // A single such character sets the flag for the whole entry; match() then does not
            // rely on the containment search alone for it.
            for (size_t k = 0; k < chars; ++k)
                if (nameFilterText::lowerAsStored(entry[k]) >= 0x80)
                    form->nonAscii[i] = true;
        }
        // Puts entries of equal length side by side, which the binary search in match() requires.
        std::sort(form->byLength.begin(), form->byLength.end());
        form->prefixes.finish();
        form->patterns.finish();
        form->contained.finish(true);
        return form.release();
    });
}

// The entries that can match: those that begin the name (as a folder), the patterns that match
// it, those that contain it, and those that can equal it ignoring case where equality is not
// the same as containing (an entry or a name with a character above 0x7F, whose case the
// system's ordinal comparison folds its own way). Each is then asked in walk order, as the walk
// asks it, until one decides: the file system is asked about the same entries as by the walk.
int compiledNameFilters::dllForm::match(const wchar_t* dllName) const
{
    hashedText lowered;
    if (!lowered.load(dllName, charRule::loweredSearch))
        return kWalk;
    const size_t n = lowered.length();
    candidateList found;
    // Returns true once the list has overflowed, to stop a lookup whose result will be thrown away
    // for kWalk anyway.
    auto collect = [&found](unsigned int index) {
        found.add(index);
        return found.overflowed();
    };
    for (uint32_t chars : prefixes.lengths(0)) {
        if (chars > n)
            break;
        prefixes.find(0, chars, lowered.of(0, chars), collect);
    }
    if (!patterns.empty()) {
        hashedText folded;
        if (!folded.load(dllName, charRule::loweredWildcard))
            return kWalk;
        // Patterns are checked in full before they are added, so one that merely shares a piece
        // with the name takes no room in the candidate list. The callback returns true only on
        // overflow, since a match must not end the search: an earlier entry may still decide.
        patterns.search(folded, [&](unsigned int index) {
            if (nameFilterText::matchesLoweredWildcard(keys[index]->c_str(), dllName))
                found.add(index);
            return found.overflowed();
        });
    }
    contained.search(lowered.mapped(), n, collect);
    bool asciiName = true;
    for (size_t k = 0; k < n; ++k)
        asciiName = asciiName && dllName[k] < 0x80;
    // Index 0 is the smallest, so the search lands on the first entry of length n. With (3,4),
    // (7,0), (7,2), (9,1) and n at 7, the loop visits entries 0 and 2 and stops at length 9.
    auto length = std::lower_bound(byLength.begin(), byLength.end(), std::make_pair(static_cast<uint32_t>(n), 0u));
    for (; length != byLength.end() && length->first == n && !found.overflowed(); ++length)
        if (!asciiName || nonAscii[length->second])
            found.add(length->second);
    if (found.overflowed())
        return kWalk;
    // An entry equal to the name can be found both as a prefix and as a text that contains it.
    // Without removing repeats, the rule, and with it the file system, could be asked twice about
    // one entry.
    found.sortUnique();
    for (unsigned int index : found) {
        const nameFilterRules::dllMatch match =
            nameFilterRules::dllEntryMatch(keys[index]->c_str(), statuses[index], dllName);
        // The first entry that decides wins, so a later entry with another status has no effect.
        if (match != nameFilterRules::noDllMatch)
            return match;
    }
    return nameFilterRules::noDllMatch;
}

// ---- the slots ----

template <class Form> compiledNameFilters::slot<Form>::~slot()
{
    // Deleting null is harmless, which covers a slot that was never queried or has published just
    // one form.
    delete current_.load();
    delete retired_.load();
}

template <class Form>
template <class Source, class... Settings>
const Form* compiledNameFilters::slot<Form>::get(const Source& source, Settings... settings) const
{
    // Read once, before the build, so that the test for staleness and the stamp on the new form
    // use the same value.
    const unsigned long long changes = source.GetChangeCount();
    // The acquire pairs with the release in the exchange below: a thread that sees the pointer
    // also sees the finished indexes and the stamp behind it.
    Form* seen = current_.load(std::memory_order_acquire);
    if (seen != nullptr && seen->changes == changes)
        return seen;
    // The settings go to the build alone and take no part in the staleness test, so a slot must be
    // given the same ones on every call.
    Form* fresh = Form::build(source, settings...);
    // Nothing is published on failure; the stale form stays in place, its count still differs, and
    // the next query tries to build again.
    if (fresh == nullptr)
        return nullptr;
    // Must come before publication, because other threads compare this field as soon as they can
    // see the form.
    fresh->changes = changes;
    for (;;) {
        // On failure the exchange stores the pointer it found in seen, which the test below and
        // the next round use. On success seen is the form replaced. Publishing A, B and C at three
        // successive counts leaves B current and A retired after the second, then C current, B
        // retired and A deleted after the third.
        if (current_.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
            // The form retired before is older than the last change of the list: nobody reads it.
            delete retired_.exchange(seen, std::memory_order_acq_rel);
            return fresh;
        }
        if (seen != nullptr && seen->changes == changes) { // another thread was first
            // No other thread has seen this form, so it can be deleted at once; a form of another
            // count found here sends the loop round again instead.
            delete fresh;
            return seen;
        }
    }
}

template <class Form> size_t compiledNameFilters::slot<Form>::bytes() const
{
    const Form* current = current_.load(std::memory_order_acquire);
    const Form* retired = retired_.load(std::memory_order_acquire);
    return (current != nullptr ? current->bytes() : 0) + (retired != nullptr ? retired->bytes() : 0);
}

// Defined here because the slots delete their forms, and the form types are complete only in this
// file, after their definitions above.
compiledNameFilters::~compiledNameFilters() = default;

// A slot remembers a count and not which list it came from. It must therefore be asked with one
// list throughout: two lists with equal counts would be answered from one form.
int compiledNameFilters::classNamePart(const CPersistStubStringArray& hookClassTypes, const wchar_t* name) const
{
    const namePartForm* form = classNameParts_.get(hookClassTypes);
    return form != nullptr ? form->decide(hookClassTypes, name) : kWalk;
}

int compiledNameFilters::lineNamePart(const CPersistStubStringArray& hookLineTypes, const wchar_t* name) const
{
    const namePartForm* form = lineNameParts_.get(hookLineTypes);
    return form != nullptr ? form->decide(hookLineTypes, name) : kWalk;
}

int compiledNameFilters::classWildcard(const CPersistStubStringArray& hookClassTypes, const wchar_t* text) const
{
    const wildcardForm* form = classWildcards_.get(hookClassTypes, charRule::exact);
    return form != nullptr ? form->anyMatch(hookClassTypes, text) : kWalk;
}

int compiledNameFilters::lineWildcard(const CPersistStubStringArray& hookLineTypes, const wchar_t* text) const
{
    const wildcardForm* form = lineWildcards_.get(hookLineTypes, charRule::exact);
    return form != nullptr ? form->anyMatch(hookLineTypes, text) : kWalk;
}

int compiledNameFilters::fileWildcard(const CPersistStubStringArray& dontHookFiles, const wchar_t* text) const
{
    // The same list also feeds fileRules_, but folded by other rules, so the two forms are built
    // and renewed independently.
    const wildcardForm* form = fileWildcards_.get(dontHookFiles, charRule::wildcardFold);
    return form != nullptr ? form->anyMatch(dontHookFiles, text) : kWalk;
}

int compiledNameFilters::extension(const CPersistStubStringArray& hookFileExts, const wchar_t* path) const
{
    const extensionForm* form = extensions_.get(hookFileExts);
    return form != nullptr ? form->anyMatch(hookFileExts, path) : kWalk;
}

int compiledNameFilters::fileRule(const CPersistStubStringArray& dontHookFiles, const wchar_t* path, bool hasFolder,
                                  bool dontRecurse) const
{
    const fileRuleForm* form = fileRules_.get(dontHookFiles);
    return form != nullptr ? form->anyMatch(dontHookFiles, path, hasFolder, dontRecurse) : kWalk;
}

int compiledNameFilters::acceptedType(const CPersistStubStringArray& hookFileExts, const wchar_t* name) const
{
    // hookFileExts serves extensions_ as well; this form differs in that it treats '*' entries as
    // patterns.
    const acceptedTypeForm* form = acceptedTypes_.get(hookFileExts);
    return form != nullptr ? form->anyMatch(hookFileExts, name) : kWalk;
}

int compiledNameFilters::dllMatch(const dllMap& dllHookStatus, const wchar_t* dllName) const
{
    // The map is needed only to renew the form, as match() reads the keys and statuses kept in it.
    const dllForm* form = dllRules_.get(dllHookStatus);
    return form != nullptr ? form->match(dllName) : kWalk;
}

size_t compiledNameFilters::bytes() const
{
    // A slot that has not been queried adds 0, so the sum grows as query kinds are first used.
    return classNameParts_.bytes() + lineNameParts_.bytes() + classWildcards_.bytes() + lineWildcards_.bytes() +
           fileWildcards_.bytes() + extensions_.bytes() + fileRules_.bytes() + acceptedTypes_.bytes() +
           dllRules_.bytes();
}
