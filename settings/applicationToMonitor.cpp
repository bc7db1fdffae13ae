#include "settings/applicationToMonitor.h"

#include "storage/archiveField.h"
#include "storage/readWriteSettings.h"
#include "storage/valueName.h"

#include <algorithm>
#include <new>

namespace {

// Neither marker text holds a separator, so a record with one as its EXE counts as a bare name and
// addApplication takes it without looking at the disk.
const wchar_t kNoDefaultApplication[] = L"<<No default application>>";
const wchar_t kAnyApplication[] = L"<<Any application that is launched>>";

// The index of the later of "\" and "/", or -1.
int lastSeparator(const stubString& path)
{
    // ReverseFind gives -1 for a missing character, so the maximum is -1 only when both are
    // missing. For "C:\a/b.exe" the indexes are 2 and 4, and 4 wins.
    return std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
}

} // namespace

stubString fileNamePart(const stubString& path)
{
    const int separator = lastSeparator(path);
    // A path that ends in a separator gives an empty name.
    return separator < 0 ? path : path.Mid(separator + 1);
}

stubString folderPart(const stubString& path)
{
    const int separator = lastSeparator(path);
    // The separator itself is left out: "C:\a.exe" splits at 2 and gives "C:". A text whose only
    // separator is its first character gives the same empty result as one with none.
    return separator < 0 ? stubString() : path.Left(separator);
}

bool hasPathSeparator(const stubString& text)
{
    return lastSeparator(text) >= 0;
}

const wchar_t* getNoDefaultApplicationText()
{
    return kNoDefaultApplication;
}

const wchar_t* getAnyApplicationText()
{
    return kAnyApplication;
}

// ---------------------------------------------------------------------------------------
// applicationToMonitor

applicationToMonitor::applicationToMonitor(DWORD type, const wchar_t* exeText, const wchar_t* dllText)
    : programType(type), exe(exeText), dll(dllText)
{
}

void applicationToMonitor::reset()
{
    programType = programTypeNativeAndDotNet;
    exe.Empty();
    dll.Empty();
}

void applicationToMonitor::setExe(const wchar_t* text)
{
    exe = text; // null gives the empty string
}

void applicationToMonitor::setDll(const wchar_t* text)
{
    dll = text;
}

BOOL applicationToMonitor::exeHasPath() const
{
    return hasPathSeparator(exe) ? TRUE : FALSE;
}

BOOL applicationToMonitor::exeExists() const
{
    // The path test comes first because Windows would look up a bare name in the current
    // directory, which says nothing about where the program really is.
    return exeHasPath() && GetFileAttributesW(exe) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL applicationToMonitor::isNoDefaultApplication() const
{
    return exe == kNoDefaultApplication ? TRUE : FALSE;
}

BOOL applicationToMonitor::isAnyApplication() const
{
    return exe == kAnyApplication ? TRUE : FALSE;
}

stubString applicationToMonitor::getDisplayText() const
{
    stubString text = exe;
    if (!dll.IsEmpty()) {
        text += L" [";
        text += dll;
        text += L"]";
    }
    return text;
}

stubString applicationToMonitor::getShortDisplayText() const
{
    stubString text = exe;
    stubString dllName = fileNamePart(dll);
    // Trimming before the test keeps a DLL name of blanks from leaving trailing spaces after the
    // EXE.
    dllName.Trim();
    if (!dllName.IsEmpty()) {
        text += L" ";
        text += dllName;
    }
    return text;
}

void applicationToMonitor::loadFromSettings(readWriteSettings* reader, const wchar_t* prefix)
{
    // Done before the null test, so loading without a reader leaves the defaults, not the record's
    // earlier values.
    reset();
    if (reader == nullptr) {
        return;
    }
    if (!reader->readStubString(valueName::joined(prefix, L"EXE"), exe)) {
        reader->readStubString(valueName::joined(prefix, nullptr), exe);
    }
    reader->readStubString(valueName::joined(prefix, L"DLL"), dll);
    reader->readDword(valueName::joined(prefix, L"ProgramType"), programType);
}

void applicationToMonitor::saveToSettings(const wchar_t* log, readWriteSettings* writer, const wchar_t* prefix) const
{
    if (writer == nullptr) {
        return;
    }
    writer->writeStubString(log, valueName::joined(prefix, L"EXE"), exe);
    writer->writeStubString(log, valueName::joined(prefix, L"DLL"), dll);
    writer->writeDword(log, valueName::joined(prefix, L"ProgramType"), programType);
}

bool operator==(const applicationToMonitor& a, const applicationToMonitor& b)
{
    // The program type takes no part, so of two records that differ only in type, addApplication
    // keeps the one listed first.
    return a.exe == b.exe && a.dll == b.dll;
}

bool operator<(const applicationToMonitor& a, const applicationToMonitor& b)
{
    const int byExe = a.exe.Compare(b.exe);
    return byExe != 0 ? byExe < 0 : a.dll.Compare(b.dll) < 0;
}

// ---------------------------------------------------------------------------------------
// applicationToMonitorList

applicationToMonitorList::~applicationToMonitorList()
{
    removeAllApplications();
}

BOOL applicationToMonitorList::addApplication(const applicationToMonitor& record)
{
    // This runs before the duplicate test, so even a listed record gives FALSE once its file is
    // gone. resolveApplications relies on the result to learn whether a candidate file exists
    // beside the launched program.
    if (record.exeHasPath() && !record.exeExists()) {
        return FALSE;
    }
    for (unsigned int i = 0; i < GetCount(); ++i) {
        const applicationToMonitor* listed = GetAt(i);
        if (listed != nullptr && *listed == record) {
            return TRUE;
        }
    }
    applicationToMonitor* copy = new (std::nothrow) applicationToMonitor(record);
    if (copy == nullptr) {
        return FALSE;
    }
    // The list owns the copy only once Add succeeds; until then it must be deleted here.
    if (Add(copy) != vectorSuccess) {
        delete copy;
        return FALSE;
    }
    return TRUE;
}

applicationToMonitor applicationToMonitorList::getApplication(unsigned int index) const
{
    const applicationToMonitor* record = GetAt(index);
    return record != nullptr ? *record : applicationToMonitor();
}

void applicationToMonitorList::removeAllApplications()
{
    // The elements are plain pointers, so the records must be deleted before RemoveAll drops the
    // last references to them. Deleting a null element does nothing.
    for (unsigned int i = 0; i < GetCount(); ++i) {
        delete GetAt(i);
    }
    RemoveAll();
}

void applicationToMonitorList::copyApplications(const CVector<applicationToMonitor*>& other)
{
    if (&other == this) {
        return;
    }
    removeAllApplications();
    Reserve(other.GetCount());
    for (unsigned int i = 0; i < other.GetCount(); ++i) {
        const applicationToMonitor* record = other.GetAt(i);
        if (record == nullptr) {
            continue;
        }
        // As in the copy of the applications to monitor: whole, or std::bad_alloc.
        applicationToMonitor* copy = new (std::nothrow) applicationToMonitor(*record);
        if (copy == nullptr)
            throw std::bad_alloc();
        if (Add(copy) != vectorSuccess) {
            delete copy;
            throw std::bad_alloc();
        }
    }
}

void applicationToMonitorList::loadFromSettings(readWriteSettings* reader, const wchar_t* prefix)
{
    removeAllApplications();
    if (reader == nullptr) {
        return;
    }
    DWORD count = 0;
    reader->readDword(valueName::joined(prefix, L"NumApplications"), count);
    count = std::min<DWORD>(count, readWriteSettings::getMaxArrayItems());
    const valueName stem = valueName::joined(prefix, L"Applications");
    for (DWORD k = 0; k < count; ++k) {
        const valueName entryPrefix = valueName::indexed(stem, k);
        applicationToMonitor* record = new (std::nothrow) applicationToMonitor;
        if (record == nullptr) {
            break;
        }
        record->loadFromSettings(reader, entryPrefix);
        // An entry's index need not be its position: if entry 1 of three has an empty EXE, entry 2
        // lands at position 1. A record that is not added still belongs to this loop.
        if (record->isExeEmpty() || Add(record) != vectorSuccess) {
            delete record;
        }
    }
}

void applicationToMonitorList::saveToSettings(const wchar_t* log, readWriteSettings* writer, const wchar_t* prefix) const
{
    if (writer == nullptr) {
        return;
    }
    // Null elements are counted here, so that each record's index stays below the stored count.
    // With a null at 1 of three, the count is 3 and only entries 0 and 2 are written.
    const DWORD count = GetCount();
    writer->writeDword(log, valueName::joined(prefix, L"NumApplications"), count);
    const valueName stem = valueName::joined(prefix, L"Applications");
    for (DWORD k = 0; k < count; ++k) {
        const applicationToMonitor* record = GetAt(k);
        if (record != nullptr) {
            record->saveToSettings(log, writer, valueName::indexed(stem, k));
        }
    }
}

void applicationToMonitorList::dumpToDebugger() const
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        const applicationToMonitor* record = GetAt(i);
        if (record == nullptr) {
            continue;
        }
        OutputDebugStringW(record->getExe());
        if (!record->getDll().IsEmpty()) {
            OutputDebugStringW(record->getDll());
        }
        OutputDebugStringW(L"\r\n");
    }
}

// ---- archive forms ---------------------------------------------------------------------

void applicationToMonitor::storeToArchive(CArchive& ar) const
{
    // The order of the fields must match loadFromArchive, since the archive is read back in
    // sequence.
    ar << static_cast<DWORD>(2);
    storeArchiveString(ar, exe);
    storeArchiveString(ar, dll);
    ar << programType;
}

void applicationToMonitor::loadFromArchive(CArchive& ar)
{
    const DWORD version = loadArchiveVersion(ar, 0, 2);
    exe = loadArchiveString(ar);
    dll = loadArchiveString(ar);
    // Set before the version test so that a reused record does not keep its old type when an older
    // form is loaded.
    programType = programTypeNativeAndDotNet;
    if (version >= 2) {
        ar >> programType;
    }
}

void applicationToMonitorList::storeToArchive(CArchive& ar) const
{
    // The count stands before the records, so the non-null ones are counted in a pass of their
    // own; a null among three elements gives 2.
    DWORD written = 0;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        written += GetAt(i) != nullptr ? 1 : 0;
    }
    ar << static_cast<DWORD>(1);
    ar << written;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        if (const applicationToMonitor* record = GetAt(i)) {
            record->storeToArchive(ar);
        }
    }
}

void applicationToMonitorList::loadFromArchive(CArchive& ar)
{
    // The version must be consumed to reach the count behind it; its value is not needed, as both
    // accepted versions are read alike.
    loadArchiveVersion(ar, 0, 1);
    removeAllApplications();
    loadArchiveRecords<applicationToMonitor>(ar, *this);
}
