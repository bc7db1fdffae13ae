// The compiled name filter queries against the entry-by-entry queries they replaced
// (nameFilterOracle): random lists of names, paths, wildcards, "::" and "." forms in mixed case
// with letters beyond ASCII, every mode, and between the queries the lists, the DLL map and the
// modes changed directly by every operation of their classes, by the list editing operations,
// by the item text, by a load through a reader/writer and by an archive load. Every query of
// the compiled form must give the reference's answer, and isDLLFiltered must ask the file
// system as often as the reference does.
#include "tests/settings/nameFilterOracle.h"

#include "platform/framework/CArchive.h"
#include "settings/MemoryData.h"
#include "storage/readWriteSettingsToFile.h"

#include "archiveBytes.h"
#include "support/AllocationFailure.h"
#include "support/ArchiveScratchFile.h"
#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"
#include "support/importPatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// GetFileAttributesW calls of the product code linked into this program.
typedef DWORD(WINAPI* getFileAttributesFunction)(LPCWSTR);
// Null until the import is patched, then the system's own function; countFileAttributeCalls also
// reads it as the mark that the patch is in place.
getFileAttributesFunction realGetFileAttributes = nullptr;
// Atomic because queries on several threads can reach the counting function. Relaxed adds suffice,
// as only differences of the count are used, read on the thread that asked.
std::atomic<unsigned long long> fileAttributeCalls{0};

DWORD WINAPI countingGetFileAttributes(LPCWSTR path)
{
    fileAttributeCalls.fetch_add(1, std::memory_order_relaxed);
    return realGetFileAttributes(path);
}

void countFileAttributeCalls()
{
    // SetUp runs for each test, but the imports may be patched only once: a second patch could
    // store countingGetFileAttributes itself as the real function, which would then call itself
    // without end.
    if (realGetFileAttributes == nullptr) {
        const importPatch patch = {"GetFileAttributesW", reinterpret_cast<void**>(&realGetFileAttributes),
                                   reinterpret_cast<void*>(&countingGetFileAttributes)};
        patchImports(nullptr, &patch, 1);
    }
}

// Pieces of entries and texts: names, paths, wildcards, "::" and "." forms, letters beyond
// ASCII (some with case mappings that differ between the system's and the C runtime's folding).
const wchar_t* const kWords[] = {
    L"Foo",    L"foo",    L"FOO",    L"bar",    L"Bar",    L"Class1",   L"class1",   L"ns",     L"Ns",     L"method",
    L"run",    L"x",      L"X",      L"a",      L"ab",     L"kernel32", L"Kernel32", L"lib",    L"dll",    L"DLL",
    L"cpp",    L"h",      L"src",    L"Src",    L"gen",    L"Object",   L"std",      L"vector", L"Shape",  L"draw",
    L"\u00C4", L"\u00E4", L"\u00E9", L"\u00C9", L"\u03A9", L"\u03C9",   L"\u017F",   L"\u0130", L"\u0131", L"\u212A",
    L"\u0100", L"\u0101", L"\u0416", L"\u0436", L"\u00DF", L"\u1E9E",   L"\u01C5",   L"S",      L"s",      L"k",
};
const wchar_t* const kSeparators[] = {L"::", L":", L".", L"\\", L"/", L"_", L" ", L"::~", L".."};
const wchar_t* const kWildcards[] = {L"*", L"?", L"**", L"*.", L".*", L"*\\", L"?*", L"*?"};
const wchar_t* const kRoots[] = {
    L"c:\\", L"C:\\", L"c:\\src\\", L"C:\\SRC\\", L"d:/x/", L"\\\\server\\share\\", L"c:\\program files\\app\\"};
// "." becomes the empty extension in entry(), and as the end of a path it is the text that such an
// entry matches.
const wchar_t* const kExtensions[] = {L".cpp", L".CPP", L".h", L".dll", L".DLL", L".cs", L".", L".\u00E4"};

class randomTexts {
public:
    // mt19937 gives the same numbers for the same seed with every standard library, and below()
    // takes the remainder instead of using a distribution class, whose results may differ between
    // libraries.
    explicit randomTexts(unsigned int seed) : random_(seed) {}

    // Zero for n == 0, so an index can be drawn for an empty list; a caller that reads an element
    // with it then has to check the count or the pointer.
    unsigned int below(unsigned int n) { return n == 0 ? 0 : static_cast<unsigned int>(random_() % n); }
    bool chance(unsigned int percent) { return below(100) < percent; }
    template <size_t N> const wchar_t* pick(const wchar_t* const (&items)[N]) { return items[below(N)]; }

    // A list entry: a name, a qualified name, a path, an extension or a pattern.
    std::wstring entry()
    {
        std::wstring text;
        // Values 4 and 5 both fall to the default, so a third of the entries start as patterns.
        switch (below(6)) {
        case 0: // a name
            text = pick(kWords);
            break;
        case 1: // a qualified name or a piece of one
            text = pieces(1 + below(4), true);
            break;
        case 2: // a path
            text = pick(kRoots) + pieces(below(4), false);
            if (chance(40))
                text += pick(kExtensions);
            break;
        case 3: // an extension
            // The list holds extensions without their dot, as endsWithExtension expects them.
            text = std::wstring(pick(kExtensions)).substr(1);
            break;
        default: // a pattern
            text = pieces(1 + below(4), chance(50));
            break;
        }
        if (chance(35))
            text = wildcarded(text);
        return mixedCase(text);
    }

    // A text to search: often one of the entries made to match (its wildcards filled in, with
    // something before or after), else a new one.
    std::wstring searched(const std::vector<std::wstring>& entries)
    {
        std::wstring text;
        // Unrelated random texts would seldom match an entry, and both sides would then agree on
        // little but the answer for no match.
        if (!entries.empty() && chance(60)) {
            text = filled(entries[below(static_cast<unsigned int>(entries.size()))]);
            // Each change aims at a rule of the reference: text before or after a separator, a
            // root in front, an extension added, a file below an entry taken as a folder, and the
            // leading "::" that namePartFiltered strips. Values 6 and 7 leave the filled entry as
            // it is.
            switch (below(8)) {
            case 0:
                text = pieces(1, true) + L"::" + text;
                break;
            case 1:
                text += L"::" + std::wstring(pick(kWords));
                break;
            case 2:
                text = pick(kRoots) + text;
                break;
            case 3:
                text += pick(kExtensions);
                break;
            case 4:
                text += std::wstring(L"\\") + pick(kWords) + pick(kExtensions);
                break;
            case 5:
                text = L"::" + text;
                break;
            default:
                break;
            }
        } else {
            text = chance(50) ? pieces(1 + below(4), true) : pick(kRoots) + pieces(below(4), false) + pick(kExtensions);
        }
        // At least 1000 characters, so that the name is also past the 260 that the reference's
        // local buffers hold and takes the heap path.
        if (chance(1))
            text = std::wstring(1000 + below(200), L'a') + text; // beyond what the indexes take
        return mixedCase(text);
    }

private:
    std::wstring pieces(unsigned int count, bool qualified)
    {
        std::wstring text;
        for (unsigned int i = 0; i < count; ++i) {
            // A qualified text draws a new separator for each gap, so "ns::Foo.run" and stranger
            // mixtures occur; a path is joined with backslashes only.
            if (i > 0)
                text += qualified ? pick(kSeparators) : L"\\";
            text += pick(kWords);
        }
        return text;
    }

    std::wstring wildcarded(const std::wstring& text)
    {
        std::wstring result = text;
        const unsigned int count = 1 + below(3);
        // The position may equal the size, which appends. Each insertion lengthens the text, so a
        // later one can fall inside or next to an earlier wildcard.
        for (unsigned int i = 0; i < count; ++i)
            result.insert(below(static_cast<unsigned int>(result.size()) + 1), pick(kWildcards));
        return result;
    }

    std::wstring filled(const std::wstring& pattern)
    {
        std::wstring text;
        for (wchar_t ch : pattern) {
            if (ch == L'*') {
                // Half of the stars become nothing, the case of a star that stands for no
                // characters; a '?' always becomes exactly one character.
                if (chance(50))
                    text += chance(50) ? pick(kWords) : pick(kSeparators);
            } else if (ch == L'?') {
                text += chance(20) ? L"." : std::wstring(1, pick(kWords)[0]);
            } else {
                text += ch;
            }
        }
        return text;
    }

    std::wstring mixedCase(std::wstring text)
    {
        if (!chance(30))
            return text;
        // Flipping bit 0x20 turns 'a' (0x61) into 'A' (0x41) and back. This holds only for ASCII
        // letters, so the other characters are left as they are.
        for (wchar_t& ch : text)
            if (chance(30) && ((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z')))
                ch = static_cast<wchar_t>(ch ^ 0x20);
        return text;
    }

    std::mt19937 random_;
};

std::string narrow(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    // The size asked for includes the terminator. If the conversion fails, the size 0 leaves one
    // zero byte and the result becomes empty.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &result[0], bytes, nullptr, nullptr);
    result.resize(std::strlen(result.c_str()));
    return result;
}

std::string describe(const wchar_t* text)
{
    if (text == nullptr)
        return "<null>";
    std::ostringstream out;
    // Characters outside printable ASCII are written as hex codes, so letters that look alike can
    // be told apart in a failure and the output does not depend on the console's code page.
    for (const wchar_t* at = text; *at; ++at) {
        if (*at >= 0x20 && *at < 0x7F)
            out << static_cast<char>(*at);
        else
            out << "\\u" << std::hex << static_cast<unsigned int>(*at) << std::dec;
    }
    return out.str();
}

std::string describe(const CPersistStubStringArray& list)
{
    std::string text = "[";
    // At most 40 entries, as a list can have 2000. Null elements are shown, since they are one of
    // the cases tested.
    for (unsigned int i = 0; i < list.GetCount() && i < 40; ++i) {
        const stubString* entry = list.GetAt(i);
        text += (i ? ", " : "") + (entry ? "\"" + describe(entry->c_str()) + "\"" : std::string("<null>"));
    }
    return text + (list.GetCount() > 40 ? ", ...]" : "]");
}

class NameFiltersDifferentialTest : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        countFileAttributeCalls();
    }
};

// The object under test and everything that changes it.
class changer {
public:
    // The settings, the random source and the archive are held by reference and must outlive this
    // object; the folder is copied.
    changer(MemoryData& settings, randomTexts& random, const vxtest::ArchiveScratchFile& archive,
            const std::wstring& folder)
        : settings_(settings), random_(random), archive_(archive), folder_(folder)
    {
    }

    CPersistStubStringArray& list(unsigned int which)
    {
        // The order is relied on elsewhere: loops up to 4 take the filter lists and leave out
        // collectorNames, which is last.
        CPersistStubStringArray* lists[] = {&settings_.hookClassTypes, &settings_.hookLineTypes,
                                            &settings_.dontHookFiles, &settings_.hookFileExts,
                                            &settings_.collectorNames};
        return *lists[which % 5];
    }

    // Entries of every list and the DLL map, for texts to search.
    std::vector<std::wstring> entries()
    {
        // Null elements are left out, and the texts are copies, so they stay usable after the
        // lists change.
        std::vector<std::wstring> all;
        for (unsigned int which = 0; which < 4; ++which)
            for (unsigned int i = 0; i < list(which).GetCount(); ++i)
                if (const stubString* entry = list(which).GetAt(i))
                    all.push_back(entry->c_str());
        for (HASHMAP_POSITION at = settings_.dllHookStatus.GetStartPosition(); at != nullptr;) {
            const stubString* key = nullptr;
            const unsigned int* status = nullptr;
            settings_.dllHookStatus.GetNextAssoc(at, key, status);
            all.push_back(key->c_str());
        }
        return all;
    }

    std::wstring dllKey()
    {
        // Names the test's scratch folder, so that isExistingFolder can answer yes; with the
        // trailing backslash and without it the prefix test differs.
        if (random_.chance(5))
            return folder_ + (random_.chance(50) ? L"\\" : L"");
        std::wstring key = random_.entry();
        if (random_.chance(40))
            key += L".dll";
        return key;
    }

    void fill(unsigned int entries)
    {
        for (unsigned int which = 0; which < 4; ++which) {
            list(which).removeAllStrings();
            // The draw includes zero, so empty lists come up as well, for which the queries have
            // answers of their own.
            const unsigned int count = random_.below(entries + 1);
            list(which).Reserve(count);
            for (unsigned int i = 0; i < count; ++i)
                list(which).addString(random_.entry().c_str());
        }
        settings_.dllHookStatus.RemoveAll();
        const unsigned int keys = random_.below(entries + 1);
        // Status 0 means not chosen, and both 1 and 2 mean chosen. A key drawn twice keeps one
        // entry with the later status.
        for (unsigned int i = 0; i < keys; ++i)
            settings_.dllHookStatus.SetAt(dllKey().c_str(), random_.below(3));
        changeModes();
    }

    // Every list and the map counted as changed, nothing changed in them.
    void touch()
    {
        // The lists are not const here, so GetAt hands out a pointer through which an entry could
        // be changed, and the list has to count that as a change. Index 0 is used on empty lists
        // too.
        for (unsigned int which = 0; which < 5; ++which)
            list(which).GetAt(0);
        settings_.dllHookStatus.PLookup(L"");
    }

    void changeModes()
    {
        // Plain assignments: nothing tells the compiled form about them, so it has to read the
        // modes at query time.
        settings_.hookClassType = random_.below(4);
        settings_.hookLineType = random_.below(4);
        settings_.hookControl = random_.below(4);
        settings_.hookControlExts = random_.below(4);
        settings_.dontRecurseDirectories = random_.chance(50);
        settings_.hookDLLRule = random_.below(4);
    }

    // One change, made one of the ways that the profiler's modules and the loads make them.
    void change()
    {
        // One change in about a hundred hits collectorNames, which among the reference's queries
        // only hasCollectorsAndFilters reads.
        CPersistStubStringArray& target = list(random_.below(random_.chance(95) ? 4 : 5));
        const unsigned int count = target.GetCount();
        const unsigned int index = random_.below(count);
        // The list holds raw pointers, and its vector operations drop or overwrite them without
        // deleting the strings. Hence the cases below delete an element before they remove or
        // replace it; in the other order the pointer would be lost.
        switch (random_.below(29)) {
        case 0:
        case 1:
            target.addString(random_.entry().c_str());
            break;
        case 2:
            target.addStringA(narrow(random_.entry()).c_str());
            break;
        case 3:
            target.Add(new stubString(random_.entry().c_str()));
            break;
        case 4:
            target.InsertAt(index, new stubString(random_.entry().c_str()));
            break;
        case 5:
            if (count != 0) {
                delete target.GetAt(index);
                target.RemoveAt(index);
            }
            break;
        case 6: { // past the end: the elements between are null
            // With 4 elements the draw is 0 to 6; at 6, elements 4 and 5 become null. An element
            // that is replaced is deleted first.
            const unsigned int at = random_.below(count + 3);
            if (at < count)
                delete target.GetAt(at);
            target.SetAtGrow(at, new stubString(random_.entry().c_str()));
            break;
        }
        case 7:
            if (count != 0) {
                // ElementAt gives a reference to the stored pointer, so the assignment itself goes
                // through no method of the list. One time in ten it leaves null, which the queries
                // have to pass over.
                delete target.ElementAt(index);
                target.ElementAt(index) = random_.chance(10) ? nullptr : new stubString(random_.entry().c_str());
            }
            break;
        case 8: // in place, through the pointer that a non-const list hands out
            if (stubString* entry = target.GetAt(index))
                *entry = random_.entry().c_str();
            break;
        case 9:
            if (stubString* entry = target[index])
                random_.chance(50) ? entry->MakeUpper() : entry->MakeLower();
            break;
        case 10:
            if (random_.chance(30))
                target.removeAllStrings();
            break;
        case 11:
            // The source can be the target itself, so copying a list onto itself is covered.
            target.copyStrings(list(random_.below(4)));
            break;
        case 12:
        case 13:
            changeModes();
            break;
        case 14:
            settings_.dllHookStatus.SetAt(dllKey().c_str(), random_.below(3));
            break;
        case 15:
            // The subscript returns a reference to the status and adds the key when it is not yet
            // there, so the new value is written after the map's own code has returned.
            settings_.dllHookStatus[dllKey().c_str()] = random_.below(3);
            break;
        case 16:
        case 17: {
            // A random key would hardly ever be in the map, so existing keys are taken.
            const std::vector<std::wstring> keys = dllKeys();
            if (keys.empty())
                break;
            // Refers to the copied keys, not to the map, so it stays valid while RemoveKey removes
            // the entry.
            const std::wstring& key = keys[random_.below(static_cast<unsigned int>(keys.size()))];
            if (random_.chance(50))
                settings_.dllHookStatus.RemoveKey(key.c_str());
            else if (unsigned int* status = settings_.dllHookStatus.PLookup(key.c_str()))
                *status = random_.below(3);
            break;
        }
        case 18:
            // Operations that empty a list or the whole object are kept rare, or the following
            // steps would find little to match.
            if (random_.chance(20))
                settings_.dllHookStatus.RemoveAll();
            break;
        case 19: // the list editing operations
            switch (random_.below(4)) {
            case 0:
                settings_.addDontHookFile(random_.entry().c_str());
                break;
            case 1:
                settings_.addHookClassType(random_.entry().c_str());
                break;
            case 2:
                settings_.addHookLineType(random_.entry().c_str());
                break;
            default:
                settings_.removeDontHookFilesTrailingBackslash();
                break;
            }
            break;
        case 20:
            if (random_.chance(20))
                settings_.clearHookDllLists();
            break;
        case 21:
            if (random_.chance(20))
                settings_.resetToDefaults(FALSE, TRUE, FALSE);
            break;
        case 22:
            // The temporary object lives until assign has returned and is gone afterwards:
            // settings_ has to hold its own copies of the entries, or the next query would read
            // freed memory.
            settings_.assign(*other());
            break;
        case 23: { // the item text (8-bit text: characters beyond it come back otherwise)
            stubString text;
            other()->saveToItemText(text);
            settings_.loadFromItemText(text.c_str());
            break;
        }
        case 24: { // a load through a reader/writer
            std::unique_ptr<MemoryData> source = other();
            readWriteSettingsToFile values;
            source->saveSettings(nullptr, values);
            source->saveHookClassTypes(nullptr, values);
            source->saveHookLineTypes(nullptr, values);
            source->saveHookFileRules(nullptr, values);
            values.writeDllMap(nullptr, source->dllHookStatus);
            settings_.loadSettings(values);
            break;
        }
        case 25: { // an archive load
            if (!random_.chance(10))
                break;
            std::unique_ptr<MemoryData> source = other();
            const std::string bytes =
                vxtest::storeArchive(archive_, [&](CArchive& ar) { source->storeInstrumentationToArchive(ar); });
            vxtest::loadArchive(archive_, bytes, [&](CArchive& ar) { settings_.loadInstrumentationFromArchive(ar); });
            break;
        }
        case 26: // the vector's own RemoveAll, its strings deleted first
            if (random_.chance(20)) {
                for (unsigned int i = 0; i < count; ++i)
                    delete target.GetAt(i);
                target.RemoveAll();
            }
            break;
        case 27: // operations that leave the elements as they are
            // Reserve may move the array, so a compiled form must not hold on to its address.
            target.Reserve(count + random_.below(4));
            target.SetGrowStep(1 + random_.below(3));
            target.SetInitialSize(1 + random_.below(3));
            break;
        default: { // one list's archive form, appended
            if (!random_.chance(10))
                break;
            CPersistStubStringArray& source = list(random_.below(4));
            // The bytes are complete before the load begins, so source and target can be the same
            // list.
            const std::string bytes = vxtest::storeArchive(archive_, [&](CArchive& ar) { source.storeToArchive(ar); });
            vxtest::loadArchive(archive_, bytes, [&](CArchive& ar) { target.loadFromArchive(ar); });
            break;
        }
        }
    }

private:
    std::vector<std::wstring> dllKeys()
    {
        // Copies, so that a caller can change the map without disturbing a walk.
        std::vector<std::wstring> keys;
        for (HASHMAP_POSITION at = settings_.dllHookStatus.GetStartPosition(); at != nullptr;) {
            const stubString* key = nullptr;
            const unsigned int* status = nullptr;
            settings_.dllHookStatus.GetNextAssoc(at, key, status);
            keys.push_back(key->c_str());
        }
        return keys;
    }

    // Another object with a few entries of its own in every list.
    std::unique_ptr<MemoryData> other()
    {
        std::unique_ptr<MemoryData> source(new MemoryData(FALSE));
        randomTexts& r = random_;
        CPersistStubStringArray* lists[] = {&source->hookClassTypes, &source->hookLineTypes, &source->dontHookFiles,
                                            &source->hookFileExts};
        for (CPersistStubStringArray* target : lists) {
            const unsigned int count = r.below(12);
            for (unsigned int i = 0; i < count; ++i)
                target->addString(r.entry().c_str());
        }
        const unsigned int keys = r.below(8);
        for (unsigned int i = 0; i < keys; ++i)
            source->dllHookStatus.SetAt(dllKey().c_str(), r.below(3));
        source->hookClassType = r.below(4);
        source->hookLineType = r.below(4);
        source->hookControl = r.below(4);
        source->hookControlExts = r.below(4);
        source->hookDLLRule = r.below(4);
        source->dontRecurseDirectories = r.chance(50);
        return source;
    }

    MemoryData& settings_;
    randomTexts& random_;
    const vxtest::ArchiveScratchFile& archive_;
    std::wstring folder_;
};

// The texts of one query, wide and narrow (made before the query, which then allocates nothing
// of the test's own).
struct queryTexts {
    queryTexts(const std::wstring& a, const std::wstring& b, const std::wstring& c, bool nullFirst)
        : first(a), second(b), third(c), narrowFirst(narrow(a)), narrowSecond(narrow(b)), narrowThird(narrow(c)),
          nullFirst(nullFirst)
    {
    }
    // Only the first text can become null here; ask turns an empty second text into null, for form
    // 6 alone.
    const wchar_t* a() const { return nullFirst ? nullptr : first.c_str(); }
    const char* na() const { return nullFirst ? nullptr : narrowFirst.c_str(); }
    std::wstring first, second, third;
    std::string narrowFirst, narrowSecond, narrowThird;
    bool nullFirst;
};

// Indexed by form, so the order has to follow the cases in ask. isFileFiltered and isDLLFiltered
// stand twice to be drawn twice as often.
const char* const kFormNames[] = {"isClassMethodFiltered (wchar_t)",
                                  "isClassMethodFiltered (char)",
                                  "isFileNameClassMethodFiltered (wchar_t)",
                                  "isFileNameClassMethodFiltered (char)",
                                  "isLineTimingClassMethodFiltered (name)",
                                  "isLineTimingClassMethodFiltered (char, char)",
                                  "isLineTimingClassMethodFiltered (wchar_t, wchar_t)",
                                  "hasCollectorsAndFilters",
                                  "hasLineTimingFilters",
                                  "isFileFiltered",
                                  "isFileFiltered",
                                  "isDLLFiltered",
                                  "isDLLFiltered",
                                  "acceptsFileName"};
// Must equal the number of names above and cover every case of ask, whose default takes all
// remaining numbers.
const unsigned int kForms = 14;

// One query of a form, of the object (compiled) or of the reference.
int ask(MemoryData& settings, unsigned int form, const queryTexts& q, bool compiled)
{
    const wchar_t* second = q.second.empty() ? nullptr : q.second.c_str();
    switch (form) {
    case 0:
        return compiled ? settings.isClassMethodFiltered(q.a())
                        : nameFilterOracle::isClassMethodFiltered(settings, q.a());
    case 1:
        return compiled ? settings.isClassMethodFiltered(q.na())
                        : nameFilterOracle::isClassMethodFiltered(settings, q.na());
    case 2:
        return compiled ? settings.isFileNameClassMethodFiltered(q.a(), 0, q.second.c_str(), q.third.c_str(), 0)
                        : nameFilterOracle::isFileNameClassMethodFiltered(settings, q.a(), q.second.c_str(),
                                                                          q.third.c_str());
    case 3:
        return compiled
                   ? settings.isFileNameClassMethodFiltered(q.na(), 0, q.narrowSecond.c_str(), q.narrowThird.c_str(), 0)
                   : nameFilterOracle::isFileNameClassMethodFiltered(settings, q.na(), q.narrowSecond.c_str(),
                                                                     q.narrowThird.c_str());
    case 4:
        return compiled ? settings.isLineTimingClassMethodFiltered(q.a())
                        : nameFilterOracle::isLineTimingClassMethodFiltered(settings, q.a());
    case 5:
        return compiled ? settings.isLineTimingClassMethodFiltered(q.na(), q.narrowSecond.c_str(), 0)
                        : nameFilterOracle::isLineTimingClassMethodFiltered(settings, q.na(), q.narrowSecond.c_str());
    case 6:
        return compiled ? settings.isLineTimingClassMethodFiltered(q.a(), second, 0)
                        : nameFilterOracle::isLineTimingClassMethodFiltered(settings, q.a(), second);
    case 7:
        return compiled ? settings.hasCollectorsAndFilters() : nameFilterOracle::hasCollectorsAndFilters(settings);
    case 8:
        return compiled ? settings.hasLineTimingFilters() : nameFilterOracle::hasLineTimingFilters(settings);
    case 9:
    case 10:
        return compiled ? settings.isFileFiltered(q.a()) : nameFilterOracle::isFileFiltered(settings, q.a());
    case 11:
    case 12:
        return compiled ? settings.isDLLFiltered(q.a()) : nameFilterOracle::isDLLFiltered(settings, q.a());
    default:
        return compiled ? settings.acceptsFileName(q.a()) : nameFilterOracle::acceptsFileName(settings, q.a());
    }
}

std::string describe(const MemoryData& settings)
{
    std::ostringstream out;
    out << "\n  modes class " << settings.hookClassType << " line " << settings.hookLineType << " control "
        << settings.hookControl << " exts " << settings.hookControlExts << " recurse "
        << settings.dontRecurseDirectories << " dll rule " << settings.hookDLLRule << "\n  hookClassTypes "
        << describe(settings.hookClassTypes) << "\n  hookLineTypes " << describe(settings.hookLineTypes)
        << "\n  dontHookFiles " << describe(settings.dontHookFiles) << "\n  hookFileExts "
        << describe(settings.hookFileExts);
    return out.str();
}

// One query, compiled and reference, with the file system calls of each; false with a failure
// reported when they differ.
bool sameAnswer(MemoryData& settings, unsigned int form, const queryTexts& q)
{
    // The counter read between the two calls splits the file system calls between them, which
    // holds only while no other thread queries. The number matters because a folder test left out
    // or added by the compiled form need not change the answer.
    const unsigned long long before = fileAttributeCalls.load();
    const int compiled = ask(settings, form, q, true);
    const unsigned long long between = fileAttributeCalls.load();
    const int reference = ask(settings, form, q, false);
    const unsigned long long compiledCalls = between - before;
    const unsigned long long referenceCalls = fileAttributeCalls.load() - between;
    if (compiled == reference && compiledCalls == referenceCalls)
        return true;
    ADD_FAILURE() << kFormNames[form] << " of \"" << describe(q.a()) << "\", \"" << describe(q.second.c_str())
                  << "\", \"" << describe(q.third.c_str()) << "\": compiled " << compiled << ", reference " << reference
                  << "; GetFileAttributesW calls " << compiledCalls << " and " << referenceCalls << describe(settings);
    return false;
}

TEST_F(NameFiltersDifferentialTest, aMillionRandomQueriesGiveTheEntryByEntryAnswers)
{
    // Fixed, so that a failing run can be repeated; it is printed when the number of cases is not
    // reached, as after five early failures.
    const unsigned int seed = 20270103;
    randomTexts random(seed);
    vxtest::ArchiveScratchFile archive;
    vxtest::ScratchFolder folder(L"vxDllFolder");
    MemoryData settings(FALSE);
    changer changes(settings, random, archive, folder.folder());
    const unsigned long long kCases = 1000000;
    unsigned long long cases = 0;
    int failures = 0;
    while (cases < kCases && failures < 5) {
        // Most rounds work on short lists that change every few queries; a few on long ones.
        const unsigned int size = random.chance(94) ? 12 : random.chance(85) ? 150 : 2000;
        // About 94 rounds in 100 use 12, 5 use 150 and 1 uses 2000; the number is the upper limit
        // for each list, not its length.
        changes.fill(size);
        const unsigned int steps = size == 2000 ? 4 : 16;
        // Long lists change less often and are asked more between changes, as filling and
        // compiling them costs the most.
        const unsigned int queriesPerStep = size == 2000 ? 40 : size == 150 ? 12 : 4;
        for (unsigned int step = 0; step < steps && failures < 5; ++step) {
            const std::vector<std::wstring> entries = changes.entries();
            const unsigned int queries = 1 + random.below(queriesPerStep);
            for (unsigned int q = 0; q < queries; ++q, ++cases) {
                const std::wstring first = random.searched(entries);
                // An empty second text becomes null in form 6, and "Object" in the reference's
                // qualified names.
                const std::wstring second = random.chance(15) ? std::wstring() : random.searched(entries);
                const std::wstring third = random.chance(25) ? std::wstring() : random.searched(entries);
                if (!sameAnswer(settings, random.below(kForms), queryTexts(first, second, third, random.chance(3))))
                    ++failures;
            }
            // The change comes after the queries, when compiled forms exist that it has to make
            // out of date.
            changes.change();
        }
    }
    EXPECT_GE(cases, kCases) << "seed " << seed;
}

// Eight threads query one object at once; between rounds the main thread changes the lists,
// and the first query of every thread after the change sees it.
TEST_F(NameFiltersDifferentialTest, threadsQueryingAtOnceGiveTheReferenceAnswersAndSeeEveryChange)
{
    randomTexts random(7);
    vxtest::ArchiveScratchFile archive;
    vxtest::ScratchFolder folder(L"vxDllFolder");
    MemoryData settings(FALSE);
    changer changes(settings, random, archive, folder.folder());
    const int kThreads = 8;
    for (int round = 0; round < 30; ++round) {
        changes.fill(round % 3 == 0 ? 300 : 20);
        // fill adds no null elements, so GetAt(0) is a string whenever the list is not empty.
        if (round % 2 == 1) // the change between rounds made directly, in place
            if (settings.hookClassTypes.GetCount() != 0)
                *settings.hookClassTypes.GetAt(0) = L"Class1::*";
        const std::vector<std::wstring> entries = changes.entries();
        std::vector<std::wstring> names, paths;
        std::vector<int> expectedNames, expectedPaths, expectedFunctions;
        for (int q = 0; q < 64; ++q) {
            names.push_back(random.searched(entries));
            paths.push_back(random.searched(entries));
            // The expected answers are computed before any thread starts and without a compiled
            // query, so the eight threads are the first to ask after the change and can meet while
            // the lists are being compiled.
            expectedNames.push_back(nameFilterOracle::isClassMethodFiltered(settings, names.back().c_str()));
            expectedPaths.push_back(nameFilterOracle::isFileFiltered(settings, paths.back().c_str()));
            expectedFunctions.push_back(nameFilterOracle::isFileNameClassMethodFiltered(settings, paths.back().c_str(),
                                                                                        names.back().c_str(), L"run"));
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it; everything else is shared
        // by reference and outlives the threads, which are joined below.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int pass = 0; pass < 4; ++pass)
                    for (int k = 0; k < 64; ++k) {
                        // Thread t begins at query 8 * t and wraps at 64: thread 7 goes from 56 to
                        // 63 and then from 0 to 55. All threads cover all queries, but at any
                        // moment they tend to ask different ones.
                        const int q = (k + t * 8) % 64;
                        wrong += settings.isClassMethodFiltered(names[q].c_str()) != expectedNames[q];
                        wrong += settings.isFileFiltered(paths[q].c_str()) != expectedPaths[q];
                        wrong += settings.isFileNameClassMethodFiltered(paths[q].c_str(), 0, names[q].c_str(), L"run",
                                                                        0) != expectedFunctions[q];
                    }
            });
        // The joins have to come before the count is read and before the next round changes the
        // lists, as queries may run together but not beside a change.
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(0, wrong.load()) << "round " << round;
    }
}

// Memory that runs out while a list is compiled: the query walks the list instead, with the
// reference's answer and nothing thrown, and a later query compiles it.
TEST_F(NameFiltersDifferentialTest, aListThatCannotBeCompiledIsWalkedWithTheSameAnswers)
{
    randomTexts random(11);
    vxtest::ArchiveScratchFile archive;
    vxtest::ScratchFolder folder(L"vxDllFolder");
    MemoryData settings(FALSE);
    changer changes(settings, random, archive, folder.folder());
    unsigned int failed = 0;
    for (unsigned int form = 0; form < kForms; ++form) {
        for (int round = 0; round < 3; ++round) {
            changes.fill(30);
            const std::vector<std::wstring> entries = changes.entries();
            const queryTexts q(random.searched(entries), random.searched(entries), L"run", false);
            // n names the allocation that fails. Returning fired() ends the loop at the first n
            // that the query does not reach, so its allocations fail one after another. touch()
            // has to be in each pass: a form compiled before would leave nothing to allocate.
            vxtest::untilNoAllocationFails([&](unsigned int n) {
                changes.touch(); // the next query compiles
                // The reference is asked outside failing.run, with memory available, because its
                // own long names may allocate.
                const int expected = ask(settings, form, q, false);
                // No query answers -1, so a query cut short by an exception shows up as a
                // difference.
                int got = -1;
                vxtest::FailingAllocation failing(n);
                failing.run([&] {
                    got = ask(settings, form, q, true);
                    return true;
                });
                EXPECT_FALSE(failing.escaped()) << kFormNames[form] << ", allocation " << n;
                EXPECT_EQ(expected, got) << kFormNames[form] << ", allocation " << n << describe(settings);
                failed += failing.fired() ? 1 : 0;
                return failing.fired();
            });
            // The last pass above ran without a failing allocation; this check also compares the
            // file system calls, which the loop does not.
            EXPECT_TRUE(sameAnswer(settings, form, q));
        }
    }
    // Guards against the test passing without having tested anything: if no query allocated while
    // it compiled, all checks above would hold trivially.
    EXPECT_GT(failed, 100u) << "the compiling queries allocate";
}

// A list that changes before every query is compiled again each time; the forms it replaces are
// freed one change later, so an object holds at most two forms of each list.
TEST_F(NameFiltersDifferentialTest, replacedFormsAreFreedOneChangeLater)
{
    MemoryData settings(FALSE);
    settings.hookLineType = MemoryData::listModeTwo;
    for (int i = 0; i < 200; ++i)
        settings.hookLineTypes.addString((L"method" + std::to_wstring(i)).c_str());
    settings.isLineTimingClassMethodFiltered(L"ns::method7");
    const size_t one = settings.compiledFilters().bytes();
    ASSERT_GT(one, 0u);
    for (int change = 0; change < 100; ++change) {
        settings.hookLineTypes.GetAt(0); // counted as a change
        // "method7" follows a separator in the name and is the whole rest, a match, which
        // listModeTwo answers with 1.
        EXPECT_EQ(1, settings.isLineTimingClassMethodFiltered(L"ns::method7"));
        // Room for the form in use and the one it replaced, plus a little. If replaced forms were
        // kept, the total would pass this limit after a few changes.
        EXPECT_LE(settings.compiledFilters().bytes(), 2 * one + 256) << "change " << change;
    }
}

// A text of the reference's examples through every way a list changes, with the answer after
// each change (the compiled form must not answer from the list as it was).
TEST_F(NameFiltersDifferentialTest, everyKindOfChangeIsSeenByTheNextQuery)
{
    MemoryData settings(FALSE);
    // In listModeTwo a match gives 1, so 1 and 0 below tell whether the entry was found in the
    // name.
    settings.hookLineType = MemoryData::listModeTwo;
    settings.hookLineTypes.addString(L"foo");
    EXPECT_EQ(1, settings.isLineTimingClassMethodFiltered(L"ns::foo"));
    *settings.hookLineTypes.GetAt(0) = L"bar"; // in place, through GetAt
    EXPECT_EQ(0, settings.isLineTimingClassMethodFiltered(L"ns::foo"));
    settings.hookLineTypes[0]->MakeUpper(); // in place, through operator[]: "BAR"
    // The comparison is case-sensitive, so the upper case entry loses "bar" and finds "BAR".
    EXPECT_EQ(0, settings.isLineTimingClassMethodFiltered(L"ns::bar"));
    EXPECT_EQ(1, settings.isLineTimingClassMethodFiltered(L"ns::BAR"));
    // The old string is deleted first, because the assignment overwrites the only pointer to it.
    delete settings.hookLineTypes.ElementAt(0);
    settings.hookLineTypes.ElementAt(0) = new stubString(L"foo");
    EXPECT_EQ(1, settings.isLineTimingClassMethodFiltered(L"ns::foo"));
    settings.hookLineType = MemoryData::listModeOne; // modes are read at query time
    EXPECT_EQ(0, settings.isLineTimingClassMethodFiltered(L"ns::foo"));

    settings.hookDLLRule = MemoryData::hookOnlyChosenDlls;
    settings.dllHookStatus.SetAt(L"c:\\app\\x.dll", 0);
    // "x.dll" is contained in the key and its status is 0, so the DLL is notChosenDll and
    // hookOnlyChosenDlls filters it. The status 5 below makes it chosen, as any value but 0 does.
    EXPECT_EQ(1, settings.isDLLFiltered(L"x.dll"));
    *settings.dllHookStatus.PLookup(L"c:\\app\\x.dll") = 5;
    EXPECT_EQ(0, settings.isDLLFiltered(L"x.dll"));
    settings.dllHookStatus[L"c:\\app\\x.dll"] = 0;
    EXPECT_EQ(1, settings.isDLLFiltered(L"x.dll"));
    settings.hookDLLRule = MemoryData::hookAllButChosenDlls;
    // Still notChosenDll, as the status is 0 again, but hookAllButChosenDlls filters chosen DLLs
    // only.
    EXPECT_EQ(0, settings.isDLLFiltered(L"x.dll"));
}

} // namespace
