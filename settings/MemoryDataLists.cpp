// MemoryData: the list writers, the typed item files and buffers, and the list editing
// operations.
#include "settings/MemoryData.h"

#include "storage/loadSaveDataType.h"
#include "storage/memoryBuffer.h"
#include "storage/settingFields.h"

#include <cstring>

namespace {

typedef settingField<MemoryData> field;
#define FIELD(name) SETTING_FIELD(MemoryData, name)

// The list writers, each in its order: every list after deleting its old entries.
const field kHookClassTypes[] = {
    {FIELD(hookClassTypes), rewritten},
};
const field kHookLineTypes[] = {
    {FIELD(hookLineTypes), rewritten},
};
const field kHookFileRules[] = {
    {FIELD(hookFileExts), rewritten},
    {FIELD(hookControlExts)},
    {FIELD(dontHookFiles), rewritten},
    {FIELD(hookControl)},
};
const field kSourceAndSymbolPaths[] = {
    {FIELD(sourceCodePaths), rewritten},
    {FIELD(sourceCode3rdPartyPaths), rewritten},
    {FIELD(useMapFilesPolicy)},
    {FIELD(mapPaths), rewritten},
    {FIELD(pdbPaths), rewritten},
};

#undef FIELD

constexpr char kItemCountLine[] = "LoadSaveSetItemCount:";

// A list may not grow past the number of entries that a rewrite deletes first.
bool hasRoom(const CPersistStubStringArray& list)
{
    return list.GetCount() < readWriteSettings::getMaxArrayItems();
}

// Whether the text is a whole item text: its first line is the item count, and its last line
// is ended (an item text ends with a line end).
bool isWholeItemText(const memoryBuffer& buffer)
{
    const size_t length = sizeof kItemCountLine - 1;
    return buffer.getLength() > length && std::memcmp(buffer.getData(), kItemCountLine, length) == 0 &&
           buffer.getData()[buffer.getLength() - 1] == '\n';
}

} // namespace

// The list writers' results are not combined: each reports TRUE.
BOOL MemoryData::saveHookClassTypes(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kHookClassTypes);
    return TRUE;
}

BOOL MemoryData::saveHookLineTypes(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kHookLineTypes);
    return TRUE;
}

BOOL MemoryData::saveHookFileRules(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kHookFileRules);
    return TRUE;
}

BOOL MemoryData::saveSourceAndSymbolPaths(const wchar_t* log, readWriteSettings& writer)
{
    writeFields(*this, log, writer, kSourceAndSymbolPaths);
    return TRUE;
}

BOOL MemoryData::saveToItemFile(const wchar_t* path)
{
    memoryBuffer buffer;
    saveToItemBuffer(buffer);
    return buffer.saveToFile(path) ? TRUE : FALSE;
}

BOOL MemoryData::loadFromItemFile(const wchar_t* path)
{
    memoryBuffer buffer;
    if (!buffer.loadFromFile(path))
        return FALSE;
    if (!isWholeItemText(buffer))
        return FALSE; // empty, not an item text, or cut inside a line
    // A text that ends before its last item would leave the items after the cut at 0: it is
    // read into a scratch object first, and into this one only when it reads whole.
    {
        MemoryData scratch(FALSE);
        loadSaveDataTypeSet set;
        scratch.describeSettings(set);
        if (!readItems(set, buffer))
            return FALSE;
    }
    return loadFromItemBuffer(buffer);
}

BOOL MemoryData::saveToItemBuffer(memoryBuffer& buffer)
{
    loadSaveDataTypeSet set;
    describeSettings(set);
    writeItems(set, buffer);
    return TRUE;
}

BOOL MemoryData::loadFromItemBuffer(const memoryBuffer& buffer)
{
    loadSaveDataTypeSet set;
    describeSettings(set);
    readItems(set, buffer);
    return TRUE;
}

BOOL MemoryData::saveToItemText(stubString& text)
{
    loadSaveDataTypeSet set;
    describeSettings(set);
    writeItemsToText(set, text);
    return TRUE;
}

BOOL MemoryData::loadFromItemText(const wchar_t* text)
{
    loadSaveDataTypeSet set;
    describeSettings(set);
    readItemsFromText(set, text);
    return TRUE;
}

void MemoryData::addDontHookFile(const wchar_t* name)
{
    if (name == nullptr || dontHookFiles.containsNoCase(name) || !hasRoom(dontHookFiles))
        return;
    if (!dontHookFiles.addString(name))
        return;
    if (hookControl != listModeOne && hookControl != listModeTwo)
        hookControl = listModeOne;
}

namespace {

void addExactlyOnce(CPersistStubStringArray& list, const wchar_t* name)
{
    if (name == nullptr || !hasRoom(list))
        return;
    for (unsigned int i = 0; i < list.GetCount(); ++i) {
        const stubString* entry = list.GetAt(i);
        if (entry != nullptr && entry->Compare(name) == 0)
            return;
    }
    list.addString(name);
}

} // namespace

void MemoryData::addHookClassType(const wchar_t* name)
{
    addExactlyOnce(hookClassTypes, name);
}

void MemoryData::addHookLineType(const wchar_t* name)
{
    addExactlyOnce(hookLineTypes, name);
}

void MemoryData::removeDontHookFilesTrailingBackslash()
{
    for (unsigned int i = 0; i < dontHookFiles.GetCount(); ++i) {
        stubString* entry = dontHookFiles.GetAt(i);
        if (entry != nullptr && !entry->IsEmpty() && entry->GetAt(entry->GetLength() - 1) == L'\\')
            entry->Delete(entry->GetLength() - 1);
    }
}

int MemoryData::getStartupWizardHasRun() const
{
    return startupWizardHasRun;
}

void MemoryData::setStartupWizardHasRun(int value)
{
    startupWizardHasRun = value;
}
