#pragma once
// archiveField: one element of an archive section: what it is, the section version whose files
// first contain it, and the value that an older file leaves in its field. A section is one
// array of rows in file order, which storeArchiveElements writes and loadArchiveElements reads,
// so that the section's store and load are the one table a reviewer holds beside the format:
//
//     const archiveField<SettingData> kSection[] = {
//         {archiveVersion, 32, 1},                        // written 32; files of 1 to 32 read
//         {ELEMENT(ipcType), 7, unchanged},               // DWORD; older files keep the field
//         {ELEMENT(iisProcess), 9, olderText(L"$_TWL_ANY_IIS_$")},
//         ...
//
// Element forms follow from the member's type (little-endian, no padding):
//   bool                       BYTE 0/1 (any non-zero byte loads as true)
//   WORD                       WORD
//   DWORD, int                 DWORD
//   unsigned __int64           QWORD
//   stubString                 the CString archive form, through a temporary CString
//   CPersistStubStringArray    DWORD count, then the strings; emptied before it is read
//   CStubVector<unsigned int>  DWORD count, then the DWORDs; emptied before it is read
// and tagged rows:
//   {name, member, lowByte, from, older}   a DWORD stored as its low BYTE; loading replaces only
//                     the low byte
//   {name, member, readNotUsed, from}   a flag or DWORD stored as its field; loading reads it
//                     and drops it (the field keeps its value)
//   {archiveConstant, value, from}   a DWORD written as the constant and skipped on reading
//   {archiveVersion, written, lowest}   the section's version: written as `written`; on loading
//                     a value outside lowest..written raises CArchiveException badSchema, and
//                     the rows after it are read as that version's files hold them
//   {name, archivePart, store, load, from[, olderAction]}   a nested form (a sub-object, the
//                     applications) that its own functions write and read
//   {name, whenStoring, action} / {name, whenLoading, action[, from]}   not an element: an
//                     action that the store (or the load, for files of `from` or later) runs at
//                     that place
// What an older file leaves: unchanged, olderNumber(n), olderText(text), olderEmpty (a string
// or a list emptied), or (for a string or a part) a function that works the value out, or
// (for a DWORD) a function that reads what such a file holds in the element's place instead:
//   {name, member, from, olderRead}   olderRead(owner, archive, the file's version)
// Rows before the version row are in every file.
//
// Counts read from an archive are outside input: nothing is reserved from them. A list grows
// as its elements arrive, so a damaged count runs into the end of the file (endOfFile) after
// at most as many elements as the file holds.
#include "containers/CVector.h"
#include "platform/framework/CArchive.h"
#include "platform/support/stubString.h"
#include "storage/CPersistStubStringArray.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// What an older file leaves in a field that it lacks.
// (A value worked out when it is needed is given to the row as a function instead.)
struct archiveOlder {
    enum kind_t { keep, number, text } kind;
    DWORD numberValue;
    const wchar_t* textValue;
};
constexpr archiveOlder unchanged{archiveOlder::keep, 0, nullptr};
constexpr archiveOlder olderNumber(DWORD value)
{
    return archiveOlder{archiveOlder::number, value, nullptr};
}
constexpr archiveOlder olderText(const wchar_t* value)
{
    return archiveOlder{archiveOlder::text, 0, value};
}
constexpr archiveOlder olderEmpty{archiveOlder::text, 0, L""};

struct archiveVersionTag {};
constexpr archiveVersionTag archiveVersion{};
struct archiveConstantTag {};
constexpr archiveConstantTag archiveConstant{};
struct archivePartTag {};
constexpr archivePartTag archivePart{};
struct whenStoringTag {};
constexpr whenStoringTag whenStoring{};
struct whenLoadingTag {};
constexpr whenLoadingTag whenLoading{};
struct lowByteTag {};
constexpr lowByteTag lowByte{};
struct readNotUsedTag {};
constexpr readNotUsedTag readNotUsed{};

enum archiveFieldKind {
    archiveByte,
    archiveLowByte,
    archiveUnusedByte,
    archiveUnusedDword,
    archiveWord,
    archiveDword,
    archiveInt,
    archiveQword,
    archiveString,
    archiveStringList,
    archiveUIntList,
    archiveConstantDword,
    archiveVersionDword,
    archivePartForm,
    archiveStoreAction,
    archiveLoadAction,
};

template <class Owner> struct archiveField {
    typedef CStubVector<unsigned int> uintList;
    typedef void (*partStore)(Owner&, CArchive&);
    typedef void (*partLoad)(Owner&, CArchive&);
    typedef void (*action)(Owner&);
    typedef void (*olderReader)(Owner&, CArchive&, DWORD version);

    const wchar_t* name;
    archiveFieldKind kind;
    DWORD from;   // the lowest version whose files hold the element (the version row: the
                  // version written)
    DWORD number; // the constant of a constant row; the lowest version read of the version row
    archiveOlder older;
    action olderRun; // an older file runs this instead, when it is set
    olderReader olderRead; // or this, which may read what an older file holds in the place
    union member_t {
        bool Owner::*flag;
        WORD Owner::*word;
        DWORD Owner::*dword;
        int Owner::*integer;
        unsigned __int64 Owner::*qword;
        stubString Owner::*string;
        CPersistStubStringArray Owner::*stringList;
        uintList Owner::*uints;
        struct part_t {
            partStore store;
            partLoad load;
        } part;
        action run;
        const void* none;

        constexpr member_t() : none(nullptr) {}
        constexpr member_t(bool Owner::*m) : flag(m) {}
        constexpr member_t(WORD Owner::*m) : word(m) {}
        constexpr member_t(DWORD Owner::*m) : dword(m) {}
        constexpr member_t(int Owner::*m) : integer(m) {}
        constexpr member_t(unsigned __int64 Owner::*m) : qword(m) {}
        constexpr member_t(stubString Owner::*m) : string(m) {}
        constexpr member_t(CPersistStubStringArray Owner::*m) : stringList(m) {}
        constexpr member_t(uintList Owner::*m) : uints(m) {}
        constexpr member_t(partStore s, partLoad l) : part{s, l} {}
        constexpr member_t(action a) : run(a) {}
    } member;

    constexpr archiveField(const wchar_t* n, bool Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveByte), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, DWORD Owner::*m, lowByteTag, DWORD f, archiveOlder o)
        : name(n), kind(archiveLowByte), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, bool Owner::*m, readNotUsedTag, DWORD f)
        : name(n), kind(archiveUnusedByte), from(f), number(0), older(unchanged), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, DWORD Owner::*m, readNotUsedTag, DWORD f)
        : name(n), kind(archiveUnusedDword), from(f), number(0), older(unchanged), olderRun(nullptr), olderRead(nullptr), member(m) {}
    // A DWORD whose place an older file fills with something that `reader` reads.
    constexpr archiveField(const wchar_t* n, DWORD Owner::*m, DWORD f, olderReader reader)
        : name(n), kind(archiveDword), from(f), number(0), older(unchanged), olderRun(nullptr), olderRead(reader), member(m) {}
    constexpr archiveField(const wchar_t* n, WORD Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveWord), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, DWORD Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveDword), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, int Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveInt), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, unsigned __int64 Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveQword), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, stubString Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveString), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, CPersistStubStringArray Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveStringList), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(const wchar_t* n, uintList Owner::*m, DWORD f, archiveOlder o)
        : name(n), kind(archiveUIntList), from(f), number(0), older(o), olderRun(nullptr), olderRead(nullptr), member(m) {}
    constexpr archiveField(archiveConstantTag, DWORD value, DWORD f)
        : name(L"constant"), kind(archiveConstantDword), from(f), number(value), older(unchanged), olderRun(nullptr), olderRead(nullptr), member() {}
    constexpr archiveField(archiveVersionTag, DWORD written, DWORD lowest)
        : name(L"version"), kind(archiveVersionDword), from(written), number(lowest), older(unchanged), olderRun(nullptr), olderRead(nullptr), member() {}
    // A string whose older value is worked out by `olderAction`.
    constexpr archiveField(const wchar_t* n, stubString Owner::*m, DWORD f, action olderAction)
        : name(n), kind(archiveString), from(f), number(0), older(unchanged), olderRun(olderAction), olderRead(nullptr), member(m) {}
    // An older file runs `olderAction` (null: unchanged).
    constexpr archiveField(const wchar_t* n, archivePartTag, partStore s, partLoad l, DWORD f,
                           action olderAction = nullptr)
        : name(n), kind(archivePartForm), from(f), number(0), older(unchanged), olderRun(olderAction),
          olderRead(nullptr), member(s, l) {}
    constexpr archiveField(const wchar_t* n, whenStoringTag, action a)
        : name(n), kind(archiveStoreAction), from(0), number(0), older(unchanged), olderRun(nullptr), olderRead(nullptr), member(a) {}
    constexpr archiveField(const wchar_t* n, whenLoadingTag, action a, DWORD f = 0)
        : name(n), kind(archiveLoadAction), from(f), number(0), older(unchanged), olderRun(nullptr), olderRead(nullptr), member(a) {}

    void store(Owner& owner, CArchive& ar) const
    {
        switch (kind) {
        case archiveByte:
        case archiveUnusedByte:
            ar << static_cast<BYTE>(owner.*member.flag ? 1 : 0);
            break;
        case archiveLowByte:
            ar << static_cast<BYTE>(owner.*member.dword & 0xFF);
            break;
        case archiveUnusedDword:
            ar << owner.*member.dword;
            break;
        case archiveWord:
            ar << owner.*member.word;
            break;
        case archiveDword:
            ar << owner.*member.dword;
            break;
        case archiveInt:
            ar << static_cast<DWORD>(owner.*member.integer);
            break;
        case archiveQword:
            ar << static_cast<ULONGLONG>(owner.*member.qword);
            break;
        case archiveString:
            ar << CString(static_cast<const wchar_t*>(owner.*member.string));
            break;
        case archiveStringList:
            (owner.*member.stringList).storeToArchive(ar);
            break;
        case archiveUIntList:
            storeUIntList(owner.*member.uints, ar);
            break;
        case archiveConstantDword:
            ar << number;
            break;
        case archiveVersionDword:
            ar << from;
            break;
        case archivePartForm:
            member.part.store(owner, ar);
            break;
        case archiveStoreAction:
            member.run(owner);
            break;
        case archiveLoadAction:
            break;
        }
    }

    // `version` is the file's version (0 before the version row).
    void load(Owner& owner, CArchive& ar, DWORD& version) const
    {
        if (kind == archiveVersionDword) {
            DWORD read = 0;
            ar >> read;
            if (read < number || read > from) {
                AfxThrowArchiveException(CArchiveException::badSchema, archiveName(ar));
            }
            version = read;
            return;
        }
        if (kind == archiveStoreAction) {
            return;
        }
        if (version < from) {
            if (olderRead != nullptr) {
                olderRead(owner, ar, version);
            } else {
                applyOlder(owner);
            }
            return;
        }
        switch (kind) {
        case archiveByte: {
            BYTE read = 0;
            ar >> read;
            owner.*member.flag = read != 0;
            break;
        }
        case archiveLowByte: {
            BYTE read = 0;
            ar >> read;
            owner.*member.dword = (owner.*member.dword & ~static_cast<DWORD>(0xFF)) | read;
            break;
        }
        case archiveUnusedByte: {
            BYTE dropped = 0;
            ar >> dropped;
            break;
        }
        case archiveUnusedDword: {
            DWORD dropped = 0;
            ar >> dropped;
            break;
        }
        case archiveWord:
            ar >> owner.*member.word;
            break;
        case archiveDword:
            ar >> owner.*member.dword;
            break;
        case archiveInt: {
            DWORD read = 0;
            ar >> read;
            owner.*member.integer = static_cast<int>(read);
            break;
        }
        case archiveQword: {
            ULONGLONG read = 0;
            ar >> read;
            owner.*member.qword = read;
            break;
        }
        case archiveString: {
            CString read;
            ar >> read;
            owner.*member.string = static_cast<const wchar_t*>(read);
            break;
        }
        case archiveStringList:
            (owner.*member.stringList).removeAllStrings();
            (owner.*member.stringList).loadFromArchive(ar);
            break;
        case archiveUIntList:
            (owner.*member.uints).RemoveAll();
            loadUIntList(owner.*member.uints, ar);
            break;
        case archiveConstantDword: {
            DWORD skipped = 0;
            ar >> skipped;
            break;
        }
        case archivePartForm:
            member.part.load(owner, ar);
            break;
        case archiveLoadAction:
            member.run(owner);
            break;
        case archiveVersionDword:
        case archiveStoreAction:
            break;
        }
    }

    void applyOlder(Owner& owner) const
    {
        if (olderRun != nullptr) {
            olderRun(owner);
            return;
        }
        switch (older.kind) {
        case archiveOlder::keep:
            return;
        case archiveOlder::text:
            if (kind == archiveString) {
                owner.*member.string = older.textValue;
            } else if (kind == archiveStringList && older.textValue[0] == L'\0') {
                (owner.*member.stringList).removeAllStrings();
            }
            return;
        case archiveOlder::number:
            switch (kind) {
            case archiveByte:
                owner.*member.flag = older.numberValue != 0;
                break;
            case archiveWord:
                owner.*member.word = static_cast<WORD>(older.numberValue);
                break;
            case archiveDword:
                owner.*member.dword = older.numberValue;
                break;
            case archiveInt:
                owner.*member.integer = static_cast<int>(older.numberValue);
                break;
            default:
                break;
            }
            return;
        }
    }

    static const wchar_t* archiveName(const CArchive& ar)
    {
        return ar.GetFile() != nullptr ? static_cast<const wchar_t*>(ar.GetFile()->GetFilePath()) : nullptr;
    }

    static void storeUIntList(const uintList& list, CArchive& ar)
    {
        ar << static_cast<DWORD>(list.GetCount());
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            ar << static_cast<DWORD>(list.GetAt(i));
        }
    }

    // Appends the values read. They are gathered first and added once they are read (also
    // those read before the archive ended early), so that the list's storage, which grows one
    // element at a time, is reallocated once, for the values the file really held. A value the
    // list cannot keep for lack of memory raises std::bad_alloc (generic, for the caller), as
    // every other allocation of a load does.
    static void loadUIntList(uintList& list, CArchive& ar)
    {
        DWORD count = 0;
        ar >> count;
        std::vector<unsigned int> values;
        auto appendValues = [&] {
            list.Reserve(list.GetCount() + static_cast<unsigned int>(values.size()));
            for (unsigned int value : values) {
                if (list.Add(value) != vectorSuccess)
                    throw std::bad_alloc();
            }
        };
        try {
            for (DWORD i = 0; i < count; ++i) {
                DWORD value = 0;
                ar >> value;
                values.push_back(value);
            }
        } catch (const CArchiveException&) {
            appendValues();
            throw;
        }
        appendValues();
    }
};

// Every row's store in order.
// A loading archive raises readOnly before anything is written or run. Memory that runs out
// while the elements are written raises generic: the archive's exception is the only one that
// leaves an archive operation.
template <class Owner, std::size_t N>
void storeArchiveElements(Owner& owner, CArchive& ar, const archiveField<Owner> (&rows)[N])
{
    if (ar.IsLoading()) {
        AfxThrowArchiveException(CArchiveException::readOnly, archiveField<Owner>::archiveName(ar));
    }
    try {
        for (const auto& row : rows) {
            row.store(owner, ar);
        }
    } catch (const std::bad_alloc&) {
        AfxThrowArchiveException(CArchiveException::generic, archiveField<Owner>::archiveName(ar));
    }
}

// Every row's load in order; raises CArchiveException (badSchema for a version outside the
// version row's range, endOfFile for a file that ends early, writeOnly for a storing archive,
// generic when memory runs out).
template <class Owner, std::size_t N>
void loadArchiveElements(Owner& owner, CArchive& ar, const archiveField<Owner> (&rows)[N])
{
    if (ar.IsStoring()) {
        AfxThrowArchiveException(CArchiveException::writeOnly, archiveField<Owner>::archiveName(ar));
    }
    DWORD version = 0;
    try {
        for (const auto& row : rows) {
            row.load(owner, ar, version);
        }
    } catch (const std::bad_alloc&) {
        AfxThrowArchiveException(CArchiveException::generic, archiveField<Owner>::archiveName(ar));
    }
}

// The single elements of the small record forms that are written out by hand.
//
// A version DWORD; a value outside lowest..newest raises badSchema.
inline DWORD loadArchiveVersion(CArchive& ar, DWORD lowest, DWORD newest)
{
    DWORD version = 0;
    ar >> version;
    if (version < lowest || version > newest) {
        AfxThrowArchiveException(CArchiveException::badSchema,
                                 ar.GetFile() != nullptr ? static_cast<const wchar_t*>(ar.GetFile()->GetFilePath())
                                                         : nullptr);
    }
    return version;
}

inline void storeArchiveString(CArchive& ar, const stubString& text)
{
    ar << CString(static_cast<const wchar_t*>(text));
}

inline stubString loadArchiveString(CArchive& ar)
{
    CString read;
    ar >> read;
    return stubString(static_cast<const wchar_t*>(read));
}

// A DWORD count, then that many record forms, each read into a new Record and appended to
// `list` (a vector of owned Record pointers). The count is outside input: the records are
// gathered first and appended once they are read (also those read before the archive ended
// early), so that nothing is reserved from the count and the list's storage, which grows one
// element at a time, is reallocated once. A record that cannot be allocated is read and dropped.
template <class Record, class List> void loadArchiveRecords(CArchive& ar, List& list)
{
    DWORD count = 0;
    ar >> count;
    std::vector<std::unique_ptr<Record>> read;
    auto appendRecords = [&] {
        list.Reserve(list.GetCount() + static_cast<unsigned int>(read.size()));
        for (auto& record : read) {
            if (list.Add(record.get()) == vectorSuccess) {
                record.release();
            }
        }
    };
    try {
        for (DWORD i = 0; i < count; ++i) {
            std::unique_ptr<Record> record(new (std::nothrow) Record);
            if (record == nullptr) {
                Record dropped;
                dropped.loadFromArchive(ar);
                continue;
            }
            record->loadFromArchive(ar);
            read.push_back(std::move(record));
        }
    } catch (const CArchiveException&) {
        appendRecords();
        throw;
    }
    appendRecords();
}
