#pragma once
// uniqueHandle<Traits>: the one owning wrapper for every kind of handle of the system. It is
// move-only; the destructor closes what it holds; close() closes at once and reports the
// close status (some callers count close results); release() hands ownership back to the
// caller without closing. There is no implicit conversion to the raw handle: get() lends it,
// put() gives the address for functions that return a new handle (closing the old one first).
//
// Traits give the handle type, what counts as invalid and how to close:
//   struct Traits {
//       using type = ...;
//       static bool isValid(type handle);
//       static type invalid();
//       static DWORD close(type handle); // a Win32 error code, 0 on success
//   };
//
// The aliases below cover the kinds in use: registry keys (uniqueKey), kernel handles, where
// both null and INVALID_HANDLE_VALUE are invalid (uniqueKernelHandle), service control
// handles (uniqueServiceHandle), LocalAlloc'ed memory (uniqueLocalMemory) and libraries
// loaded with LoadLibrary (uniqueModule).
#include <windows.h>
#include <winsvc.h>

#include <utility>

template <typename Traits>
class uniqueHandle {
public:
    using type = typename Traits::type;

    uniqueHandle() noexcept : handle_(Traits::invalid()) {}
    explicit uniqueHandle(type handle) noexcept : handle_(handle) {}
    ~uniqueHandle() { close(); }

    uniqueHandle(const uniqueHandle&) = delete;
    uniqueHandle& operator=(const uniqueHandle&) = delete;
    uniqueHandle(uniqueHandle&& other) noexcept : handle_(other.release()) {}
    uniqueHandle& operator=(uniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    type get() const noexcept { return handle_; }
    bool valid() const noexcept { return Traits::isValid(handle_); }
    explicit operator bool() const noexcept { return valid(); }

    // Closes the handle held (if any) and forgets it. Returns the close status, 0 when there
    // was nothing to close.
    DWORD close() noexcept
    {
        if (!valid()) {
            handle_ = Traits::invalid();
            return ERROR_SUCCESS;
        }
        type handle = handle_;
        handle_ = Traits::invalid();
        return Traits::close(handle);
    }
    // Closes what is held and takes `handle` instead.
    void reset(type handle = Traits::invalid()) noexcept
    {
        close();
        handle_ = handle;
    }
    // Hands the handle over without closing it.
    type release() noexcept
    {
        type handle = handle_;
        handle_ = Traits::invalid();
        return handle;
    }
    // For functions that return a new handle through a pointer: closes what is held first.
    type* put() noexcept
    {
        close();
        return &handle_;
    }

private:
    type handle_;
};

struct registryKeyTraits {
    using type = HKEY;
    static bool isValid(HKEY key) { return key != nullptr; }
    static HKEY invalid() { return nullptr; }
    static DWORD close(HKEY key) { return static_cast<DWORD>(RegCloseKey(key)); }
};

struct kernelHandleTraits {
    using type = HANDLE;
    static bool isValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static HANDLE invalid() { return nullptr; }
    static DWORD close(HANDLE handle) { return CloseHandle(handle) ? ERROR_SUCCESS : GetLastError(); }
};

struct serviceHandleTraits {
    using type = SC_HANDLE;
    static bool isValid(SC_HANDLE handle) { return handle != nullptr; }
    static SC_HANDLE invalid() { return nullptr; }
    static DWORD close(SC_HANDLE handle) { return CloseServiceHandle(handle) ? ERROR_SUCCESS : GetLastError(); }
};

struct localMemoryTraits {
    using type = HLOCAL;
    static bool isValid(HLOCAL memory) { return memory != nullptr; }
    static HLOCAL invalid() { return nullptr; }
    static DWORD close(HLOCAL memory) { return LocalFree(memory) == nullptr ? ERROR_SUCCESS : GetLastError(); }
};

struct moduleTraits {
    using type = HMODULE;
    static bool isValid(HMODULE module) { return module != nullptr; }
    static HMODULE invalid() { return nullptr; }
    static DWORD close(HMODULE module) { return FreeLibrary(module) ? ERROR_SUCCESS : GetLastError(); }
};

// A FindFirstFileW search (its invalid value is INVALID_HANDLE_VALUE, never null).
struct findHandleTraits {
    using type = HANDLE;
    static bool isValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static DWORD close(HANDLE handle) { return FindClose(handle) ? ERROR_SUCCESS : GetLastError(); }
};

using uniqueKey = uniqueHandle<registryKeyTraits>;
using uniqueKernelHandle = uniqueHandle<kernelHandleTraits>;
using uniqueServiceHandle = uniqueHandle<serviceHandleTraits>;
using uniqueLocalMemory = uniqueHandle<localMemoryTraits>;
using uniqueModule = uniqueHandle<moduleTraits>;
using uniqueFindHandle = uniqueHandle<findHandleTraits>;
