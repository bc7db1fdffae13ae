#pragma once
// valueName: one value name of the settings engine, built on the stack from a base name and
// an index, without a heap allocation. Every composite name pattern is written once, here:
//
//   vectorCount     "%s_NumItems"   the count of a string vector
//   vectorItem      "%s_%d"         item i of a string vector
//   numberItem      "[%s]I%u"       element i of an unsigned array; item i of a string list in a
//                                   settings file; value i of a string map
//   stringListItem  "[%s]SS%u"      item i of a string list in the registry
//   stringItem      "[%s]S%u"       item i of a persistent string array; key i of a string map
//   dllName         "[dll]S%u"      the name of DLL map entry i
//   dllNumber       "[dll]I%u"      the number of DLL map entry i
//   numberPrefix, stringListPrefix, stringPrefix: "[%s]I", "[%s]SS", "[%s]S", the prefixes
//                                   that the list readers look for
//   indexed         stem, index, then an optional tail: "applicationLaunchCount_%d",
//                                   "applicationToMonitor_%d:" followed by a record's name ...
//   joined          a prefix followed directly by a name: "applicationToMonitor_0:" "EXE",
//                                   "symbolLoadPreferenceCustom1_" "loadSymbolsForApplicationPDB"
//
// A null base counts as empty. A name that does not fit in `capacity` characters (its NUL
// included) is not made: ok() is false and the text is empty, and callers give up on that
// value. Indices are written in decimal as "%u" and "%d" write them (callers pass unsigned
// and int indices alike; a minus sign only below zero).
//
// Names are read back one way, by indexAfter: the index of a name that an indexed pattern made
// is the plain decimal number after its prefix, below the longest list the engine keeps
// (readWriteSettings::getMaxArrayItems, 1000).
//
// The object holds its text; pointers from c_str() live as long as the object.
#include <cstddef>

class valueName {
public:
    static constexpr std::size_t capacity = 1024; // in characters, NUL included

    // One of the indexed patterns with a base (numberItem, stringListItem, stringItem ...), for
    // operations that walk indices 0 to count-1 of a pattern they are given.
    typedef valueName (*itemPattern)(const wchar_t* base, long long index);

    static valueName vectorCount(const wchar_t* base) { return valueName(nullptr, base, L"_NumItems"); }
    static valueName vectorItem(const wchar_t* base, long long index) { return valueName(nullptr, base, L"_", index); }
    static valueName numberItem(const wchar_t* base, long long index) { return valueName(L"[", base, L"]I", index); }
    static valueName stringListItem(const wchar_t* base, long long index) { return valueName(L"[", base, L"]SS", index); }
    static valueName stringItem(const wchar_t* base, long long index) { return valueName(L"[", base, L"]S", index); }
    static valueName dllName(long long index) { return valueName(nullptr, L"[dll]S", nullptr, index); }
    static valueName dllNumber(long long index) { return valueName(nullptr, L"[dll]I", nullptr, index); }
    static valueName numberPrefix(const wchar_t* base) { return valueName(L"[", base, L"]I"); }
    static valueName stringListPrefix(const wchar_t* base) { return valueName(L"[", base, L"]SS"); }
    static valueName stringPrefix(const wchar_t* base) { return valueName(L"[", base, L"]S"); }
    // stem, the index in decimal, then tail (null for none).
    static valueName indexed(const wchar_t* stem, long long index, const wchar_t* tail = nullptr)
    {
        return valueName(stem, index, tail);
    }
    // prefix, then name (either may be null).
    static valueName joined(const wchar_t* prefix, const wchar_t* name) { return valueName(prefix, name, nullptr); }

    // The index after `prefix` in `name`: true when name is the prefix followed by decimal
    // digits only, to its end, of a value below the list bound (leading zeros allowed: "I007"
    // is 7). False, with index unchanged, for any other name: another prefix, no digit, a sign,
    // a space or anything after the digits ("[x]S12abc", "[x]S-1", "[x]S 1", and "[x]SS3" for
    // the prefix "[x]S"), or an index of 1000 or more.
    static bool indexAfter(const wchar_t* name, const valueName& prefix, unsigned int& index);

    const wchar_t* c_str() const { return text_; }
    operator const wchar_t*() const { return text_; }
    std::size_t length() const { return length_; }
    bool ok() const { return ok_; }

    valueName(const valueName&) = delete;
    valueName& operator=(const valueName&) = delete;

private:
    valueName(const wchar_t* head, const wchar_t* base, const wchar_t* tail);
    valueName(const wchar_t* head, const wchar_t* base, const wchar_t* tail, long long index);
    valueName(const wchar_t* stem, long long index, const wchar_t* tail);

    void append(const wchar_t* text);
    void appendDecimal(long long number);
    void finish();

    wchar_t text_[capacity];
    std::size_t length_ = 0;
    bool ok_ = true;
};
