#pragma once
// CStringArray: the framework's growable array of CString, indexed from 0.
//
// - GetAt (and the const index operator) of an index outside the array gives an empty string;
//   the writable ElementAt / operator[] outside the array give a scratch string whose changes
//   are lost. SetAt outside the array is ignored; RemoveAt removes only what lies inside.
//   SetAtGrow and InsertAt past the end first grow the array with empty strings.
// - Null texts count as the empty text.
// - Serialize: the count in the archive's count form (CArchive::WriteCount), then each string in
//   its archive form; loading empties the array first and appends each string read.
#include <windows.h>

#include <vector>

#include "platform/framework/CString.h"

class CArchive;

class CStringArray {
public:
    CStringArray() = default;
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
    virtual ~CStringArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return items_.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Grows with empty strings or cuts; a negative size counts as 0. growBy is accepted for the
    // interface.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1);
    void FreeExtra() { items_.shrink_to_fit(); }
    void RemoveAll() { items_.clear(); }

    const CString& GetAt(INT_PTR index) const;
    void SetAt(INT_PTR index, const wchar_t* text);
    CString& ElementAt(INT_PTR index);
    const CString* GetData() const { return items_.empty() ? nullptr : items_.data(); }
    CString* GetData() { return items_.empty() ? nullptr : items_.data(); }
    void SetAtGrow(INT_PTR index, const wchar_t* text);

    // The new element's index.
    INT_PTR Add(const wchar_t* text);
    INT_PTR Add(const CString& text);
    // The index of the first appended element.
    INT_PTR Append(const CStringArray& other);
    void Copy(const CStringArray& other);

    void InsertAt(INT_PTR index, const wchar_t* text, INT_PTR count = 1);
    void InsertAt(INT_PTR startIndex, const CStringArray* other);
    void RemoveAt(INT_PTR index, INT_PTR count = 1);

    const CString& operator[](INT_PTR index) const { return GetAt(index); }
    CString& operator[](INT_PTR index) { return ElementAt(index); }

    virtual void Serialize(CArchive& ar);

private:
    bool inside(INT_PTR index) const { return index >= 0 && index < GetSize(); }

    std::vector<CString> items_;
    CString scratch_;
};
