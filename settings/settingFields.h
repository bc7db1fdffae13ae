#pragma once
// settingField: one row of a settings layer's field table: the value name, the member and how
// it is stored. A layer writes each of its fixed orders (load, save, copy, describe) as a short
// array of rows in that order and hands it to readFields / writeFields / copyFields /
// describeFields, so the code reads like the list it implements:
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
//   CPersistStubStringArray     emptied, then readStringArray / writeStringArray
//   CStubVector<unsigned int>   emptied, then readUIntArray / writeUIntArray
// A DWORD that is written with writeInt (its bytes are the same, its log text is not) is marked
// `writtenAsInt`. Describe rows carry the item type code of the typed item set.
#include "containers/CVector.h"
#include "storage/CPersistStubStringArray.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettings.h"

#include <windows.h>

#include <cstddef>

enum settingFieldKind {
    settingFlag,
    settingDword,
    settingDwordWrittenAsInt,
    settingWord,
    settingInt,
    settingUInt64,
    settingString,
    settingStringList,
    settingUIntList,
};

struct writtenAsIntTag {};
constexpr writtenAsIntTag writtenAsInt{};

template <class Owner> struct settingField {
    typedef CStubVector<unsigned int> uintList;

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
        CPersistStubStringArray Owner::*stringList;
        uintList Owner::*uints;

        constexpr member_t(bool Owner::*m) : flag(m) {}
        constexpr member_t(DWORD Owner::*m) : dword(m) {}
        constexpr member_t(WORD Owner::*m) : word(m) {}
        constexpr member_t(int Owner::*m) : integer(m) {}
        constexpr member_t(unsigned __int64 Owner::*m) : uint64(m) {}
        constexpr member_t(stubString Owner::*m) : string(m) {}
        constexpr member_t(CPersistStubStringArray Owner::*m) : stringList(m) {}
        constexpr member_t(uintList Owner::*m) : uints(m) {}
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
    constexpr settingField(const wchar_t* n, unsigned __int64 Owner::*m, unsigned int type = 0)
        : name(n), kind(settingUInt64), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, stubString Owner::*m, unsigned int type = 0)
        : name(n), kind(settingString), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, CPersistStubStringArray Owner::*m, unsigned int type = 0)
        : name(n), kind(settingStringList), itemType(type), member(m) {}
    constexpr settingField(const wchar_t* n, uintList Owner::*m, unsigned int type = 0)
        : name(n), kind(settingUIntList), itemType(type), member(m) {}

    // A missing value keeps the field (a list is emptied first and then read).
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
        case settingUInt64:
            return reader.readUInt64(name, owner.*member.uint64);
        case settingString:
            return reader.readStubString(name, owner.*member.string);
        case settingStringList:
            (owner.*member.stringList).removeAllStrings();
            return reader.readStringArray(owner.*member.stringList, name);
        case settingUIntList:
            (owner.*member.uints).RemoveAll();
            return reader.readUIntArray(owner.*member.uints, name);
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
        case settingUInt64:
            return writer.writeUInt64(log, name, owner.*member.uint64);
        case settingString:
            return writer.writeStubString(log, name, owner.*member.string);
        case settingStringList:
            return writer.writeStringArray(log, owner.*member.stringList, name);
        case settingUIntList:
            return writer.writeUIntArray(log, owner.*member.uints, name);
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
            to.*member.integer = from.*member.integer;
            break;
        case settingUInt64:
            to.*member.uint64 = from.*member.uint64;
            break;
        case settingString:
            to.*member.string = from.*member.string;
            break;
        case settingStringList:
            (to.*member.stringList).copyStrings(from.*member.stringList);
            break;
        case settingUIntList:
            copyUIntList(to.*member.uints, from.*member.uints);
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
            return &(owner.*member.integer);
        case settingUInt64:
            return &(owner.*member.uint64);
        case settingString:
            return &(owner.*member.string);
        case settingStringList:
            return &(owner.*member.stringList);
        case settingUIntList:
            return &(owner.*member.uints);
        }
        return nullptr;
    }

    static void copyUIntList(uintList& to, const uintList& from)
    {
        to.RemoveAll();
        to.Reserve(from.GetCount());
        for (unsigned int i = 0; i < from.GetCount(); ++i)
            to.Add(from.GetAt(i));
    }
};

// Every read of the rows, in order; the results are not collected.
template <class Owner, std::size_t N>
void readFields(Owner& owner, readWriteSettings& reader, const settingField<Owner> (&rows)[N])
{
    for (const auto& row : rows)
        row.read(owner, reader);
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
