#include "settings/nameFilters.h"

#include "platform/support/wideText.h"

#include <wctype.h>

// The queries run for every function and line the profiler instruments, so each character
// operation answers ASCII itself and asks the C runtime or the system only for other
// characters; the answers are the same as the library call's for every character.
namespace {

const wchar_t kNothing[] = L"";

inline const wchar_t* orEmpty(const wchar_t* text)
{
    return text ? text : kNothing;
}

inline wchar_t asciiLower(wchar_t ch)
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch + 32) : ch;
}

// iswalpha and iswupper: raised by 32.
inline wchar_t foldWildcard(wchar_t ch)
{
    if (ch < 0x80)
        return asciiLower(ch);
    return iswalpha(ch) && iswupper(ch) ? static_cast<wchar_t>(ch + 32) : ch;
}

struct exactCharacter {
    wchar_t operator()(wchar_t ch) const { return ch; }
};
struct foldedCharacter {
    wchar_t operator()(wchar_t ch) const { return foldWildcard(ch); }
};
struct loweredFoldedCharacter {
    wchar_t operator()(wchar_t ch) const { return foldWildcard(nameFilterText::lowerAsStored(ch)); }
};

template <class PatternCharacter, class TextCharacter>
BOOL wildcard(const wchar_t* pattern, const wchar_t* text, PatternCharacter patternCharacter,
              TextCharacter textCharacter)
{
    for (;;) {
        // Step 1: a run of stars before the segment.
        bool star = false;
        if (*pattern == L'*') {
            star = true;
            while (*pattern == L'*')
                ++pattern;
        }
        // Step 2: the segment at the text position, retried one character on after a star.
        size_t i = 0;
        for (;;) {
            const wchar_t p = pattern[i];
            const wchar_t t = text[i];
            if (p == L'\0') {
                if (t == L'\0')
                    return TRUE;
                if (!star)
                    return FALSE;
                ++text;
                i = 0;
                continue;
            }
            if (p == L'*') {
                pattern += i;
                text += i;
                break;
            }
            if (patternCharacter(p) == textCharacter(t)) {
                ++i;
                continue;
            }
            if (t == L'\0')
                return FALSE;
            if (p == L'?' && t != L'.') {
                ++i;
                continue;
            }
            if (!star)
                return FALSE;
            ++text;
            i = 0;
        }
    }
}

template <class StoredCharacter>
bool startsWith(const wchar_t* text, const wchar_t* prefix, StoredCharacter storedCharacter)
{
    for (; *prefix; ++prefix, ++text) {
        if (*text == L'\0' ||
            nameFilterText::lowerForSearch(storedCharacter(*prefix)) != nameFilterText::lowerForSearch(*text))
            return false;
    }
    return true;
}

struct loweredStoredCharacter {
    wchar_t operator()(wchar_t ch) const { return nameFilterText::lowerAsStored(ch); }
};

} // namespace

BOOL matchesWildcard(const wchar_t* pattern, const wchar_t* text, BOOL caseSensitive)
{
    if (caseSensitive)
        return wildcard(orEmpty(pattern), orEmpty(text), exactCharacter(), exactCharacter());
    return wildcard(orEmpty(pattern), orEmpty(text), foldedCharacter(), foldedCharacter());
}

const wchar_t* findNoCase(const wchar_t* text, const wchar_t* part)
{
    if (text == nullptr)
        return nullptr;
    part = orEmpty(part);
    for (const wchar_t* at = text;; ++at) {
        if (startsWith(at, part, exactCharacter()))
            return at;
        if (*at == L'\0')
            return nullptr;
    }
}

const wchar_t* findLastNoCase(const wchar_t* text, const wchar_t* part)
{
    if (text == nullptr)
        return nullptr;
    part = orEmpty(part);
    const size_t textLength = wcslen(text);
    const size_t partLength = wcslen(part);
    if (partLength > textLength)
        return nullptr;
    for (const wchar_t* at = text + (textLength - partLength);; --at) {
        size_t k = 0;
        while (k < partLength && asciiLower(at[k]) == asciiLower(part[k]))
            ++k;
        if (k == partLength)
            return at;
        if (at == text)
            return nullptr;
    }
}

namespace nameFilterText {

wchar_t lowerAsStored(wchar_t ch)
{
    if (ch < 0x80)
        return asciiLower(ch);
    wideText::makeLower(&ch, 1);
    return ch;
}

wchar_t lowerForSearch(wchar_t ch)
{
    if (ch < 0x80)
        return asciiLower(ch);
    return towlower(ch);
}

wchar_t foldForWildcard(wchar_t ch)
{
    return foldWildcard(ch);
}

BOOL matchesLoweredWildcard(const wchar_t* pattern, const wchar_t* text)
{
    return wildcard(orEmpty(pattern), orEmpty(text), loweredFoldedCharacter(), foldedCharacter());
}

bool startsWithLowered(const wchar_t* text, const wchar_t* prefix)
{
    return startsWith(orEmpty(text), orEmpty(prefix), loweredStoredCharacter());
}

bool loweredStartsWith(const wchar_t* stored, const wchar_t* part)
{
    stored = orEmpty(stored);
    for (part = orEmpty(part); *part; ++part, ++stored) {
        if (*stored == L'\0' || lowerForSearch(lowerAsStored(*stored)) != lowerForSearch(*part))
            return false;
    }
    return true;
}

bool loweredContains(const wchar_t* stored, const wchar_t* part)
{
    stored = orEmpty(stored);
    for (;; ++stored) {
        if (loweredStartsWith(stored, part))
            return true;
        if (*stored == L'\0')
            return false;
    }
}

bool loweredEqualsNoCase(const wchar_t* stored, const wchar_t* text)
{
    stored = orEmpty(stored);
    text = orEmpty(text);
    for (;; ++stored, ++text) {
        const wchar_t s = lowerAsStored(*stored);
        const wchar_t t = *text;
        if (s == L'\0' || t == L'\0')
            return s == t;
        if (s < 0x80 && t < 0x80) {
            if (asciiLower(s) != asciiLower(t))
                return false;
        } else if (CompareStringOrdinal(&s, 1, &t, 1, TRUE) != CSTR_EQUAL) {
            return false;
        }
    }
}

} // namespace nameFilterText

namespace nameFilterRules {

namePartDecision namePartEntry(const wchar_t* entry, const wchar_t* name, const wchar_t* stripped)
{
    const wchar_t* at = wcsstr(name, entry);
    if (at == nullptr)
        return namePartPasses;
    const size_t entryChars = wcslen(entry);
    const wchar_t last = entry[entryChars - 1];
    if (last == L':' || last == L'.' || wcscmp(name, entry) == 0 ||
        (stripped != nullptr && wcscmp(stripped, entry) == 0))
        return namePartMatched;
    if (at != name && (at[-1] == L':' || at[-1] == L'.'))
        return wcscmp(at, entry) == 0 ? namePartMatched : namePartNotMatched; // the last component decides
    return namePartPasses;
}

bool endsWithExtension(const wchar_t* text, size_t textChars, const wchar_t* extension)
{
    const size_t extensionChars = wcslen(extension);
    if (textChars < extensionChars + 1)
        return false;
    const wchar_t* tail = text + (textChars - extensionChars);
    if (tail[-1] != L'.')
        return false;
    for (size_t k = 0; k < extensionChars; ++k) {
        if (nameFilterText::lowerForSearch(tail[k]) != nameFilterText::lowerForSearch(extension[k]))
            return false;
    }
    return true;
}

bool fileRuleMatches(const wchar_t* entry, const wchar_t* path, bool hasFolder, bool dontRecurse)
{
    if (wcschr(entry, L'*') != nullptr)
        return nameFilterText::matchesLoweredWildcard(entry, path) != FALSE;
    if (!hasFolder)
        return nameFilterText::loweredStartsWith(entry, path); // a bare name
    if (!nameFilterText::startsWithLowered(path, entry))
        return false;
    if (dontRecurse) {
        const wchar_t* after = path + wcslen(entry);
        if (*after == L'\\' && wcschr(after + 1, L'\\') != nullptr)
            return false; // below a subfolder
    }
    return true;
}

bool acceptedTypeMatches(const wchar_t* entry, const wchar_t* name)
{
    if (wcschr(entry, L'*') != nullptr)
        return matchesWildcard(entry, name, FALSE) != FALSE;
    const wchar_t* at = findLastNoCase(name, entry);
    return at != nullptr && at != name && at[-1] == L'.' && at[wcslen(entry)] == L'\0';
}

namespace {

bool isExistingFolder(const wchar_t* path)
{
    if (*path == L'\0')
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

dllMatch dllEntryMatch(const wchar_t* entry, unsigned int status, const wchar_t* dllName)
{
    const dllMatch asFolder = nameFilterText::startsWithLowered(dllName, entry) ? chosenDll : noDllMatch;
    dllMatch asOther = noDllMatch;
    if (wcschr(entry, L'*') != nullptr) {
        if (nameFilterText::matchesLoweredWildcard(entry, dllName))
            asOther = chosenDll;
    } else if (nameFilterText::loweredEqualsNoCase(entry, dllName) || nameFilterText::loweredContains(entry, dllName)) {
        asOther = status != 0 ? chosenDll : notChosenDll;
    }
    if (asFolder == asOther)
        return asFolder;
    return isExistingFolder(entry) ? asFolder : asOther;
}

} // namespace nameFilterRules
