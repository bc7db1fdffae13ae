#pragma once
// compiledNameFilters: the filter lists of one MemoryData compiled into indexes
// (nameFilterIndex.h), so that a filter query costs what the searched text's length costs and
// not what the number of entries does. Each query form of each list has a compiled form of its
// own, built the first time a query asks for it.
//
// Following the lists. The lists and their modes are public members of MemoryData that the
// profiler's modules and the loads change directly. Every list counts its changes (CVector's and
// hashMap's GetChangeCount: each operation that can change an element, writable access
// included); a compiled form remembers the count it was built from, and every query compares
// that count with the list's. A query that sees another count builds a new form from the list
// as it is, publishes it, and answers from it; so no answer comes from a list as it was before
// a change. The modes (and dontRecurseDirectories) are not compiled: the queries read them.
//
// Threads. MemoryData's rule stands: the queries may run on any number of threads at once
// while nobody changes the object. A query that finds its form current reads one atomic
// pointer and the list's count, takes no lock and allocates nothing (its scratch, at most two
// nameFilterIndex::hashedText, is about 20 KB of stack). A query that finds it stale builds a
// form (allocating) and publishes it with one compare-and-swap; when another thread published
// a form for the same count first, its own is dropped and the other's used.
//
// When old forms are freed. A thread that loaded the pointer of a form may still be reading
// it while another publishes the next one, so the form that a publication replaces is not
// freed then: it is kept as the slot's retired form, and the form retired before it is freed.
// That one is safe to free: it was replaced at an earlier count, so every query that could
// have seen it ran before the list changed again, and no query runs while a list changes.
// Each slot therefore holds at most two forms (the current and one retired), and both are
// freed with the object.
//
// No memory. A form that cannot be built (no memory: outOfMemoryFails), or a text longer than
// the indexes take on the stack (nameFilterIndex::kMaxTextChars), gives `kWalk`: the query then
// walks the list entry by entry as it always did, with the same answer.
#include "containers/hashMap.h"
#include "storage/CPersistStubStringArray.h"

#include <atomic>
#include <cstddef>

class compiledNameFilters {
public:
    typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> dllMap;

    // The answer "walk the entries instead".
    static const int kWalk = -1;

    compiledNameFilters() = default;
    compiledNameFilters(const compiledNameFilters&) = delete;
    compiledNameFilters& operator=(const compiledNameFilters&) = delete;
    ~compiledNameFilters();

    // The name-part rules (isClassMethodFiltered) on hookClassTypes / hookLineTypes: 1 when the
    // deciding entry matched, 0 when it did not or none decided. `name` is not null.
    int classNamePart(const CPersistStubStringArray& hookClassTypes, const wchar_t* name) const;
    int lineNamePart(const CPersistStubStringArray& hookLineTypes, const wchar_t* name) const;
    // 1 when some entry matches the text by matchesWildcard, case-sensitive (class and line
    // lists) or not (dontHookFiles), else 0. `text` is not null.
    int classWildcard(const CPersistStubStringArray& hookClassTypes, const wchar_t* text) const;
    int lineWildcard(const CPersistStubStringArray& hookLineTypes, const wchar_t* text) const;
    int fileWildcard(const CPersistStubStringArray& dontHookFiles, const wchar_t* text) const;
    // isFileFiltered: 1 when some hookFileExts entry is the path's extension; 1 when some
    // dontHookFiles entry matches the path by the file rule. `path` is neither null nor empty.
    int extension(const CPersistStubStringArray& hookFileExts, const wchar_t* path) const;
    int fileRule(const CPersistStubStringArray& dontHookFiles, const wchar_t* path, bool hasFolder,
                 bool dontRecurse) const;
    // acceptsFileName: 1 when some hookFileExts entry matches the name. `name` is not empty.
    int acceptedType(const CPersistStubStringArray& hookFileExts, const wchar_t* name) const;
    // isDLLFiltered: the nameFilterRules::dllMatch of the first entry in the map's walk order
    // that matches (asking the file system about the same entries as the walk does), or kWalk.
    // `dllName` is not null.
    int dllMatch(const dllMap& dllHookStatus, const wchar_t* dllName) const;

    // The heap bytes of the forms built so far (current and retired).
    size_t bytes() const;

    // One compiled form of one list: the current form and the one it replaced.
    template <class Form> class slot {
    public:
        slot() = default;
        slot(const slot&) = delete;
        slot& operator=(const slot&) = delete;
        ~slot();
        // The form built from the list as it is now (built and published when the list's count
        // moved), or null when it cannot be built.
        template <class Source, class... Settings> const Form* get(const Source& source, Settings... settings) const;
        size_t bytes() const;

    private:
        mutable std::atomic<Form*> current_{nullptr};
        mutable std::atomic<Form*> retired_{nullptr};
    };

    struct namePartForm;
    struct wildcardForm;
    struct extensionForm;
    struct fileRuleForm;
    struct acceptedTypeForm;
    struct dllForm;

private:
    slot<namePartForm> classNameParts_;
    slot<namePartForm> lineNameParts_;
    slot<wildcardForm> classWildcards_;
    slot<wildcardForm> lineWildcards_;
    slot<wildcardForm> fileWildcards_;
    slot<extensionForm> extensions_;
    slot<fileRuleForm> fileRules_;
    slot<acceptedTypeForm> acceptedTypes_;
    slot<dllForm> dllRules_;
};
