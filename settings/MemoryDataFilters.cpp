// MemoryData: the name filter queries.
//
// They run for every function and line the profiler instruments, on several threads at once:
// they only read the object, take no lock, and once the lists they read are compiled
// (compiledNameFilters.h) allocate nothing for texts of up to kLocalChars characters (narrow
// arguments and qualified names are made on the stack). A list is compiled by the first query
// after it changed. A list that cannot be compiled (no memory), or a text too long for the
// compiled form, is walked entry by entry with the same entry rules, which give the same answers.
#include "settings/MemoryData.h"

#include "settings/nameFilters.h"

using nameFilterRules::chosenDll;
using nameFilterRules::dllMatch;
using nameFilterRules::noDllMatch;
using nameFilterRules::notChosenDll;

#include <string>
#include <wchar.h>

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
        if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, local_, static_cast<int>(kLocalChars + 1)) > 0)
            return;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return; // not convertible: the empty text
        const int chars = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
        if (chars <= 1)
            return;
        // No memory: the empty text.
        outOfMemoryFails(false, [&] {
            heap_.resize(static_cast<size_t>(chars));
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, &heap_[0], chars);
            text_ = heap_.c_str();
            return true;
        });
    }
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
    qualifiedName(const wchar_t* className, const wchar_t* methodName)
    {
        if (className == nullptr || *className == L'\0')
            className = L"Object";
        const bool withMethod = methodName != nullptr && *methodName != L'\0';
        const size_t classChars = wcslen(className);
        const size_t methodChars = withMethod ? wcslen(methodName) : 0;
        const size_t total = classChars + (withMethod ? 2 + methodChars : 0);
        wchar_t* out = local_;
        if (total > kLocalChars) {
            const bool room = outOfMemoryFails(false, [&] {
                heap_.resize(total);
                return true;
            });
            if (!room) {
                ok_ = false;
                return;
            }
            out = &heap_[0];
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
    const stubString* entry = list.GetAt(index);
    return entry != nullptr ? entry->c_str() : nullptr;
}

// A compiled answer (1 or 0), or the walk's where there is none.
template <class Walk> bool compiledOrWalked(int compiled, Walk walk)
{
    return compiled == compiledNameFilters::kWalk ? walk() : compiled == 1;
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

// The name-part rules of isClassMethodFiltered, entry by entry: whether the deciding entry matched.
bool namePartWalk(const CPersistStubStringArray& entries, const wchar_t* name, const wchar_t* stripped)
{
    for (unsigned int i = 0; i < entries.GetCount(); ++i) {
        const wchar_t* entry = entryText(entries, i);
        if (entry == nullptr || *entry == L'\0')
            continue;
        const nameFilterRules::namePartDecision decision = nameFilterRules::namePartEntry(entry, name, stripped);
        if (decision != nameFilterRules::namePartPasses)
            return decision == nameFilterRules::namePartMatched;
    }
    return false;
}

// The name-part rules on one list and its mode; `compiled` gives the list's compiled answer.
template <class Compiled>
int namePartFiltered(const CPersistStubStringArray& entries, DWORD mode, const wchar_t* name, Compiled compiled)
{
    if (name == nullptr)
        return 1;
    const wchar_t* stripped = name[0] == L':' && name[1] == L':' ? name + 2 : nullptr;
    if (entries.GetCount() == 0 || (mode != MemoryData::listModeOne && mode != MemoryData::listModeTwo))
        return 0;
    const bool matched = compiledOrWalked(compiled(), [&] { return namePartWalk(entries, name, stripped); });
    if (mode == MemoryData::listModeOne)
        return matched ? 0 : 1;
    return matched ? 1 : 0;
}

int listAnswer(DWORD mode, bool matched)
{
    if (matched)
        return mode == MemoryData::listModeOne ? 1 : 0;
    return mode == MemoryData::listModeTwo ? 1 : 0;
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

int MemoryData::isClassMethodFiltered(const wchar_t* name) const
{
    return namePartFiltered(hookClassTypes, hookClassType, name,
                            [&] { return compiledFilters_.classNamePart(hookClassTypes, name); });
}

int MemoryData::isClassMethodFiltered(const char* name) const
{
    if (name == nullptr)
        return 1;
    const wideArgument wide(name);
    return isClassMethodFiltered(wide.get());
}

int MemoryData::isFileNameClassMethodFiltered(const char* fileName, int, const char* className, const char* methodName,
                                              int)
{
    const wideArgument file(fileName);
    const wideArgument theClass(className);
    const wideArgument method(methodName);
    return isFileNameClassMethodFiltered(file.get(), 0, theClass.get(), method.get(), 0);
}

int MemoryData::isFileNameClassMethodFiltered(const wchar_t* fileName, int, const wchar_t* className,
                                              const wchar_t* methodName, int)
{
    int classPart = 0;
    if (hookClassTypes.GetCount() != 0) {
        const qualifiedName name(className, methodName);
        const wchar_t* qualified = name.get();
        const bool matched = qualified != nullptr &&
                             compiledOrWalked(compiledFilters_.classWildcard(hookClassTypes, qualified),
                                              [&] { return anyWildcardMatches(hookClassTypes, qualified, TRUE); });
        classPart = (hookClassType == listModeTwo ? !matched : matched) ? 1 : 0;
    }
    int filePart = 0;
    if (dontHookFiles.GetCount() != 0 && hookControl != listModeOff) {
        const wchar_t* file = fileName ? fileName : L"";
        filePart = listAnswer(hookControl, compiledOrWalked(compiledFilters_.fileWildcard(dontHookFiles, file), [&] {
                                  return anyWildcardMatches(dontHookFiles, file, FALSE);
                              }));
    }
    return classPart | filePart;
}

int MemoryData::isLineTimingClassMethodFiltered(const wchar_t* name)
{
    return namePartFiltered(hookLineTypes, hookLineType, name,
                            [&] { return compiledFilters_.lineNamePart(hookLineTypes, name); });
}

int MemoryData::isLineTimingClassMethodFiltered(const char* className, const char* methodName, int)
{
    const wideArgument theClass(className);
    const wideArgument method(methodName);
    return isLineTimingClassMethodFiltered(theClass.get(), method.get(), 0);
}

int MemoryData::isLineTimingClassMethodFiltered(const wchar_t* className, const wchar_t* methodName, int)
{
    if (hookLineTypes.GetCount() == 0)
        return 0;
    const qualifiedName name(className, methodName);
    const wchar_t* qualified = name.get();
    const bool matched =
        qualified != nullptr && compiledOrWalked(compiledFilters_.lineWildcard(hookLineTypes, qualified),
                                                 [&] { return anyWildcardMatches(hookLineTypes, qualified, TRUE); });
    // The two-name forms take their mode from the class list's mode.
    return (hookClassType == listModeTwo ? !matched : matched) ? 1 : 0;
}

int MemoryData::hasCollectorsAndFilters() const
{
    return collectorNames.GetCount() != 0 || hookClassTypes.GetCount() != 0 || dontHookFiles.GetCount() != 0 ? 1 : 0;
}

int MemoryData::hasLineTimingFilters() const
{
    return hookLineTypes.GetCount() != 0 ? 1 : 0;
}

int MemoryData::isFileFiltered(const wchar_t* path) const
{
    if (path == nullptr || *path == L'\0')
        return 0;
    const size_t pathChars = wcslen(path);
    const bool hasFolder = wcspbrk(path, L"\\/") != nullptr;

    int extensionPart = 0;
    if (hookFileExts.GetCount() != 0 && hookControlExts != listModeOff) {
        const bool matched = compiledOrWalked(compiledFilters_.extension(hookFileExts, path), [&] {
            for (unsigned int i = 0; i < hookFileExts.GetCount(); ++i) {
                const wchar_t* extension = entryText(hookFileExts, i);
                if (extension != nullptr && nameFilterRules::endsWithExtension(path, pathChars, extension))
                    return true;
            }
            return false;
        });
        extensionPart = listAnswer(hookControlExts, matched);
    }

    int filePart = 0;
    if (dontHookFiles.GetCount() != 0 && hookControl != listModeOff) {
        const bool dontRecurse = dontRecurseDirectories;
        const bool matched =
            compiledOrWalked(compiledFilters_.fileRule(dontHookFiles, path, hasFolder, dontRecurse), [&] {
                for (unsigned int i = 0; i < dontHookFiles.GetCount(); ++i) {
                    const wchar_t* entry = entryText(dontHookFiles, i);
                    if (entry != nullptr && nameFilterRules::fileRuleMatches(entry, path, hasFolder, dontRecurse))
                        return true;
                }
                return false;
            });
        filePart = listAnswer(hookControl, matched);
    }
    return extensionPart | filePart;
}

int MemoryData::isDLLFiltered(const wchar_t* dllName) const
{
    if (hookDLLRule == hookAllDlls)
        return 0;
    dllMatch match = noDllMatch;
    if (dllName != nullptr) {
        const int compiled = compiledFilters_.dllMatch(dllHookStatus, dllName);
        if (compiled != compiledNameFilters::kWalk) {
            match = static_cast<dllMatch>(compiled);
        } else {
            HASHMAP_POSITION position = dllHookStatus.GetStartPosition();
            while (position != nullptr && match == noDllMatch) {
                const stubString* entry = nullptr;
                const unsigned int* status = nullptr;
                dllHookStatus.GetNextAssoc(position, entry, status);
                match = nameFilterRules::dllEntryMatch(entry->c_str(), *status, dllName);
            }
        }
    }
    return dllAnswer(hookDLLRule, match);
}

BOOL MemoryData::acceptsFileName(const wchar_t* name)
{
    if (name == nullptr || *name == L'\0' || hookFileExts.GetCount() == 0 || hookControlExts == listModeOff)
        return TRUE;
    const bool matched = compiledOrWalked(compiledFilters_.acceptedType(hookFileExts, name), [&] {
        for (unsigned int i = 0; i < hookFileExts.GetCount(); ++i) {
            const wchar_t* entry = entryText(hookFileExts, i);
            if (entry != nullptr && nameFilterRules::acceptedTypeMatches(entry, name))
                return true;
        }
        return false;
    });
    if (matched)
        return hookControlExts == listModeOne ? FALSE : TRUE;
    return hookControlExts == listModeTwo ? FALSE : TRUE;
}
