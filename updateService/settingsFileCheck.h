#pragma once
// settingsFileCheck: the registry update service's check of a settings file before any of its
// values is written.
//
// The file back-end's reader takes what it can from a damaged file (every record before the
// damage); the service must not write part of a file. A file passes when it is exactly one
// whole settings file: the count, then that many records, then nothing; every name whole
// UTF-16 characters of a registry value name (at most 16383) ending with its only NUL; every
// type one of the format's (1 string, 4 double word); and it stays within the service's
// bounds of size and record count.
#include "platform/serviceHelper/updateServiceProtocol.h"

#include <windows.h>

#include <cstddef>

namespace settingsFileCheck {

const DWORD maxFileBytes = 8 * 1024 * 1024;
const DWORD maxRecords = 65536;
const DWORD maxValueNameChars = 16383;

// updateStatusSuccess, updateStatusFileTooLarge (beyond the bounds above) or
// updateStatusFileDamaged; updateStatusServiceFailure when the service runs out of memory for
// the check (the file may be sound: it is refused all the same, as not checked). On success
// distinctNames is the number of different value names (a later record of a name replaces an
// earlier one when the file is loaded).
updateStatus check(const BYTE* bytes, size_t byteCount, DWORD& distinctNames);

// The same for a registry copy (readWriteSettingsToRegistryCopy::checkFile within the same
// bounds of size and record count); on success records is the number of records.
updateStatus checkCopy(const BYTE* bytes, size_t byteCount, DWORD& records);

} // namespace settingsFileCheck
