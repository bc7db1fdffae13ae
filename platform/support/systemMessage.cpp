#include "platform/support/systemMessage.h"

#include "platform/support/uniqueHandle.h"

#include <wctype.h>

std::wstring systemMessageText(DWORD status, DWORD language)
{
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                       nullptr, status, language, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const uniqueLocalMemory owner(message);
    std::wstring text;
    if (message != nullptr) {
        text.assign(message, length);
    }
    size_t end = text.size();
    while (end > 0 && iswspace(text[end - 1])) {
        --end;
    }
    text.resize(end);
    return text;
}
