#pragma once
// CPersistStubStringArray: the owning list of stubString that the settings objects hold (hook
// class types, file rules, source paths, global hook DLL lists, collector names ...).
//
// - Owns the strings its elements point to: removeAllStrings and the destructor delete them.
//   Elements added by its own operations are never null.
// - A new list has no storage, count 0, initial size 1 and grow step 1: every append past the
//   capacity grows the storage by one element. When the storage cannot grow nothing is added.
// - Stored through a reader/writer with readStringArray / writeStringArray (readWriteSettings.h):
//   before writing, callers delete the old entries (deleteStringArrayValues with
//   getMaxArrayItems()); before reading, callers empty the list where its old content must not
//   stay, since readStringArray appends.
// - Archive form (storeToArchive / loadFromArchive): a DWORD count, then that many strings in
//   the CString archive form (CArchive.h). Loading appends; a count below 1 (taken as a signed
//   number) reads nothing. A null element is stored as the empty string. A string that was
//   read but cannot be kept (no memory) raises std::bad_alloc once the others are appended.
// - Not copyable; copyStrings makes an independent copy.
#include <windows.h>

#include "containers/CVector.h"
#include "platform/support/stubString.h"

class CArchive;

class CPersistStubStringArray : public CVector<stubString*> {
public:
    CPersistStubStringArray() = default;
    CPersistStubStringArray(const CPersistStubStringArray&) = delete;
    CPersistStubStringArray& operator=(const CPersistStubStringArray&) = delete;
    ~CPersistStubStringArray() override;

    // Appends a new string holding the text (the empty text for null). TRUE when it was added.
    BOOL addString(const wchar_t* text);
    // The same from narrow (ANSI) text.
    BOOL addStringA(const char* text);

    // Deletes every element's string; count and capacity become 0 and the storage is freed.
    void removeAllStrings();
    // removeAllStrings, then appends a copy of every string of the other list in order (null
    // elements of the other list are copied as empty strings). FALSE when a string could not be
    // kept for lack of memory: the list is then short.
    BOOL copyStrings(const CVector<stubString*>& other);

    // The index of the first element equal to the text ignoring case, or 0xFFFFFFFF.
    unsigned int indexOfNoCase(const wchar_t* text) const;
    BOOL containsNoCase(const wchar_t* text) const { return indexOfNoCase(text) != 0xFFFFFFFF; }

    // Raise CArchiveException as the archive does (end of file, wrong archive mode); loading
    // also raises std::bad_alloc, see above.
    void storeToArchive(CArchive& ar) const;
    void loadFromArchive(CArchive& ar);

private:
    BOOL adopt(stubString* text);
};
