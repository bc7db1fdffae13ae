#pragma once
// The support library's map from text to pointer. The map does not own the pointers.
#include "containers/hashMap.h"

class stubMapStringToPtr : public CNexorStubObject {
public:
    explicit stubMapStringToPtr(unsigned int blockSize = 10) : map_(blockSize) {}

    // Inserts or replaces.
    void SetAt(const wchar_t* key, void* pointer) { map_.SetAt(key, pointer); }
    // Non-zero when found; `pointer` is set only then.
    BOOL Lookup(const wchar_t* key, void*& pointer) const { return map_.Lookup(key, pointer) ? TRUE : FALSE; }
    BOOL RemoveKey(const wchar_t* key) { return map_.RemoveKey(key) ? TRUE : FALSE; }
    void RemoveAll() { map_.RemoveAll(); }
    int GetCount() const { return static_cast<int>(map_.GetCount()); }

    HASHMAP_POSITION GetStartPosition() const { return map_.GetStartPosition(); }
    void GetNextAssoc(HASHMAP_POSITION& position, stubString& key, void*& pointer) const
    {
        map_.GetNextAssoc(position, key, pointer);
    }

private:
    hashMap<stubString, const wchar_t*, void*, void*> map_;
};
