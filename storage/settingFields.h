#pragma once
// settingField: one row of a field table (a settings layer's, an option record's): the value
// name, the member and how it is stored. A layer writes each of its fixed orders (load, save,
// copy, describe) as a short array of rows in that order and hands it to readFields /
// writeFields / copyFields / describeFields, so the code reads like the list it implements:
//
//     const settingField<SettingData> kLoadStep1[] = {
//         {L"ipcType", &SettingData::ipcType},
//         {L"hostName", &SettingData::hostName},
//         ...
//
// How a row is stored follows from the member's type:
//   bool                        readChar / writeChar (one byte, 0 or 1)
//   DWORD                       readDword / writeDword
//   WORD                        readWord / writeWord
//   int                         readInt / writeInt
//   unsigned __int64            readUInt64 / writeUInt64
//   stubString                  readStubString / writeStubString
//   wchar_t[MAX_PATH]           readWCharBuffer / writeWCharBuffer (the whole buffer)
//   CPersistStubStringArray     emptied, then readStringArray / writeStringArray
//   CStubVector<unsigned int>   emptied, then readUIntArray / writeUIntArray
//   DLL map                     readDllMap (which empties it) / writeDllMap; the row's name is
//                               not used (the map's values have names of their own)
//   FILETIME                    described and copied whole; stored as its two halves, one row
//                               each: `lowHalf` / `highHalf`, readDword / writeDword
// and a tag after the member says where a row differs from its type's way:
//   writtenAsInt   a DWORD written with writeInt (its bytes are the same, its log text is not)
//   storedAsDword  an int read and written with readDword / writeDword
//   appended       a string list read onto what it holds (not emptied first)
//   rewritten      a list written after deleting getMaxArrayItems() old entries (a shorter list
//                  leaves none of a longer one behind); neither result is counted
// A string list read through a row keeps at most getMaxArrayItems() entries: a save deletes no
// more old entries than that before it writes, so a longer list would bring entries back.
// Describe rows carry the item type code of the typed item set.
//
// SETTING_FIELD(Owner, name) gives a row's value name and member from one token, so that the
// two never drift apart:
//     #define FIELD(name) SETTING_FIELD(SettingData, name)
#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "storage/CPersistStubStringArray.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettings.h"

#include <windows.h>

#include <cstddef>
#include <new>
#include <wchar.h>

// Short names of the typed item set's item type codes, for the describe rows of every layer:
//     {FIELD(collectEnabled), kBool},
namespace settingItemType {
constexpr unsigned int kBool = loadSaveBool, kShort = loadSaveShort, kInt = loadSaveInt, kDword = loadSaveDword,
                       kEnum = loadSaveEnum, kHandle = loadSaveHandle, kFileTime = loadSaveFileTime,
                       kPath = loadSaveWCharBuffer, kString = loadSaveStubString, kStringList = loadSaveStringList,
                       kUIntList = loadSaveUIntList, kDllMap = loadSaveDllMap;
} // namespace settingItemType

#define SETTING_FIELD_TEXT_(text) L##text
#define SETTING_FIELD_TEXT(text) SETTING_FIELD_TEXT_(text)
#define SETTING_FIELD(Owner, name) SETTING_FIELD_TEXT(#name), &Owner::name

enum settingFieldKind {
    settingFlag,
    settingDword,
    settingDwordWrittenAsInt,
    settingWord,
    settingInt,
    settingIntStoredAsDword,
    settingUInt64,
    settingString,
    settingPath,
    settingStringList,
    settingStringListAppended,
    settingStringListRewritten,
    settingUIntList,
    settingUIntListRewritten,
    settingDllMap,
    settingFileTime,
    settingFileTimeLow,
    settingFileTimeHigh,
};

struct writtenAsIntTag {};
constexpr writtenAsIntTag writtenAsInt{};
struct storedAsDwordTag {};
constexpr storedAsDwordTag storedAsDword{};
struct appendedTag {};
constexpr appendedTag appended{};
struct rewrittenTag {};
constexpr rewrittenTag rewritten{};
struct lowHalfTag {};
constexpr lowHalfTag lowHalf{};
struct highHalfTag {};
constexpr highHalfTag highHalf{};

template <class Owner> struct settingField {
    typedef CStubVector<unsigned int> uintList;
    typedef readWriteSettings::dllMap dllMap;
    typedef wchar_t pathBuffer[MAX_PATH];

    const wchar_t* name;
    settingFieldKind kind;
    unsigned int itemType; // describe rows only
    union member_t {
        bool Owner::*flag;
        DWORD Owner::*dword;
        WORD Owner::*word;
        int Owner::*integer;
        unsigned __int64 Owner::*uint64;
        stubString Owner::*string;
        pathBuffer Owner::*path;
        CPersistStubStringArray Owner::*stringList;
        uintList Owner::*uints;
        dllMap Owner::*dlls;
        FILETIME Owner::*fileTime;

        constexpr member_t(bool Owner::*m) : flag(m) {}
        constexpr member_t(DWORD Owner::*m) : dword(m) {}
        constexpr member_t(WORD Owner::*m) : word(m) {}
        constexpr member_t(int Owner::*m) : integer(m) {}
        constexpr member_t(unsigned __int64 Owner::*m) : uint64(m) {}
        constexpr member_t(stubString Owner::*m) : string(m) {}
        constexpr member_t(pathBuffer Owner::*m) : path(m) {}
        constexpr member_t(CPersistStubStringArray Owner::*m) : stringList(m) {}
        constexpr member_t(uintList Owner::*m) : uints(m) {}
        constexpr member_t(dllMap Owner::*m) : dlls(m) {}
        constexpr member_t(FILETIME Owner::*m) : fileTime(m) {}
    } member;

    constexpr settingField(const wchar_t* n, bool Owner::*m, unsigned int type = 0)
        : name(n), kind(settingFlag), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, DWORD Owner::*m, unsigned int type = 0)
        : name(n), kind(settingDword), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, DWORD Owner::*m, writtenAsIntTag)
        : name(n), kind(settingDwordWrittenAsInt), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, WORD Owner::*m, unsigned int type = 0)
        : name(n), kind(settingWord), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, int Owner::*m, unsigned int type = 0)
        : name(n), kind(settingInt), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, int Owner::*m, storedAsDwordTag)
        : name(n), kind(settingIntStoredAsDword), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, unsigned __int64 Owner::*m, unsigned int type = 0)
        : name(n), kind(settingUInt64), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, stubString Owner::*m, unsigned int type = 0)
        : name(n), kind(settingString), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, pathBuffer Owner::*m, unsigned int type = 0)
        : name(n), kind(settingPath), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, CPersistStubStringArray Owner::*m, unsigned int type = 0)
        : name(n), kind(settingStringList), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, CPersistStubStringArray Owner::*m, appendedTag)
        : name(n), kind(settingStringListAppended), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, CPersistStubStringArray Owner::*m, rewrittenTag)
        : name(n), kind(settingStringListRewritten), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, uintList Owner::*m, unsigned int type = 0)
        : name(n), kind(settingUIntList), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, uintList Owner::*m, rewrittenTag)
        : name(n), kind(settingUIntListRewritten), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, dllMap Owner::*m, unsigned int type = 0)
        : name(n), kind(settingDllMap), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, FILETIME Owner::*m, unsigned int type = 0)
        : name(n), kind(settingFileTime), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, FILETIME Owner::*m, lowHalfTag)
        : name(n), kind(settingFileTimeLow), itemType(0), member(m) {}
    constexpr settingField(const wchar_t* n, FILETIME Owner::*m, highHalfTag)
        : name(n), kind(settingFileTimeHigh), itemType(0), member(m) {}

    // A missing value keeps the field (a list is emptied first and then read, unless appended).
    bool read(Owner& owner, readWriteSettings& reader) const
    {
        switch (kind) {
        case settingFlag: {
            char stored = 0;
            if (!reader.readChar(name, stored))
                return false;
            owner.*member.flag = stored != 0;
            return true;
        }
        case settingDword:
        case settingDwordWrittenAsInt:
            return reader.readDword(name, owner.*member.dword);
        case settingWord:
            return reader.readWord(name, owner.*member.word);
        case settingInt:
            return reader.readInt(name, owner.*member.integer);
        case settingIntStoredAsDword: {
            DWORD stored = 0;
            if (!reader.readDword(name, stored))
                return false;
            owner.*member.integer = static_cast<int>(stored);
            return true;
        }
        case settingUInt64:
            return reader.readUInt64(name, owner.*member.uint64);
        case settingString:
            return reader.readStubString(name, owner.*member.string);
        case settingPath:
            return reader.readWCharBuffer(name, owner.*member.path, MAX_PATH);
        case settingStringList:
        case settingStringListRewritten:
            (owner.*member.stringList).removeAllStrings();
            return readStringList(owner.*member.stringList, reader);
        case settingStringListAppended:
            return readStringList(owner.*member.stringList, reader);
        case settingUIntList:
        case settingUIntListRewritten:
            (owner.*member.uints).RemoveAll();
            return reader.readUIntArray(owner.*member.uints, name);
        case settingDllMap:
            return reader.readDllMap(owner.*member.dlls);
        case settingFileTime:
            return false; // stored as its two halves
        case settingFileTimeLow:
            return reader.readDword(name, (owner.*member.fileTime).dwLowDateTime);
        case settingFileTimeHigh:
            return reader.readDword(name, (owner.*member.fileTime).dwHighDateTime);
        }
        return false;
    }

    bool write(const Owner& owner, const wchar_t* log, readWriteSettings& writer) const
    {
        switch (kind) {
        case settingFlag: {
            const char stored = owner.*member.flag ? 1 : 0;
            return writer.writeChar(log, name, stored);
        }
        case settingDword:
            return writer.writeDword(log, name, owner.*member.dword);
        case settingDwordWrittenAsInt: {
            const int stored = static_cast<int>(owner.*member.dword);
            return writer.writeInt(log, name, stored);
        }
        case settingWord:
            return writer.writeWord(log, name, owner.*member.word);
        case settingInt:
            return writer.writeInt(log, name, owner.*member.integer);
        case settingIntStoredAsDword: {
            const DWORD stored = static_cast<DWORD>(owner.*member.integer);
            return writer.writeDword(log, name, stored);
        }
        case settingUInt64:
            return writer.writeUInt64(log, name, owner.*member.uint64);
        case settingString:
            return writer.writeStubString(log, name, owner.*member.string);
        case settingPath:
            return writer.writeWCharBuffer(log, name, owner.*member.path, MAX_PATH);
        case settingStringList:
        case settingStringListAppended:
            return writer.writeStringArray(log, owner.*member.stringList, name);
        case settingStringListRewritten:
            writer.deleteStringArrayValues(name, readWriteSettings::getMaxArrayItems());
            writer.writeStringArray(log, owner.*member.stringList, name);
            return true;
        case settingUIntList:
            return writer.writeUIntArray(log, owner.*member.uints, name);
        case settingUIntListRewritten:
            writer.deleteIValues(name, readWriteSettings::getMaxArrayItems());
            writer.writeUIntArray(log, owner.*member.uints, name);
            return true;
        case settingDllMap:
            return writer.writeDllMap(log, owner.*member.dlls);
        case settingFileTime:
            return false; // stored as its two halves
        case settingFileTimeLow:
            return writer.writeDword(log, name, (owner.*member.fileTime).dwLowDateTime);
        case settingFileTimeHigh:
            return writer.writeDword(log, name, (owner.*member.fileTime).dwHighDateTime);
        }
        return false;
    }

    // Lists are emptied first and then take a copy of every element.
    void copy(Owner& to, const Owner& from) const
    {
        switch (kind) {
        case settingFlag:
            to.*member.flag = from.*member.flag;
            break;
        case settingDword:
        case settingDwordWrittenAsInt:
            to.*member.dword = from.*member.dword;
            break;
        case settingWord:
            to.*member.word = from.*member.word;
            break;
        case settingInt:
        case settingIntStoredAsDword:
            to.*member.integer = from.*member.integer;
            break;
        case settingUInt64:
            to.*member.uint64 = from.*member.uint64;
            break;
        case settingString:
            to.*member.string = from.*member.string;
            break;
        case settingPath:
            wmemcpy(to.*member.path, from.*member.path, MAX_PATH);
            break;
        case settingStringList:
        case settingStringListAppended:
        case settingStringListRewritten:
            if (!(to.*member.stringList).copyStrings(from.*member.stringList))
                throw std::bad_alloc(); // see copyUIntList
            break;
        case settingUIntList:
        case settingUIntListRewritten:
            copyUIntList(to.*member.uints, from.*member.uints);
            break;
        case settingDllMap:
            copyDllMap(to.*member.dlls, from.*member.dlls);
            break;
        case settingFileTime:
            to.*member.fileTime = from.*member.fileTime;
            break;
        case settingFileTimeLow:
            (to.*member.fileTime).dwLowDateTime = (from.*member.fileTime).dwLowDateTime;
            break;
        case settingFileTimeHigh:
            (to.*member.fileTime).dwHighDateTime = (from.*member.fileTime).dwHighDateTime;
            break;
        }
    }

    void* address(Owner& owner) const
    {
        switch (kind) {
        case settingFlag:
            return &(owner.*member.flag);
        case settingDword:
        case settingDwordWrittenAsInt:
            return &(owner.*member.dword);
        case settingWord:
            return &(owner.*member.word);
        case settingInt:
        case settingIntStoredAsDword:
            return &(owner.*member.integer);
        case settingUInt64:
            return &(owner.*member.uint64);
        case settingString:
            return &(owner.*member.string);
        case settingPath:
            return owner.*member.path;
        case settingStringList:
        case settingStringListAppended:
        case settingStringListRewritten:
            return &(owner.*member.stringList);
        case settingUIntList:
        case settingUIntListRewritten:
            return &(owner.*member.uints);
        case settingDllMap:
            return &(owner.*member.dlls);
        case settingFileTime:
        case settingFileTimeLow:
        case settingFileTimeHigh:
            return &(owner.*member.fileTime);
        }
        return nullptr;
    }

    // readStringArray onto the list, which then keeps its first getMaxArrayItems() entries.
    bool readStringList(CPersistStubStringArray& list, readWriteSettings& reader) const
    {
        const bool read = reader.readStringArray(list, name);
        const unsigned int most = readWriteSettings::getMaxArrayItems();
        while (list.GetCount() > most) {
            const unsigned int last = list.GetCount() - 1;
            delete list.GetAt(last);
            list.RemoveAt(last);
        }
        return read;
    }

    // The copies of lists and maps have no result of their own (assign has none): an element
    // that cannot be kept for lack of memory ends the copy with std::bad_alloc, as every other
    // copy of assign does when its memory runs out, so that a caller never takes a short copy
    // for a whole one.
    static void copyUIntList(uintList& to, const uintList& from)
    {
        to.RemoveAll();
        to.Reserve(from.GetCount());
        for (unsigned int i = 0; i < from.GetCount(); ++i)
            if (to.Add(from.GetAt(i)) != vectorSuccess)
                throw std::bad_alloc();
    }

    // The map emptied, then every name and status of the other entered in its walk order.
    static void copyDllMap(dllMap& to, const dllMap& from)
    {
        to.RemoveAll();
        HASHMAP_POSITION position = from.GetStartPosition();
        while (position != nullptr) {
            const stubString* dllName = nullptr;
            const unsigned int* status = nullptr;
            from.GetNextAssoc(position, dllName, status);
            if (!to.SetAt(dllName->c_str(), *status))
                throw std::bad_alloc();
        }
    }
};

// Every read of the rows, in order, even after a failure; the AND of their results (the
// settings layers do not use it, the option records do).
template <class Owner, std::size_t N>
bool readFields(Owner& owner, readWriteSettings& reader, const settingField<Owner> (&rows)[N])
{
    bool ok = true;
    for (const auto& row : rows)
        ok = row.read(owner, reader) && ok;
    return ok;
}

// Every write of the rows, in order, even after a failure; the AND of their results.
template <class Owner, std::size_t N>
bool writeFields(const Owner& owner, const wchar_t* log, readWriteSettings& writer,
                 const settingField<Owner> (&rows)[N])
{
    bool ok = true;
    for (const auto& row : rows)
        ok = row.write(owner, log, writer) && ok;
    return ok;
}

template <class Owner, std::size_t N>
void copyFields(Owner& to, const Owner& from, const settingField<Owner> (&rows)[N])
{
    for (const auto& row : rows)
        row.copy(to, from);
}

// One item per row with the row's item type code; the result of the last addition.
template <class Owner, std::size_t N>
bool describeFields(Owner& owner, loadSaveDataTypeSet& set, const settingField<Owner> (&rows)[N])
{
    bool ok = true;
    for (const auto& row : rows)
        ok = addItem(set, row.itemType, row.name, row.address(owner));
    return ok;
}
