#include "updateService/settingsFileCheck.h"

#include "platform/support/byteCursor.h"
#include "platform/support/outOfMemoryFails.h"
#include "storage/readWriteSettingsToRegistryCopy.h"
#include "storage/settingsFileRecords.h"

#include <set>
#include <string>

namespace settingsFileCheck {

namespace {

// The count at the start of a file; 0 when there is none.
DWORD recordCount(const BYTE* bytes, size_t byteCount)
{
    return byteCursor(bytes, byteCount).readDword();
}

} // namespace

updateStatus check(const BYTE* bytes, size_t byteCount, DWORD& distinctNames)
{
    if (byteCount > maxFileBytes)
        return updateStatusFileTooLarge;
    settingsFileRules rules;
    rules.types = settingsFileTypes;
    rules.typeCount = sizeof settingsFileTypes / sizeof settingsFileTypes[0];
    rules.maxRecords = maxRecords;
    rules.maxNameChars = maxValueNameChars;
    rules.nulInName = false;
    std::set<std::wstring> names;
    settingsFileWalk walked;
    const bool walkedWhole = outOfMemoryFails(false, [&] {
        std::wstring name;
        walked = settingsFileRecords::walk(bytes, byteCount, rules, [&](const settingsFileRecord& record) {
            record.copyName(name);
            names.insert(name);
            return true;
        });
        return true;
    });
    if (!walkedWhole)
        return updateStatusServiceFailure; // no memory for the names: nothing is known of the file
    if (walked.end == settingsFileEnd::tooManyRecords)
        return updateStatusFileTooLarge;
    if (walked.end != settingsFileEnd::whole)
        return updateStatusFileDamaged; // cut short, a bad name or type, or bytes after the last record
    distinctNames = static_cast<DWORD>(names.size());
    return updateStatusSuccess;
}

updateStatus checkCopy(const BYTE* bytes, size_t byteCount, DWORD& records)
{
    if (byteCount > maxFileBytes || recordCount(bytes, byteCount) > maxRecords)
        return updateStatusFileTooLarge;
    return readWriteSettingsToRegistryCopy::checkFile(bytes, byteCount, records) ? updateStatusSuccess
                                                                                 : updateStatusFileDamaged;
}

} // namespace settingsFileCheck
