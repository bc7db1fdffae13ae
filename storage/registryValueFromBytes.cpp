#include "storage/registryValueFromBytes.h"

#include "platform/support/outOfMemoryFails.h"

#include <cstring>

namespace {

// Two bytes on each side of the copy. The copy itself starts two bytes into a block of the
// heap, so it is aligned for wide characters.
const size_t kGuardBytes = 2;
// Not a NUL character when it is read as one.
const BYTE kNotNul = 0xFF;

} // namespace

LONG registryValueFromBytes::set(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD byteCount,
                                 bool nulFollows)
{
    if (byteCount != 0 && data == nullptr)
        return ERROR_INVALID_PARAMETER;
    const bool room = outOfMemoryFails(false, [&] {
        block_.resize(kGuardBytes + byteCount + kGuardBytes);
        return true;
    });
    if (!room)
        return ERROR_NOT_ENOUGH_MEMORY;
    BYTE* copy = block_.data() + kGuardBytes;
    memset(block_.data(), kNotNul, kGuardBytes);
    if (byteCount != 0)
        memcpy(copy, data, byteCount);
    memset(copy + byteCount, nulFollows ? 0 : kNotNul, kGuardBytes);
    return RegSetValueExW(key, name, 0, type, copy, byteCount);
}
