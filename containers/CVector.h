#pragma once
// Growable arrays on the support heap.
//
// Elements are plain values or pointers the vector does not own: the destructor and
// RemoveAll free the element array only; owning lists delete their elements first.
// Growth: the first element allocates `initial size` elements; a full array is reallocated
// to capacity + `grow step`. With the defaults (1, 1) every append past the capacity grows
// the array by exactly one element. A failed allocation leaves the vector unchanged.
//
// Change count: every operation that can change the elements counts one change, whether it
// changes them or not (an append that fails, RemoveAll of an empty vector): Add, InsertAt,
// RemoveAt, SetAtGrow, RemoveAll, and every writable access, ElementAt and, for a vector of
// pointers, GetAt / operator[] of a non-const vector, which hands out a pointer through which
// the element can be changed in place; a const vector hands out pointers to const. So a
// reader that kept something built from the elements together with GetChangeCount() knows
// that it still holds when the count has not moved. (A writable pointer or reference that is
// kept and written through after the count was read again is not seen: ask for it again.)
#include "platform/support/CNexorStubObject.h"
#include "platform/support/stubHeap.h"

#include <cassert>
#include <cstring>
#include <type_traits>

// Status codes of the vector operations.
enum CVectorStatus : int {
    vectorSuccess = 4,
    vectorOutOfMemory = 7,
    vectorIndexOutOfRange = 9,
    vectorEmpty = 33,
};

template <typename T> class CVectorStorage {
    static_assert(std::is_trivially_copyable<T>::value, "vector elements are plain values or pointers");

public:
    CVectorStorage() = default;
    CVectorStorage(const CVectorStorage&) = delete;
    CVectorStorage& operator=(const CVectorStorage&) = delete;
    ~CVectorStorage() { RemoveAll(); }

    // A pointer element as a const vector hands it out: a pointer to const.
    typedef typename std::conditional<std::is_pointer<T>::value, const typename std::remove_pointer<T>::type*, T>::type
        constElement;

    int Add(const T& element)
    {
        ++changes_;
        const T copy = element; // `element` may live in the array that growing moves
        if (count_ == capacity_ && !grow())
            return vectorOutOfMemory;
        assert(count_ < capacity_);
        storage_[count_++] = copy;
        return vectorSuccess;
    }

    // An index above the count is taken as the count.
    int InsertAt(unsigned int index, const T& element)
    {
        ++changes_;
        const T copy = element;
        if (index > count_)
            index = count_;
        if (count_ == capacity_ && !grow())
            return vectorOutOfMemory;
        if (index >= capacity_)
            return vectorIndexOutOfRange;
        std::memmove(static_cast<void*>(storage_ + index + 1), storage_ + index, (count_ - index) * sizeof(T));
        storage_[index] = copy;
        ++count_;
        return vectorSuccess;
    }

    int RemoveAt(unsigned int index)
    {
        ++changes_;
        if (count_ == 0)
            return vectorEmpty;
        if (index >= count_)
            return vectorIndexOutOfRange;
        std::memmove(static_cast<void*>(storage_ + index), storage_ + index + 1, (count_ - index - 1) * sizeof(T));
        --count_;
        return vectorSuccess;
    }

    // The element, or a zero value when the index is not below the count. A vector of pointers
    // hands out pointers to const from a const vector; from a non-const one it hands out the
    // element itself and counts a change.
    constElement GetAt(unsigned int index) const { return index < count_ ? storage_[index] : T(); }
    constElement operator[](unsigned int index) const { return GetAt(index); }
    T GetAt(unsigned int index)
    {
        if (std::is_pointer<T>::value)
            ++changes_;
        return index < count_ ? storage_[index] : T();
    }
    T operator[](unsigned int index) { return GetAt(index); }
    // Writable access; the index must be below the count. Counts a change.
    T& ElementAt(unsigned int index)
    {
        ++changes_;
        assert(index < count_);
        return storage_[index];
    }

    // Room for at least `capacity` elements; false, with the vector unchanged, when it cannot
    // be had.
    bool Reserve(unsigned int capacity) { return capacity <= capacity_ || reallocate(capacity); }

    // Sets the element at `index`, growing the array when the index is not below the capacity:
    // to index + 1 elements, or to capacity + grow step when that is larger. Elements added
    // below the index are zero; the count rises to index + 1 when it was lower. 4 or 7.
    int SetAtGrow(unsigned int index, const T& element)
    {
        ++changes_;
        const T copy = element; // `element` may live in the array that growing moves
        if (index >= capacity_) {
            if (index == 0xFFFFFFFFu)
                return vectorOutOfMemory;
            unsigned int wanted = index + 1;
            const unsigned int stepped = capacity_ + growStep_;
            if (storage_ && stepped > capacity_ && stepped > wanted)
                wanted = stepped;
            if (!reallocate(wanted))
                return vectorOutOfMemory;
        }
        if (index >= count_) {
            std::memset(static_cast<void*>(storage_ + count_), 0, (index - count_) * sizeof(T));
            count_ = index + 1;
        }
        storage_[index] = copy;
        return vectorSuccess;
    }

    unsigned int GetCount() const { return count_; }
    unsigned int GetCapacity() const { return capacity_; }
    unsigned int GetInitialSize() const { return initialSize_; }
    unsigned int GetGrowStep() const { return growStep_; }

    // The number of changes counted so far (see the top of this file); it never goes back.
    unsigned long long GetChangeCount() const { return changes_; }

    void RemoveAll()
    {
        ++changes_;
        if (storage_)
            twlHeapFree(0, storage_);
        storage_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    void SetInitialSize(unsigned int size)
    {
        if (size != 0)
            initialSize_ = size;
    }
    void SetGrowStep(unsigned int step)
    {
        if (step != 0)
            growStep_ = step;
    }

private:
    bool reallocate(unsigned int wanted)
    {
        const SIZE_T bytes = static_cast<SIZE_T>(wanted) * sizeof(T);
        T* block = static_cast<T*>(storage_ ? twlHeapReAlloc(0, storage_, bytes) : twlHeapAlloc(0, bytes));
        if (!block)
            return false;
        storage_ = block;
        capacity_ = wanted;
        return true;
    }

    bool grow()
    {
        if (!storage_) {
            if (initialSize_ == 0) {
                initialSize_ = 1;
                growStep_ = 1;
            }
            T* fresh = static_cast<T*>(twlHeapAlloc(0, static_cast<SIZE_T>(initialSize_) * sizeof(T)));
            if (!fresh)
                return false;
            storage_ = fresh;
            capacity_ = initialSize_;
            return true;
        }
        const unsigned int wanted = capacity_ + growStep_;
        if (wanted < capacity_)
            return false;
        T* moved = static_cast<T*>(twlHeapReAlloc(0, storage_, static_cast<SIZE_T>(wanted) * sizeof(T)));
        if (!moved)
            return false;
        storage_ = moved;
        capacity_ = wanted;
        return true;
    }

    // Field order as stored by the settings engine's vectors.
    unsigned int count_ = 0;
    T* storage_ = nullptr;
    unsigned int initialSize_ = 1;
    unsigned int capacity_ = 0;
    unsigned int growStep_ = 1;
    unsigned long long changes_ = 0;
};

// A plain growable array.
template <typename T> class CVector : public CVectorStorage<T> {
public:
    virtual ~CVector() = default;
};

// The same array as a heap-managed object.
template <typename T> class CStubVector : public CNexorStubObject, public CVectorStorage<T> {
public:
    ~CStubVector() override = default;
};
