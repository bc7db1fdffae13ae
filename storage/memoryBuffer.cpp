#include "storage/memoryBuffer.h"

#include "platform/support/safeFileSave.h"
#include "platform/support/stubHeap.h"
#include "platform/support/uniqueHandle.h"

#include <cstring>

memoryBuffer::memoryBuffer()
{
    heap_ = HeapCreate(0, 0, 0);
    if (heap_)
        twlHeaps::addHeap(heap_);
}

memoryBuffer::~memoryBuffer()
{
    if (!heap_)
        return;
    twlHeaps::removeHeap(heap_);
    HeapDestroy(heap_); // frees data_ with it
}

bool memoryBuffer::growTo(size_t bytes)
{
    if (bytes <= capacity_)
        return true;
    if (!heap_ || bytes > MAXDWORD || allocationRefused())
        return false;
    void* block = data_ ? HeapReAlloc(heap_, 0, data_, bytes) : HeapAlloc(heap_, 0, bytes);
    if (!block)
        return false;
    data_ = static_cast<BYTE*>(block);
    capacity_ = bytes;
    return true;
}

bool memoryBuffer::reserve(size_t bytes)
{
    return growTo(bytes);
}

BYTE* memoryBuffer::appendSpace(size_t bytes)
{
    if (bytes > MAXDWORD - length_)
        return nullptr;
    size_t needed = length_ + bytes;
    if (needed > capacity_) {
        size_t steps = (needed - capacity_ + growStep - 1) / growStep;
        size_t grown = capacity_ + steps * growStep;
        if (grown > MAXDWORD)
            grown = needed;
        if (!growTo(grown))
            return nullptr;
    }
    BYTE* space = data_ + length_;
    length_ = needed;
    return space;
}

bool memoryBuffer::append(const void* data, size_t bytes)
{
    if (bytes == 0)
        return true;
    if (!data)
        return false;
    BYTE* space = appendSpace(bytes);
    if (!space)
        return false;
    memcpy(space, data, bytes);
    return true;
}

bool memoryBuffer::appendDword(DWORD value)
{
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    return append(bytes, sizeof bytes);
}

bool memoryBuffer::appendText(const char* text)
{
    return text ? append(text, strlen(text)) : true;
}

bool memoryBuffer::saveToFile(const wchar_t* path) const
{
    static const BYTE nothing = 0;
    return saveFileSafely(path, data_ ? data_ : &nothing, length_);
}

bool memoryBuffer::loadFromFile(const wchar_t* path)
{
    if (!path || !heap_)
        return false;
    uniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0 && size.QuadPart <= MAXDWORD;
    BYTE* block = nullptr;
    DWORD total = 0;
    if (ok && size.QuadPart > 0) {
        DWORD wanted = static_cast<DWORD>(size.QuadPart);
        block = allocationRefused() ? nullptr : static_cast<BYTE*>(HeapAlloc(heap_, 0, wanted));
        ok = block != nullptr;
        // The file may shrink meanwhile: keep what could be read.
        while (ok && total < wanted) {
            DWORD got = 0;
            if (!ReadFile(file.get(), block + total, wanted - total, &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
    }
    file.close();
    if (!ok) {
        if (block)
            HeapFree(heap_, 0, block);
        return false;
    }
    if (data_)
        HeapFree(heap_, 0, data_);
    data_ = block;
    length_ = total;
    capacity_ = block ? static_cast<size_t>(size.QuadPart) : 0;
    return true;
}
