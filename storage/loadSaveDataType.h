#pragma once
// Typed item sets: a settings object described as a list of named, typed variables, written
// to and read back from the settings item text, one line per value:
//   name ':' type tag ':' value "\r\n"
// e.g. "b:dw:0x00000005". The first line is "LoadSaveSetItemCount:dw:0x%08x" with the number of
// items; then every item in registration order. Composite items (string list, unsigned list,
// DLL map) write a count line under their own name and then element lines named "%s-%u".
//
// Text values are 8-bit: the writer keeps the low byte of each UTF-16 character, the reader
// converts from the ANSI code page. So characters outside the 8-bit range do not survive.
// A character whose low byte is 0 ends the value (it is the 8-bit text's NUL); one whose low
// byte is LF or CR is written as "?", so that it cannot split its line. Both text forms (the
// memory buffer and the string) hold the same text.
//
// The text may come from a file anyone wrote: the reader never reads past its end, reads no
// more elements than there are lines, and a line without colons or values is just a line
// that sets nothing.
#include "containers/CVector.h"

#include <windows.h>

class memoryBuffer;
class stubString;

// Item type codes (the variable an item's address points at).
enum loadSaveItemType : unsigned int {
    loadSaveBool = 1,         // 1-byte bool              ":b:" true/false
    loadSaveShort = 2,        // 16-bit signed            ":s:" %d
    loadSaveInt = 3,          // 32-bit signed            ":i:" %d
    loadSaveDword = 6,        // DWORD                    ":dw:" 0x%08x
    loadSaveEnum = 8,         // 32-bit enumeration       ":en:" %d
    loadSaveHandle = 9,       // pointer-sized handle     ":handle:" 0x%p
    loadSaveFileTime = 12,    // FILETIME                 ":filetime:" 0x%08x 0x%08x, high first
    loadSaveWCharBuffer = 15, // wchar_t[260]             ":sstring:" text
    loadSaveStubString = 16,  // stubString               ":sstring:" text
    loadSaveStringList = 17,  // CVector<stubString*> owning its strings (CPersistStubStringArray)
    loadSaveUIntList = 18,    // CStubVector<unsigned int>
    loadSaveDllMap = 19,      // hashMap<stubString, const wchar_t*, unsigned int, unsigned int>
};

// One registered variable.
class loadSaveDataType {
public:
    // name is made narrow by taking the low byte of each character; a null name gives "".
    loadSaveDataType(unsigned int typeCode, const wchar_t* name, void* address, unsigned __int64 value1,
                     unsigned __int64 value2);
    ~loadSaveDataType();
    loadSaveDataType(const loadSaveDataType&) = delete;
    loadSaveDataType& operator=(const loadSaveDataType&) = delete;

    bool isValid() const { return name != nullptr; }

    unsigned int typeCode;
    char* name;              // owned, NUL-terminated; null only when it could not be allocated
    void* address;           // the registered variable; not owned, may be null
    unsigned __int64 value1; // further values, 0 for every item the settings layers register
    unsigned __int64 value2;
};

// A typed item set: owns its items (the destructor deletes them, then the array is freed).
class loadSaveDataTypeSet : public CVector<loadSaveDataType*> {
public:
    loadSaveDataTypeSet() = default;
    ~loadSaveDataTypeSet() override;
    loadSaveDataTypeSet(const loadSaveDataTypeSet&) = delete;
    loadSaveDataTypeSet& operator=(const loadSaveDataTypeSet&) = delete;

    // Deletes every item and empties the set.
    void removeAllItems();
};

// Makes an item and appends it; false when no item could be made or appended.
bool addItem(loadSaveDataTypeSet& set, unsigned int typeCode, const wchar_t* name, void* address,
             unsigned __int64 value1 = 0, unsigned __int64 value2 = 0);
// The item at hint when its name equals name (case-sensitive), otherwise the first item with
// that name, otherwise null.
const loadSaveDataType* findItem(const loadSaveDataTypeSet& set, const char* name, unsigned int hint);

// Appends the text of every item to the buffer. True when the whole text was appended; false
// only when memory ran out on the way (the buffer then ends in a text cut short).
bool writeItems(const loadSaveDataTypeSet& set, memoryBuffer& buffer);
// Appends the same text to a string (the 8-bit text converted from the ANSI code page). False,
// with the string as it was, when the text could not be made whole.
bool writeItemsToText(const loadSaveDataTypeSet& set, stubString& text);

// Single lines for the settings layers' own text forms, outside any set: the line(s) one item
// of that type code, name and address writes, appended to the buffer (nothing for a null
// address). False when the item could not be made or its lines not appended whole.
bool writeItemLine(memoryBuffer& buffer, unsigned int typeCode, const wchar_t* name, const void* address);
// The buffer's 8-bit text appended to a string, converted from the ANSI code page.
bool appendItemText(stubString& text, const memoryBuffer& buffer);

// Reads the text into the registered variables. False when a line that was needed could not
// be read at all (the text ended), when the reading stopped early at a line that names no
// item (the items after it keep their values), or when memory ran out (the items read so far
// stay set, an element that could not be kept is missing, the rest keep their values); true
// otherwise.
bool readItems(loadSaveDataTypeSet& set, const memoryBuffer& buffer);
bool readItems(loadSaveDataTypeSet& set, const char* text, size_t bytes);
// The wide form: the text is first converted to the ANSI code page. A null text gives false.
bool readItemsFromText(loadSaveDataTypeSet& set, const wchar_t* text);
