#pragma once
// CMap: the framework's chained hash map from KEY to VALUE.
//
// - KEY and VALUE are stored by value; ARG_KEY and ARG_VALUE are the types the operations take
//   (for text keys: `CMap<CString, LPCWSTR, ...>`, looked up by wide text).
// - Keys are compared case-sensitively. A null wide-text key counts as the empty text.
// - The table has 17 buckets unless InitHashTable chose another size before the first entry. The
//   bucket of a text key is its hash modulo the table size; the hash starts at 0 and takes
//   h = h * 33 + unit for each UTF-16 unit (unsigned 32-bit arithmetic). Integral keys hash to
//   their own value.
// - Walk order (GetStartPosition / GetNextAssoc): bucket 0, 1, ... in turn; within a bucket the most
//   recently added entry first. Setting an existing key keeps its place.
// - The table is allocated at the first insertion and freed when the last entry goes.
// - The block size of the constructor is accepted for the interface; nodes are allocated one by
//   one.
// - Serialize (storing): the entry count in the archive's count form (CArchive::WriteCount), then
//   key and value of each entry in walk order. Loading reads the same form and sets each entry
//   (entries already present stay). Plain values travel as their bytes, CString in its archive
//   form.
// - The map owns its nodes; it cannot be copied.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/framework/CArchive.h"
#include "platform/framework/CString.h"
#include "platform/framework/position.h"

// Hashing and key comparison; add overloads for further key types.
inline UINT vxHashKey(const wchar_t* key)
{
    UINT hash = 0;
    if (key != nullptr) {
        for (; *key != L'\0'; ++key) {
            hash = hash * 33u + static_cast<UINT>(*key);
        }
    }
    return hash;
}
inline UINT vxHashKey(const CString& key)
{
    return vxHashKey(static_cast<const wchar_t*>(key));
}
template <class ARG_KEY> UINT vxHashKey(const ARG_KEY& key)
{
    static_assert(std::is_integral<ARG_KEY>::value || std::is_enum<ARG_KEY>::value,
                  "vxHashKey needs an overload for this key type");
    return static_cast<UINT>(key);
}

inline bool vxKeysEqual(const CString& stored, const wchar_t* key)
{
    return std::wcscmp(static_cast<const wchar_t*>(stored), key != nullptr ? key : L"") == 0;
}
inline bool vxKeysEqual(const CString& stored, const CString& key)
{
    return vxKeysEqual(stored, static_cast<const wchar_t*>(key));
}
template <class KEY, class ARG_KEY> bool vxKeysEqual(const KEY& stored, const ARG_KEY& key)
{
    return stored == key;
}

// A key as it is stored: a null wide text becomes the empty text.
inline const wchar_t* vxStoredKey(const wchar_t* key)
{
    return key != nullptr ? key : L"";
}
template <class ARG_KEY> const ARG_KEY& vxStoredKey(const ARG_KEY& key)
{
    return key;
}

// One element of a map (or array) through an archive: plain values as their bytes, everything
// else through the archive's operators.
template <class T> void vxSerializeElement(CArchive& ar, T& element)
{
    if constexpr (std::is_trivially_copyable<T>::value) {
        if (ar.IsStoring()) {
            ar.Write(&element, sizeof(T));
        } else {
            ar.ReadExact(&element, sizeof(T));
        }
    } else {
        if (ar.IsStoring()) {
            ar << element;
        } else {
            ar >> element;
        }
    }
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap {
public:
    explicit CMap(INT_PTR blockSize = 10) : blockSize_(blockSize > 0 ? blockSize : 10) {}
    virtual ~CMap() { RemoveAll(); }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    // TRUE and the value copied when the key is present; rValue is untouched otherwise.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const Node* node = find(key);
        if (node == nullptr) {
            return FALSE;
        }
        rValue = node->value;
        return TRUE;
    }

    // The value of the key, added with a value-initialised VALUE when absent.
    VALUE& operator[](ARG_KEY key)
    {
        Node* node = find(key);
        if (node == nullptr) {
            node = insert(key);
        }
        return node->value;
    }

    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    // TRUE when an entry was removed.
    BOOL RemoveKey(ARG_KEY key)
    {
        if (table_ == nullptr) {
            return FALSE;
        }
        Node** link = &table_[vxHashKey(key) % tableSize_];
        for (; *link != nullptr; link = &(*link)->next) {
            if (vxKeysEqual((*link)->key, key)) {
                Node* gone = *link;
                *link = gone->next;
                delete gone;
                if (--count_ == 0) {
                    RemoveAll();
                }
                return TRUE;
            }
        }
        return FALSE;
    }

    void RemoveAll()
    {
        if (table_ != nullptr) {
            for (UINT bucket = 0; bucket < tableSize_; ++bucket) {
                Node* node = table_[bucket];
                while (node != nullptr) {
                    Node* next = node->next;
                    delete node;
                    node = next;
                }
            }
            delete[] table_;
            table_ = nullptr;
        }
        count_ = 0;
    }

    // Null when the map is empty.
    POSITION GetStartPosition() const { return toPosition(firstFrom(0)); }

    // Gives the entry at the position and moves the position on (null after the last entry).
    // A null position changes nothing.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const Node* node = reinterpret_cast<const Node*>(rNextPosition);
        if (node == nullptr) {
            return;
        }
        rKey = node->key;
        rValue = node->value;
        const Node* next = node->next != nullptr ? node->next : firstFrom(node->bucket + 1);
        rNextPosition = toPosition(next);
    }

    UINT GetHashTableSize() const { return tableSize_; }

    // Chooses the bucket count; takes effect only while the map is empty (a size of 0 is ignored).
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE)
    {
        if (count_ != 0 || hashSize == 0) {
            return;
        }
        RemoveAll();
        tableSize_ = hashSize;
        if (allocNow) {
            allocateTable();
        }
    }

    virtual void Serialize(CArchive& ar)
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(count_));
            for (POSITION pos = GetStartPosition(); pos != nullptr;) {
                KEY key{};
                VALUE value{};
                GetNextAssoc(pos, key, value);
                vxSerializeElement(ar, key);
                vxSerializeElement(ar, value);
            }
        } else {
            DWORD_PTR count = ar.ReadCount();
            for (DWORD_PTR i = 0; i < count; ++i) {
                KEY key{};
                VALUE value{};
                vxSerializeElement(ar, key);
                vxSerializeElement(ar, value);
                (*this)[key] = value;
            }
        }
    }

protected:
    struct Node {
        Node* next;
        UINT bucket;
        KEY key;
        VALUE value;
    };

    Node* find(ARG_KEY key) const
    {
        if (table_ == nullptr) {
            return nullptr;
        }
        for (Node* node = table_[vxHashKey(key) % tableSize_]; node != nullptr; node = node->next) {
            if (vxKeysEqual(node->key, key)) {
                return node;
            }
        }
        return nullptr;
    }

private:
    void allocateTable()
    {
        table_ = new Node*[tableSize_];
        for (UINT bucket = 0; bucket < tableSize_; ++bucket) {
            table_[bucket] = nullptr;
        }
    }

    Node* insert(ARG_KEY key)
    {
        if (table_ == nullptr) {
            allocateTable();
        }
        UINT bucket = vxHashKey(key) % tableSize_;
        Node* node = new Node{table_[bucket], bucket, KEY(vxStoredKey(key)), VALUE()};
        table_[bucket] = node;
        ++count_;
        return node;
    }

    const Node* firstFrom(UINT bucket) const
    {
        if (table_ == nullptr) {
            return nullptr;
        }
        for (; bucket < tableSize_; ++bucket) {
            if (table_[bucket] != nullptr) {
                return table_[bucket];
            }
        }
        return nullptr;
    }

    static POSITION toPosition(const Node* node) { return reinterpret_cast<POSITION>(const_cast<Node*>(node)); }

    Node** table_ = nullptr;
    UINT tableSize_ = 17;
    INT_PTR count_ = 0;
    INT_PTR blockSize_;
};
