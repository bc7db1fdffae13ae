#include "platform/framework/CStringArray.h"

#include "platform/framework/CArchive.h"

#include <utility>

namespace {

const wchar_t* orEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

} // namespace

void CStringArray::SetSize(INT_PTR newSize, INT_PTR /*growBy*/)
{
    items_.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0);
}

const CString& CStringArray::GetAt(INT_PTR index) const
{
    static const CString empty;
    return inside(index) ? items_[static_cast<size_t>(index)] : empty;
}

void CStringArray::SetAt(INT_PTR index, const wchar_t* text)
{
    if (inside(index)) {
        items_[static_cast<size_t>(index)] = orEmpty(text);
    }
}

CString& CStringArray::ElementAt(INT_PTR index)
{
    if (inside(index)) {
        return items_[static_cast<size_t>(index)];
    }
    scratch_.Empty();
    return scratch_;
}

void CStringArray::SetAtGrow(INT_PTR index, const wchar_t* text)
{
    if (index < 0) {
        return;
    }
    CString item(orEmpty(text)); // before growing: the text may lie in one of the elements
    if (index >= GetSize()) {
        SetSize(index + 1);
    }
    items_[static_cast<size_t>(index)] = std::move(item);
}

INT_PTR CStringArray::Add(const wchar_t* text)
{
    items_.emplace_back(orEmpty(text));
    return GetUpperBound();
}

INT_PTR CStringArray::Add(const CString& text)
{
    items_.push_back(text);
    return GetUpperBound();
}

INT_PTR CStringArray::Append(const CStringArray& other)
{
    const INT_PTR first = GetSize();
    if (&other == this) {
        const std::vector<CString> copy(items_);
        items_.insert(items_.end(), copy.begin(), copy.end());
    } else {
        items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
    return first;
}

void CStringArray::Copy(const CStringArray& other)
{
    if (&other != this) {
        items_ = other.items_;
    }
}

void CStringArray::InsertAt(INT_PTR index, const wchar_t* text, INT_PTR count)
{
    if (index < 0 || count <= 0) {
        return;
    }
    const CString item(orEmpty(text)); // before growing: the text may lie in one of the elements
    if (index > GetSize()) {
        SetSize(index);
    }
    items_.insert(items_.begin() + index, static_cast<size_t>(count), item);
}

void CStringArray::InsertAt(INT_PTR startIndex, const CStringArray* other)
{
    if (other == nullptr || startIndex < 0 || other->IsEmpty()) {
        return;
    }
    const std::vector<CString> copy(other->items_); // before growing: other may be this array
    if (startIndex > GetSize()) {
        SetSize(startIndex);
    }
    items_.insert(items_.begin() + startIndex, copy.begin(), copy.end());
}

void CStringArray::RemoveAt(INT_PTR index, INT_PTR count)
{
    if (!inside(index) || count <= 0) {
        return;
    }
    const INT_PTR last = count < GetSize() - index ? index + count : GetSize();
    items_.erase(items_.begin() + index, items_.begin() + last);
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(items_.size()));
        for (const CString& item : items_) {
            ar << item;
        }
        return;
    }
    items_.clear();
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString item;
        ar >> item;
        items_.push_back(item);
    }
}
