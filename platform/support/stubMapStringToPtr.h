#pragma once
// The support library's map from text to pointer. The map does not own the pointers. Keys
// compare case-sensitively; a null key is the empty text. Lookups by wide text make no string
// of their own. The support library is the lowest layer, so the map is built on the standard
// library, not on the settings model's hashMap (containers/ builds on this folder).
#include "platform/support/CNexorStubObject.h"
#include "platform/support/outOfMemoryFails.h"

#include <windows.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>

class stubMapStringToPtr : public CNexorStubObject {
public:
    // The block size of the support library's interface; nodes here come one by one.
    explicit stubMapStringToPtr(unsigned int /*blockSize*/ = 10) {}

    // Inserts or replaces: non-zero. Without memory for a new entry the map stays as it was and
    // the result is FALSE.
    BOOL SetAt(const wchar_t* key, void* pointer)
    {
        const std::wstring_view text = view(key);
        auto found = map_.find(text);
        if (found != map_.end()) {
            found->second = pointer;
            return TRUE;
        }
        return outOfMemoryFails(FALSE, [&] {
            map_.emplace(std::wstring(text), pointer);
            return TRUE;
        });
    }
    // Non-zero when found; `pointer` is set only then.
    BOOL Lookup(const wchar_t* key, void*& pointer) const
    {
        auto found = map_.find(view(key));
        if (found == map_.end())
            return FALSE;
        pointer = found->second;
        return TRUE;
    }
    BOOL RemoveKey(const wchar_t* key)
    {
        auto found = map_.find(view(key));
        if (found == map_.end())
            return FALSE;
        map_.erase(found);
        return TRUE;
    }
    void RemoveAll() { map_.clear(); }
    int GetCount() const { return static_cast<int>(map_.size()); }

private:
    static std::wstring_view view(const wchar_t* key) { return key ? std::wstring_view(key) : std::wstring_view(); }

    std::map<std::wstring, void*, std::less<>> map_;
};
