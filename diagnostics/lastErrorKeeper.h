#pragma once
// Keeps the thread's last-error value across one operation, so that logging never changes the
// error a caller is about to read.
#include <windows.h>

class lastErrorKeeper {
public:
    lastErrorKeeper() : saved_(GetLastError()) {}
    ~lastErrorKeeper() { SetLastError(saved_); }

    lastErrorKeeper(const lastErrorKeeper&) = delete;
    lastErrorKeeper& operator=(const lastErrorKeeper&) = delete;

private:
    DWORD saved_;
};
