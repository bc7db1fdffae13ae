// MemoryData: the values from which the profiler's tools decide whether functions must be
// instrumented again: the hook option flags word, the change test and the checksum.
#include "settings/MemoryData.h"

namespace {

typedef MemoryData M;

// The hook option flags: the bit that each option sets when it is on, in bit order.
// pessimisticEndAddress sets two bits.
struct optionBit {
    DWORD bit;
    bool M::*flag;
};
const optionBit kOptionBits[] = {
    {0x4, &M::dontHookIfCantDisassemble},
    {0x8, &M::pessimisticEndAddress},
    {0x10, &M::aggressiveHookingOfReturnInstructions},
    {0x20, &M::aggressiveHookingOfJMPInstructions},
    {0x40, &M::aggressiveHookingOfShortBranchInstructions},
    {0x80, &M::aggressiveHookingOfLongBranchInstructions},
    {0x100, &M::aggressiveHookingOf234ByteInstructions},
    {0x200, &M::pessimisticEndAddress},
    {0x400, &M::dontInstrumentx64ExceptionHandler},
    {0x800, &M::dontInstrumentx64ExceptionThrower},
    {0x1000, &M::UMRdisallowOutOfFunctionJMP},
    {0x2000, &M::UMRdisallowUnCondJMPBeforeBranch},
};
constexpr DWORD kIgnoreAsmWhenMultipleReturnsBit = 0x4000; // a DWORD option: any non-zero value

// The options whose difference alone means a change, in the order they are compared.
const bool M::*const kChangedFlags[] = {
    &M::track3rdPartySource,
    &M::trackSource,
    &M::trackOtherSource,
};
const DWORD M::*const kChangedMethods[] = {
    &M::hookInsertionMethod,
    &M::hookMethod,
};
const bool M::*const kChangedCodePatching[] = {
    &M::pessimisticEndAddress,
    &M::pauseOtherThreads,
    &M::aggressiveHookingOfReturnInstructions,
    &M::aggressiveHookingOfJMPInstructions,
    &M::aggressiveHookingOfShortBranchInstructions,
    &M::aggressiveHookingOfLongBranchInstructions,
    &M::aggressiveHookingOf234ByteInstructions,
    &M::dontHookIfCantDisassemble,
};

// The checksum's lists and then its numbers, in their order.
const CPersistStubStringArray M::*const kChecksumLists[] = {
    &M::hookClassTypes,
    &M::hookLineTypes,
    &M::hookFileExts,
    &M::dontHookFiles,
};
const DWORD M::*const kChecksumModes[] = {
    &M::hookClassType,
    &M::hookLineType,
    &M::hookControl,
    &M::hookControlExts,
};
const bool M::*const kChecksumFlags[] = {
    &M::aggressiveHookingOfReturnInstructions,
    &M::aggressiveHookingOfJMPInstructions,
    &M::aggressiveHookingOfShortBranchInstructions,
    &M::aggressiveHookingOfLongBranchInstructions,
    &M::aggressiveHookingOf234ByteInstructions,
};

// A null entry reads as the empty text.
const wchar_t* textOf(const stubString* entry)
{
    return entry != nullptr ? entry->c_str() : L"";
}

// The stubString comparison (case-sensitive), with null entries as empty texts.
bool sameText(const stubString* a, const stubString* b)
{
    static const stubString empty;
    return (a != nullptr ? *a : empty).Compare(textOf(b)) == 0;
}

// One step of the checksum (unsigned 32-bit arithmetic, wrapping).
DWORD mix(DWORD h, DWORD x)
{
    return (h << 1) ^ x;
}

// The sum of the text's UTF-16 code units.
DWORD unitSum(const wchar_t* text)
{
    DWORD sum = 0;
    for (; *text != L'\0'; ++text)
        sum += static_cast<DWORD>(*text);
    return sum;
}

} // namespace

DWORD MemoryData::getHookOptionFlags() const
{
    DWORD flags = languageReturnBehaviour;
    for (const optionBit& option : kOptionBits) {
        if (this->*option.flag)
            flags |= option.bit;
    }
    if (ignoreASMWhenMultipleReturns != 0)
        flags |= kIgnoreAsmWhenMultipleReturnsBit;
    return flags;
}

BOOL MemoryData::sameStringSet(const CPersistStubStringArray& a, const CPersistStubStringArray& b)
{
    if (a.GetCount() != b.GetCount())
        return FALSE;
    for (unsigned int i = 0; i < a.GetCount(); ++i) {
        bool found = false;
        for (unsigned int j = 0; j < b.GetCount() && !found; ++j)
            found = sameText(a.GetAt(i), b.GetAt(j));
        if (!found)
            return FALSE;
    }
    return TRUE;
}

BOOL MemoryData::hasInstrumentationChanged(const MemoryData& other, BOOL checkFunctionsCache,
                                           BOOL checkLinesCache) const
{
    // Where this object tracks no source paths, their lists do not matter.
    if (trackSource && !sameStringSet(sourceCodePaths, other.sourceCodePaths))
        return TRUE;
    if (track3rdPartySource && !sameStringSet(sourceCode3rdPartyPaths, other.sourceCode3rdPartyPaths))
        return TRUE;
    if (!sameStringSet(dontHookFiles, other.dontHookFiles) || !sameStringSet(hookFileExts, other.hookFileExts))
        return TRUE;
    for (const auto flag : kChangedFlags) {
        if (this->*flag != other.*flag)
            return TRUE;
    }
    for (const auto method : kChangedMethods) {
        if (this->*method != other.*method)
            return TRUE;
    }
    for (const auto flag : kChangedCodePatching) {
        if (this->*flag != other.*flag)
            return TRUE;
    }
    if (checkLinesCache && useCachedInstrumentationDataLines != other.useCachedInstrumentationDataLines)
        return TRUE;
    if (checkFunctionsCache && useCachedInstrumentationDataFunctions != other.useCachedInstrumentationDataFunctions)
        return TRUE;
    if (hookControl != other.hookControl || hookControlExts != other.hookControlExts ||
        dontRecurseDirectories != other.dontRecurseDirectories)
        return TRUE;
    return FALSE;
}

DWORD MemoryData::getInstrumentationChecksum() const
{
    DWORD h = 0;
    for (const auto list : kChecksumLists) {
        const CPersistStubStringArray& entries = this->*list;
        h = mix(h, entries.GetCount());
        for (unsigned int i = 0; i < entries.GetCount(); ++i)
            h = mix(h, unitSum(textOf(entries.GetAt(i))));
    }
    for (const auto mode : kChecksumModes)
        h = mix(h, this->*mode);
    for (const auto flag : kChecksumFlags)
        h = mix(h, this->*flag ? 1 : 0);
    return h;
}
