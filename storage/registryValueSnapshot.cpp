#include "storage/registryValueSnapshot.h"

#include "platform/support/outOfMemoryFails.h"

#include <cstring>

namespace {

const BYTE kNoData[1] = {0}; // the data of a listed value without bytes

wchar_t foldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

bool plainCharacter(wchar_t c)
{
    return c >= 1 && c <= 127;
}

// FNV-1a over the folded UTF-16 units.
unsigned int foldedHash(const wchar_t* name, size_t length)
{
    unsigned int h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned short>(foldAscii(name[i]));
        h *= 16777619u;
    }
    return h;
}

struct keyState {
    bool known = false;
    DWORD values = 0;
    DWORD longestName = 0; // characters, without the NUL
    FILETIME lastWrite = {};
};

keyState stateOf(HKEY key)
{
    keyState state;
    state.known = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &state.values,
                                   &state.longestName, nullptr, nullptr, &state.lastWrite) == ERROR_SUCCESS;
    return state;
}

bool sameState(const keyState& a, const keyState& b)
{
    return a.known && b.known && a.values == b.values && a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime &&
           a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime;
}

} // namespace

void registryValueSnapshot::clear()
{
    // Released, not only emptied: a reader that writes after its load holds nothing.
    std::vector<entry>().swap(entries_);
    std::vector<wchar_t>().swap(names_);
    std::vector<wchar_t>().swap(data_);
    std::vector<unsigned int>().swap(slots_);
    taken_ = false;
    complete_ = false;
    everySkippedNamed_ = false;
    plainNames_ = true;
}

bool registryValueSnapshot::take(HKEY key)
{
    const bool walked = outOfMemoryFails(false, [&] {
        walk(key);
        return true;
    });
    if (!walked)
        clear(); // no memory for the names, the data or the table: a half walk is no snapshot
    return walked;
}

void registryValueSnapshot::walk(HKEY key)
{
    clear();
    taken_ = true;
    everySkippedNamed_ = true;
    const keyState before = stateOf(key);
    if (before.known)
        entries_.reserve(before.values);
    std::vector<wchar_t> longName; // sized when a skipped value is first met
    LONG end = ERROR_SUCCESS;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kNameChars];
        wchar_t data[kDataBytes / sizeof(wchar_t)];
        DWORD nameChars = kNameChars;
        DWORD dataBytes = kDataBytes;
        DWORD type = REG_NONE;
        const LONG status =
            RegEnumValueW(key, index, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_MORE_DATA) {
            if (before.known && longName.empty())
                longName.resize(static_cast<size_t>(before.longestName) + 1);
            if (!before.known || !addSkipped(key, index, longName))
                everySkippedNamed_ = false;
            continue;
        }
        if (status != ERROR_SUCCESS) {
            end = status;
            break;
        }
        add(name, nameChars, type, reinterpret_cast<const BYTE*>(data), dataBytes, true);
    }
    const keyState after = stateOf(key);
    complete_ = end == ERROR_NO_MORE_ITEMS && everySkippedNamed_ && sameState(before, after) &&
                entries_.size() == before.values;
    buildTable();
}

// The value at this index did not fit the walk's buffers: its name, type and size, without its
// data, into a name buffer as long as the key's longest name.
bool registryValueSnapshot::addSkipped(HKEY key, DWORD index, std::vector<wchar_t>& nameBuffer)
{
    DWORD nameChars = static_cast<DWORD>(nameBuffer.size());
    DWORD type = REG_NONE;
    DWORD dataBytes = 0;
    if (RegEnumValueW(key, index, nameBuffer.data(), &nameChars, nullptr, &type, nullptr, &dataBytes) != ERROR_SUCCESS)
        return false;
    add(nameBuffer.data(), nameChars, type, nullptr, dataBytes, false);
    return true;
}

void registryValueSnapshot::add(const wchar_t* name, DWORD nameChars, DWORD type, const BYTE* data, DWORD dataBytes,
                                bool listed)
{
    entry e;
    e.nameOffset = names_.size();
    e.nameChars = nameChars;
    e.type = type;
    e.dataOffset = data_.size();
    e.dataBytes = dataBytes;
    e.hash = foldedHash(name, nameChars);
    e.listed = listed;
    names_.insert(names_.end(), name, name + nameChars);
    names_.push_back(L'\0');
    for (DWORD i = 0; i < nameChars; ++i)
        if (!plainCharacter(name[i]))
            plainNames_ = false;
    if (listed && dataBytes > 0) {
        data_.resize(data_.size() + (dataBytes + sizeof(wchar_t) - 1) / sizeof(wchar_t), L'\0');
        std::memcpy(&data_[e.dataOffset], data, dataBytes);
    }
    entries_.push_back(e);
}

// Open addressing, at most half full. A name that is already there (only a key that changed
// during the walk can show one twice) keeps its first entry.
void registryValueSnapshot::buildTable()
{
    size_t size = 16;
    while (size < entries_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const entry& e = entries_[i];
        for (size_t slot = e.hash & (size - 1);; slot = (slot + 1) & (size - 1)) {
            if (slots_[slot] == 0) {
                slots_[slot] = static_cast<unsigned int>(i + 1);
                break;
            }
            const entry& other = entries_[slots_[slot] - 1];
            if (other.hash == e.hash && sameName(other, &names_[e.nameOffset], e.nameChars))
                break;
        }
    }
}

bool registryValueSnapshot::sameName(const entry& e, const wchar_t* name, size_t length) const
{
    if (e.nameChars != length)
        return false;
    const wchar_t* stored = &names_[e.nameOffset];
    for (size_t i = 0; i < length; ++i)
        if (foldAscii(stored[i]) != foldAscii(name[i]))
            return false;
    return true;
}

registryValueSnapshot::value registryValueSnapshot::at(size_t index) const
{
    const entry& e = entries_[index];
    value v;
    v.name = &names_[e.nameOffset];
    v.nameChars = e.nameChars;
    v.type = e.type;
    v.listed = e.listed;
    v.dataBytes = e.dataBytes;
    if (e.listed)
        v.data = e.dataBytes > 0 ? reinterpret_cast<const BYTE*>(&data_[e.dataOffset]) : kNoData;
    return v;
}

registryValueSnapshot::lookup registryValueSnapshot::find(const wchar_t* name, value& found) const
{
    if (!taken_ || name == nullptr)
        return lookup::unknown;
    const size_t length = std::wcslen(name);
    const unsigned int hash = foldedHash(name, length);
    const size_t size = slots_.size();
    for (size_t slot = hash & (size - 1); slots_[slot] != 0; slot = (slot + 1) & (size - 1)) {
        const entry& e = entries_[slots_[slot] - 1];
        if (e.hash == hash && sameName(e, name, length)) {
            if (!e.listed)
                return lookup::unknown; // it exists, its data is not here
            found = at(slots_[slot] - 1);
            return lookup::found;
        }
    }
    if (!complete_ || !plainNames_)
        return lookup::unknown;
    for (size_t i = 0; i < length; ++i)
        if (!plainCharacter(name[i]))
            return lookup::unknown;
    return lookup::absent;
}
