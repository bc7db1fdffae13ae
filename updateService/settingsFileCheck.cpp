#include "updateService/settingsFileCheck.h"

#include "storage/readWriteSettingsToRegistryCopy.h"

#include <set>
#include <string>

namespace settingsFileCheck {

namespace {

DWORD getDword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

} // namespace

updateStatus check(const BYTE* bytes, size_t byteCount, DWORD& distinctNames)
{
    if (byteCount > maxFileBytes)
        return updateStatusFileTooLarge;
    if (!bytes || byteCount < 4)
        return updateStatusFileDamaged;
    size_t at = 0;
    auto takeDword = [&](DWORD& value) {
        if (byteCount - at < 4)
            return false;
        value = getDword(bytes + at);
        at += 4;
        return true;
    };
    DWORD count = 0;
    takeDword(count);
    if (count > maxRecords)
        return updateStatusFileTooLarge;
    std::set<std::wstring> names;
    try {
        for (DWORD record = 0; record < count; ++record) {
            DWORD nameBytes = 0, type = 0, dataBytes = 0;
            if (!takeDword(nameBytes) || nameBytes > byteCount - at || nameBytes < 2 || nameBytes % 2 != 0 ||
                nameBytes / 2 > maxValueNameChars + 1)
                return updateStatusFileDamaged;
            const size_t characters = nameBytes / 2 - 1;
            std::wstring name(characters, L'\0');
            for (size_t i = 0; i < characters; ++i) {
                name[i] = static_cast<wchar_t>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
                if (name[i] == L'\0')
                    return updateStatusFileDamaged;
            }
            if (bytes[at + 2 * characters] != 0 || bytes[at + 2 * characters + 1] != 0)
                return updateStatusFileDamaged;
            at += nameBytes;
            if (!takeDword(type) || (type != REG_SZ && type != REG_DWORD) || !takeDword(dataBytes) ||
                dataBytes > byteCount - at)
                return updateStatusFileDamaged;
            at += dataBytes;
            names.insert(name);
        }
    } catch (...) {
        return updateStatusFileTooLarge;
    }
    if (at != byteCount)
        return updateStatusFileDamaged; // bytes after the last record
    distinctNames = static_cast<DWORD>(names.size());
    return updateStatusSuccess;
}

updateStatus checkCopy(const BYTE* bytes, size_t byteCount, DWORD& records)
{
    if (byteCount > maxFileBytes)
        return updateStatusFileTooLarge;
    if (bytes && byteCount >= 4 && getDword(bytes) > maxRecords)
        return updateStatusFileTooLarge;
    return readWriteSettingsToRegistryCopy::checkFile(bytes, byteCount, records) ? updateStatusSuccess
                                                                                 : updateStatusFileDamaged;
}

} // namespace settingsFileCheck
