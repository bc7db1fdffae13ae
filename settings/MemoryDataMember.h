#pragma once
// memoryDataMember: one field of MemoryData as the tables of its operations name it (load,
// save, describe, copy, reset), so that each operation reads as the list of fields it handles,
// one row per field, in its own order.
#include "settings/MemoryData.h"

class memoryDataMember {
public:
    enum memberType { flagMember, dwordMember, intMember, textMember, listMember, dllMapMember, fileTimeMember,
                      tracingRecordMember };

    constexpr memoryDataMember(bool MemoryData::*member) : type(flagMember), flag(member) {}
    constexpr memoryDataMember(DWORD MemoryData::*member) : type(dwordMember), dword(member) {}
    constexpr memoryDataMember(int MemoryData::*member) : type(intMember), integer(member) {}
    constexpr memoryDataMember(stubString MemoryData::*member) : type(textMember), text(member) {}
    constexpr memoryDataMember(CPersistStubStringArray MemoryData::*member) : type(listMember), list(member) {}
    constexpr memoryDataMember(MemoryData::dllStatusMap MemoryData::*member) : type(dllMapMember), dllMap(member) {}
    constexpr memoryDataMember(FILETIME MemoryData::*member) : type(fileTimeMember), fileTime(member) {}
    constexpr memoryDataMember(_profilerHookDebugData MemoryData::*member)
        : type(tracingRecordMember), tracingRecord(member)
    {
    }

    // The field's address in an object.
    void* in(MemoryData& settings) const;
    const void* in(const MemoryData& settings) const { return in(const_cast<MemoryData&>(settings)); }

    memberType type;
    union {
        bool MemoryData::*flag;
        DWORD MemoryData::*dword;
        int MemoryData::*integer;
        stubString MemoryData::*text;
        CPersistStubStringArray MemoryData::*list;
        MemoryData::dllStatusMap MemoryData::*dllMap;
        FILETIME MemoryData::*fileTime;
        _profilerHookDebugData MemoryData::*tracingRecord;
    };
};

inline void* memoryDataMember::in(MemoryData& settings) const
{
    switch (type) {
    case flagMember:
        return &(settings.*flag);
    case dwordMember:
        return &(settings.*dword);
    case intMember:
        return &(settings.*integer);
    case textMember:
        return &(settings.*text);
    case listMember:
        return &(settings.*list);
    case dllMapMember:
        return &(settings.*dllMap);
    case fileTimeMember:
        return &(settings.*fileTime);
    case tracingRecordMember:
        return &(settings.*tracingRecord);
    }
    return nullptr;
}
