#include "appConsole/consoleOutput.h"

#include <cwchar>
#include <new>

void consoleOutput::write(const wchar_t* text)
{
    if (text)
        write(text, wcslen(text));
}

standardHandleOutput::standardHandleOutput(DWORD whichHandle) : handle_(::GetStdHandle(whichHandle)), console_(false)
{
    DWORD mode = 0;
    console_ = handle_ && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
}

void standardHandleOutput::write(const wchar_t* text, size_t length)
{
    if (!handle_ || handle_ == INVALID_HANDLE_VALUE || !text)
        return;
    // In pieces, so that no count overflows a DWORD or an int; a piece never ends between the
    // two halves of a surrogate pair.
    const size_t kPiece = 4096;
    while (length > 0) {
        size_t piece = length < kPiece ? length : kPiece;
        if (piece < length && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF)
            --piece;
        if (console_) {
            DWORD written = 0;
            ::WriteConsoleW(handle_, text, static_cast<DWORD>(piece), &written, nullptr);
        } else {
            char bytes[kPiece * 3];
            const int count = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(piece), bytes,
                                                    static_cast<int>(sizeof bytes), nullptr, nullptr);
            DWORD written = 0;
            if (count > 0)
                ::WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr);
        }
        text += piece;
        length -= piece;
    }
}

void textOutput::write(const wchar_t* text, size_t length)
{
    if (!text)
        return;
    try {
        text_.append(text, length);
    } catch (const std::bad_alloc&) {
        // Dropped, as a closed pipe would drop it.
    }
}
