#pragma once
// The text matching that the name filters of MemoryData share: a wildcard matcher and two
// case-insensitive searches, on NUL-terminated UTF-16 text. A null text counts as empty.
//
// None of them allocates or keeps state, so they may run on any number of threads at once.
#include <windows.h>

// '*' matches any run of characters (also none), '?' any one character except '.', every
// other character itself. A segment that follows a '*' is matched at its first possible
// place; the last segment must end where the text ends. So the empty pattern matches only
// the empty text and "*" every text.
// caseSensitive 0 raises a character for which iswalpha and iswupper are both true by 32
// before comparing (A-Z become a-z), on both sides.
BOOL matchesWildcard(const wchar_t* pattern, const wchar_t* text, BOOL caseSensitive);

// The first position of `part` in `text`, both compared after towlower; null when there is
// none. An empty part is found at the start of the text; an empty text holds nothing else.
const wchar_t* findNoCase(const wchar_t* text, const wchar_t* part);

// The last position of `part` in `text`, comparing A-Z and a-z as equal and every other
// character exactly; null when there is none or the part is longer than the text. An empty
// part is found at the end of the text.
const wchar_t* findLastNoCase(const wchar_t* text, const wchar_t* part);

// Pieces that the filter queries build on.
namespace nameFilterText {

// A character of a stored rule as the rule's lower-case copy holds it (CharLowerBuffW, as
// stubString::MakeLower lowers).
wchar_t lowerAsStored(wchar_t ch);
// towlower.
wchar_t lowerForSearch(wchar_t ch);
// matchesWildcard's folding when it is not case-sensitive (iswalpha and iswupper: raised by 32).
wchar_t foldForWildcard(wchar_t ch);

// matchesWildcard, not case-sensitive, of the lower-case copy of `pattern`: the answer that
// matchesWildcard(lowered pattern, text, 0) gives, without making the copy.
BOOL matchesLoweredWildcard(const wchar_t* pattern, const wchar_t* text);

// Whether `text` begins with `prefix` as findNoCase of the lower-case copy of `prefix` in
// `text` sees it (found at the start).
bool startsWithLowered(const wchar_t* text, const wchar_t* prefix);
// Whether the lower-case copy of `stored` begins with `part` (findNoCase of `part` in it finds
// it at the start).
bool loweredStartsWith(const wchar_t* stored, const wchar_t* part);
// Whether findNoCase finds `part` anywhere in the lower-case copy of `stored`.
bool loweredContains(const wchar_t* stored, const wchar_t* part);
// Whether the lower-case copy of `stored` equals `text` ignoring case
// (stubString::CompareNoCase).
bool loweredEqualsNoCase(const wchar_t* stored, const wchar_t* text);

} // namespace nameFilterText

// What one list entry says about one searched text, for each rule of the filter queries; the
// queries walk their entries with these, and their compiled forms check the entries that their
// indexes found with them, so both give the same answers.
namespace nameFilterRules {

// The name-part rules (isClassMethodFiltered): the decision of one entry about a name.
// `stripped` is the name without its leading "::", or null.
enum namePartDecision { namePartPasses, namePartMatched, namePartNotMatched };
namePartDecision namePartEntry(const wchar_t* entry, const wchar_t* name, const wchar_t* stripped);

// Whether the text ends with "." and the extension, characters compared after towlower.
bool endsWithExtension(const wchar_t* text, size_t textChars, const wchar_t* extension);

// One dontHookFiles entry against a path, the entry taken in lower case (isFileFiltered).
bool fileRuleMatches(const wchar_t* entry, const wchar_t* path, bool hasFolder, bool dontRecurse);

// One hookFileExts entry against a file name (acceptsFileName): a pattern with '*', or the
// name ends with "." and the entry (A-Z and a-z equal).
bool acceptedTypeMatches(const wchar_t* entry, const wchar_t* name);

// One dllHookStatus entry, taken in lower case, against a DLL name. The file system is asked
// whether the entry is a folder only when a folder and another entry would give different
// answers.
enum dllMatch { noDllMatch, chosenDll, notChosenDll };
dllMatch dllEntryMatch(const wchar_t* entry, unsigned int status, const wchar_t* dllName);

} // namespace nameFilterRules
