#include "storage/valueName.h"

#include "storage/readWriteSettings.h"

#include <cwchar>

valueName::valueName(const wchar_t* head, const wchar_t* base, const wchar_t* tail)
{
    append(head);
    append(base);
    append(tail);
    finish();
}

valueName::valueName(const wchar_t* head, const wchar_t* base, const wchar_t* tail, long long index)
{
    append(head);
    append(base);
    append(tail);
    appendDecimal(index);
    finish();
}

valueName::valueName(const wchar_t* stem, long long index, const wchar_t* tail)
{
    append(stem);
    appendDecimal(index);
    append(tail);
    finish();
}

void valueName::append(const wchar_t* text)
{
    for (; ok_ && text && *text; ++text) {
        if (length_ + 1 >= capacity) {
            ok_ = false;
            return;
        }
        text_[length_++] = *text;
    }
}

void valueName::appendDecimal(long long number)
{
    wchar_t digits[24];
    std::size_t count = 0;
    // Work with the magnitude as unsigned, so the smallest number does not overflow.
    unsigned long long magnitude =
        number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        digits[count++] = L'-';
    while (count > 0 && ok_) {
        if (length_ + 1 >= capacity) {
            ok_ = false;
            return;
        }
        text_[length_++] = digits[--count];
    }
}

void valueName::finish()
{
    if (!ok_)
        length_ = 0;
    text_[length_] = L'\0';
}

bool valueName::indexAfter(const wchar_t* name, const valueName& prefix, unsigned int& index)
{
    if (!name || !prefix.ok() || std::wcsncmp(name, prefix.c_str(), prefix.length()) != 0)
        return false;
    const wchar_t* digit = name + prefix.length();
    if (*digit == L'\0')
        return false;
    const unsigned long bound = readWriteSettings::getMaxArrayItems();
    unsigned long number = 0;
    for (; *digit != L'\0'; ++digit) {
        if (*digit < L'0' || *digit > L'9')
            return false;
        number = number * 10 + static_cast<unsigned long>(*digit - L'0');
        if (number >= bound)
            return false; // no wrap: the number stops growing at the bound
    }
    index = static_cast<unsigned int>(number);
    return true;
}
