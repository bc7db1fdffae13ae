// The name filter queries as they were before they were compiled: every query walks its lists
// entry by entry. Kept verbatim as the reference that the differential test compares the
// compiled queries with; do not speed it up.
#include "tests/settings/nameFilterOracle.h"

#include "settings/nameFilters.h"

#include <string>
#include <wchar.h>

namespace nameFilterOracle {

namespace {

constexpr size_t kLocalChars = 260;

// A narrow argument as wide text (ANSI code page, as stubString converts it); null stays null.
class wideArgument {
public:
    explicit wideArgument(const char* narrow)
    {
        if (narrow == nullptr)
            return;
        text_ = local_;
        local_[0] = L'\0';
        if (*narrow == '\0')
            return;
        // The length -1 makes the terminator part of the conversion, so a result above zero is a
        // complete text of at most 260 characters.
        if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, local_, static_cast<int>(kLocalChars + 1)) > 0)
            return;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return; // not convertible: the empty text
        const int chars = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
        if (chars <= 1)
            return;
        try {
            heap_.resize(static_cast<size_t>(chars));
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, &heap_[0], chars);
            text_ = heap_.c_str();
        } catch (...) { // no memory: the empty text
        }
    }
    // A copy would keep text_ pointing into the other object's local_.
    wideArgument(const wideArgument&) = delete;
    wideArgument& operator=(const wideArgument&) = delete;

    const wchar_t* get() const { return text_; }

private:
    wchar_t local_[kLocalChars + 1];
    std::wstring heap_;
    const wchar_t* text_ = nullptr;
};

// The class name ("Object" when null or empty), then "::" and the method name when that is
// neither null nor empty.
class qualifiedName {
public:
    // ("Foo", "run") gives "Foo::run", (null, "run") gives "Object::run" and ("Foo", "") gives
    // "Foo". Names of up to 260 characters need no allocation.
    qualifiedName(const wchar_t* className, const wchar_t* methodName)
    {
        if (className == nullptr || *className == L'\0')
            className = L"Object";
        const bool withMethod = methodName != nullptr && *methodName != L'\0';
        const size_t classChars = wcslen(className);
        const size_t methodChars = withMethod ? wcslen(methodName) : 0;
        // "Foo" and "run" make 3 + 2 + 3 = 8. The terminator is not counted, so a total of exactly
        // 260 still fits local_, with the terminator in its last element.
        const size_t total = classChars + (withMethod ? 2 + methodChars : 0);
        wchar_t* out = local_;
        if (total > kLocalChars) {
            try {
                heap_.resize(total);
                out = &heap_[0];
            } catch (...) {
                // get() then returns null and the callers count the name as matching no entry,
                // which in listModeTwo filters it.
                ok_ = false;
                return;
            }
        }
        wmemcpy(out, className, classChars);
        if (withMethod) {
            out[classChars] = L':';
            out[classChars + 1] = L':';
            wmemcpy(out + classChars + 2, methodName, methodChars);
        }
        out[total] = L'\0';
        text_ = out;
    }
    qualifiedName(const qualifiedName&) = delete;
    qualifiedName& operator=(const qualifiedName&) = delete;

    // Null only when a long name found no memory.
    const wchar_t* get() const { return ok_ ? text_ : nullptr; }

private:
    wchar_t local_[kLocalChars + 1];
    std::wstring heap_;
    const wchar_t* text_ = L"";
    bool ok_ = true;
};

const wchar_t* entryText(const CPersistStubStringArray& list, unsigned int index)
{
    // An element of a list can be null, so each caller tests the result. The text belongs to the
    // list and lasts only until the entry is changed or deleted.
    const stubString* entry = list.GetAt(index);
    return entry != nullptr ? entry->c_str() : nullptr;
}

// Some entry matches the text by matchesWildcard.
bool anyWildcardMatches(const CPersistStubStringArray& patterns, const wchar_t* text, BOOL caseSensitive)
{
    for (unsigned int i = 0; i < patterns.GetCount(); ++i) {
        const wchar_t* pattern = entryText(patterns, i);
        if (pattern != nullptr && matchesWildcard(pattern, text, caseSensitive))
            return true;
    }
    return false;
}

// The name-part rules of isClassMethodFiltered, on one list and its mode.
int namePartFiltered(const CPersistStubStringArray& entries, DWORD mode, const wchar_t* name)
{
    // A null name is filtered whatever the list and the mode are, even with an empty list.
    if (name == nullptr)
        return 1;
    const wchar_t* stripped = name[0] == L':' && name[1] == L':' ? name + 2 : nullptr;
    if (entries.GetCount() == 0 || (mode != MemoryData::listModeOne && mode != MemoryData::listModeTwo))
        return 0;
    bool matched = false;
    // The order of the entries matters: the first one that decides ends the walk, also when it
    // decides for no match.
    for (unsigned int i = 0; i < entries.GetCount(); ++i) {
        const wchar_t* entry = entryText(entries, i);
        if (entry == nullptr || *entry == L'\0')
            continue;
        // Only the first occurrence of the entry in the name is examined, and case counts.
        const wchar_t* at = wcsstr(name, entry);
        if (at == nullptr)
            continue;
        const size_t entryChars = wcslen(entry);
        const wchar_t last = entry[entryChars - 1];
        // An entry that ends with a separator matches wherever it occurs, as "ns::" does in
        // "ns::foo"; any other entry must here equal the whole name, with or without the name's
        // leading "::".
        if (last == L':' || last == L'.' || wcscmp(name, entry) == 0 ||
            (stripped != nullptr && wcscmp(stripped, entry) == 0)) {
            matched = true;
            break;
        }
        // Entry "foo" matches "ns::foo". In "ns::foobar" it also follows a separator, but the rest
        // is "foobar", so the walk ends unmatched and later entries are not asked. An occurrence
        // inside a word, as "oo" in "ns::foo", decides nothing and the next entry is tried.
        if (at != name && (at[-1] == L':' || at[-1] == L'.')) {
            matched = wcscmp(at, entry) == 0; // the last component decides
            break;
        }
    }
    // The reverse of listAnswer: here listModeOne filters the names that did not match, and
    // listModeTwo those that did.
    if (mode == MemoryData::listModeOne)
        return matched ? 0 : 1;
    return matched ? 1 : 0;
}

// Whether the text ends with "." and the entry, characters compared after towlower.
bool endsWithExtension(const wchar_t* text, size_t textChars, const wchar_t* extension)
{
    const size_t extensionChars = wcslen(extension);
    // Guarantees that tail[-1] lies inside the text. For "a.cpp" and "cpp", 5 is at least 4 and
    // tail starts at index 2, just after the dot. An empty extension matches a text that ends with
    // a dot.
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

// listModeOne filters what the list matches, listModeTwo what it does not; with any other mode the
// answer is 0 either way.
int listAnswer(DWORD mode, bool matched)
{
    if (matched)
        return mode == MemoryData::listModeOne ? 1 : 0;
    return mode == MemoryData::listModeTwo ? 1 : 0;
}

// One dontHookFiles entry against a path, the entry taken in lower case.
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
        // With entry "c:\src", the path "c:\src\a.cpp" leaves "\a.cpp" and matches, while
        // "c:\src\gen\a.cpp" leaves a second backslash and does not.
        if (*after == L'\\' && wcschr(after + 1, L'\\') != nullptr)
            return false; // below a subfolder
    }
    return true;
}

// notChosenDll is a match too, of an entry whose status is 0; it ends the walk in isDLLFiltered
// just as chosenDll does.
enum dllMatch { noDllMatch, chosenDll, notChosenDll };

bool isExistingFolder(const wchar_t* path)
{
    if (*path == L'\0')
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a path that does not
    // exist would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One dllHookStatus entry, taken in lower case, against a DLL name. The folder test is made
// only when a folder and another entry would give different answers.
dllMatch dllEntryMatch(const wchar_t* entry, unsigned int status, const wchar_t* dllName)
{
    const dllMatch asFolder = nameFilterText::startsWithLowered(dllName, entry) ? chosenDll : noDllMatch;
    dllMatch asOther = noDllMatch;
    if (wcschr(entry, L'*') != nullptr) {
        if (nameFilterText::matchesLoweredWildcard(entry, dllName))
            asOther = chosenDll;
    } else if (nameFilterText::loweredEqualsNoCase(entry, dllName) || nameFilterText::loweredContains(entry, dllName)) {
        // The status counts only for an entry without wildcards: 0 makes it notChosenDll. A
        // pattern or a folder that matches gives chosenDll whatever its status.
        asOther = status != 0 ? chosenDll : notChosenDll;
    }
    // Entry "c:\app\x.dll" with status 0 and DLL "x.dll": no match as a folder, notChosenDll
    // otherwise, so the file system is asked. Equal answers return without that call; the
    // differential test compares the number of calls too.
    if (asFolder == asOther)
        return asFolder;
    return isExistingFolder(entry) ? asFolder : asOther;
}

int dllAnswer(DWORD rule, dllMatch match)
{
    switch (rule) {
    case MemoryData::hookAllButChosenDlls:
        return match == chosenDll ? 1 : 0;
    case MemoryData::hookOnlyChosenDlls:
        return match == chosenDll ? 0 : 1;
    case MemoryData::hookAllDlls:
        return 0;
    default:
        return match == notChosenDll ? 1 : 0;
    }
}

} // namespace

int isClassMethodFiltered(const MemoryData& s, const wchar_t* name)
{
    return namePartFiltered(s.hookClassTypes, s.hookClassType, name);
}

int isClassMethodFiltered(const MemoryData& s, const char* name)
{
    if (name == nullptr)
        return 1;
    const wideArgument wide(name);
    return isClassMethodFiltered(s, wide.get());
}

int isFileNameClassMethodFiltered(const MemoryData& s, const char* fileName, const char* className,
                                  const char* methodName)
{
    const wideArgument file(fileName);
    const wideArgument theClass(className);
    const wideArgument method(methodName);
    return isFileNameClassMethodFiltered(s, file.get(), theClass.get(), method.get());
}

int isFileNameClassMethodFiltered(const MemoryData& s, const wchar_t* fileName, const wchar_t* className,
                                  const wchar_t* methodName)
{
    int classPart = 0;
    // An empty class list filters nothing, even in listModeTwo.
    if (s.hookClassTypes.GetCount() != 0) {
        const qualifiedName name(className, methodName);
        const bool matched = name.get() != nullptr && anyWildcardMatches(s.hookClassTypes, name.get(), TRUE);
        // Only listModeTwo reverses the match; every other mode, listModeOff included, filters the
        // names that match. The file part below is skipped with listModeOff.
        classPart = (s.hookClassType == MemoryData::listModeTwo ? !matched : matched) ? 1 : 0;
    }
    int filePart = 0;
    if (s.dontHookFiles.GetCount() != 0 && s.hookControl != MemoryData::listModeOff) {
        // The file list is taken here as plain patterns, without the folder and prefix rules that
        // isFileFiltered applies to the same list.
        filePart = listAnswer(s.hookControl, anyWildcardMatches(s.dontHookFiles, fileName ? fileName : L"", FALSE));
    }
    return classPart | filePart;
}

int isLineTimingClassMethodFiltered(const MemoryData& s, const wchar_t* name)
{
    return namePartFiltered(s.hookLineTypes, s.hookLineType, name);
}

int isLineTimingClassMethodFiltered(const MemoryData& s, const char* className, const char* methodName)
{
    const wideArgument theClass(className);
    const wideArgument method(methodName);
    return isLineTimingClassMethodFiltered(s, theClass.get(), method.get());
}

int isLineTimingClassMethodFiltered(const MemoryData& s, const wchar_t* className, const wchar_t* methodName)
{
    if (s.hookLineTypes.GetCount() == 0)
        return 0;
    const qualifiedName name(className, methodName);
    const bool matched = name.get() != nullptr && anyWildcardMatches(s.hookLineTypes, name.get(), TRUE);
    // The two-name forms take their mode from the class list's mode.
    return (s.hookClassType == MemoryData::listModeTwo ? !matched : matched) ? 1 : 0;
}

int hasCollectorsAndFilters(const MemoryData& s)
{
    return s.collectorNames.GetCount() != 0 || s.hookClassTypes.GetCount() != 0 || s.dontHookFiles.GetCount() != 0 ? 1
                                                                                                                   : 0;
}

int hasLineTimingFilters(const MemoryData& s)
{
    return s.hookLineTypes.GetCount() != 0 ? 1 : 0;
}

int isFileFiltered(const MemoryData& s, const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return 0;
    const size_t pathChars = wcslen(path);
    const bool hasFolder = wcspbrk(path, L"\\/") != nullptr;

    int extensionPart = 0;
    if (s.hookFileExts.GetCount() != 0 && s.hookControlExts != MemoryData::listModeOff) {
        bool matched = false;
        for (unsigned int i = 0; i < s.hookFileExts.GetCount() && !matched; ++i) {
            const wchar_t* extension = entryText(s.hookFileExts, i);
            // A '*' in an extension is compared as a plain character here; acceptsFileName takes
            // such an entry as a pattern.
            matched = extension != nullptr && endsWithExtension(path, pathChars, extension);
        }
        extensionPart = listAnswer(s.hookControlExts, matched);
    }

    int filePart = 0;
    if (s.dontHookFiles.GetCount() != 0 && s.hookControl != MemoryData::listModeOff) {
        bool matched = false;
        for (unsigned int i = 0; i < s.dontHookFiles.GetCount() && !matched; ++i) {
            const wchar_t* entry = entryText(s.dontHookFiles, i);
            matched = entry != nullptr && fileRuleMatches(entry, path, hasFolder, s.dontRecurseDirectories);
        }
        filePart = listAnswer(s.hookControl, matched);
    }
    return extensionPart | filePart;
}

int isDLLFiltered(const MemoryData& s, const wchar_t* dllName)
{
    // Answered before the walk, so this rule never leads to a file system call.
    if (s.hookDLLRule == MemoryData::hookAllDlls)
        return 0;
    dllMatch match = noDllMatch;
    if (dllName != nullptr) {
        HASHMAP_POSITION position = s.dllHookStatus.GetStartPosition();
        // The first entry that matches in the map's order decides, so two entries with different
        // statuses can give an answer that depends on that order. A null name matches nothing and
        // is filtered only under hookOnlyChosenDlls.
        while (position != nullptr && match == noDllMatch) {
            const stubString* entry = nullptr;
            const unsigned int* status = nullptr;
            s.dllHookStatus.GetNextAssoc(position, entry, status);
            match = dllEntryMatch(entry->c_str(), *status, dllName);
        }
    }
    return dllAnswer(s.hookDLLRule, match);
}

BOOL acceptsFileName(const MemoryData& s, const wchar_t* name)
{
    if (name == nullptr || *name == L'\0' || s.hookFileExts.GetCount() == 0 ||
        s.hookControlExts == MemoryData::listModeOff)
        return TRUE;
    bool matched = false;
    for (unsigned int i = 0; i < s.hookFileExts.GetCount() && !matched; ++i) {
        const wchar_t* entry = entryText(s.hookFileExts, i);
        if (entry == nullptr)
            continue;
        if (wcschr(entry, L'*') != nullptr) {
            matched = matchesWildcard(entry, name, FALSE) != FALSE;
        } else {
            const wchar_t* at = findLastNoCase(name, entry);
            // The last occurrence has to follow a dot and reach the end of the name: for "a.cpp"
            // and "cpp" it is at index 2, with the dot at index 1. The test at != name has to come
            // before at[-1] is read.
            matched = at != nullptr && at != name && at[-1] == L'.' && at[wcslen(entry)] == L'\0';
        }
    }
    // The answer is acceptance, so it runs opposite to listAnswer: a match in listModeOne gives
    // FALSE.
    if (matched)
        return s.hookControlExts == MemoryData::listModeOne ? FALSE : TRUE;
    return s.hookControlExts == MemoryData::listModeTwo ? FALSE : TRUE;
}

} // namespace nameFilterOracle
