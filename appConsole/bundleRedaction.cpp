#include "appConsole/bundleRedaction.h"

#include "location/productFolders.h"

#include <algorithm>
#include <cwctype>

const wchar_t kUserNamePlaceholder[] = L"%USERNAME%";
const wchar_t kComputerNamePlaceholder[] = L"%COMPUTERNAME%";
const wchar_t kProfileFolderPlaceholder[] = L"%USERPROFILE%";
const wchar_t kHostPlaceholder[] = L"<host>";
const wchar_t kAddressPlaceholder[] = L"<address>";

namespace {

const size_t kShortestSecret = 2;

unsigned char fold(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + 32) : byte;
}

std::string utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>((c >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string narrow(const std::wstring& text, UINT codePage)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::wstring changedCase(const std::wstring& text, bool upper)
{
    std::wstring result = text;
    if (!result.empty()) {
        if (upper)
            CharUpperBuffW(&result[0], static_cast<DWORD>(result.size()));
        else
            CharLowerBuffW(&result[0], static_cast<DWORD>(result.size()));
    }
    return result;
}

std::wstring environmentText(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

} // namespace

void bundleRedaction::add(const std::wstring& text, const std::wstring& placeholder)
{
    if (text.size() < kShortestSecret || placeholderFor(text))
        return;
    secret entry;
    entry.text = text;
    entry.placeholder = placeholder;
    const std::wstring forms[] = {text, changedCase(text, false), changedCase(text, true)};
    for (const std::wstring& form : forms) {
        const std::pair<std::string, std::string> encodings[] = {
            {utf16(form, false), utf16(placeholder, false)},
            {utf16(form, true), utf16(placeholder, true)},
            {narrow(form, CP_UTF8), narrow(placeholder, CP_UTF8)},
            {narrow(form, CP_ACP), narrow(placeholder, CP_ACP)},
        };
        for (const auto& encoding : encodings) {
            if (encoding.first.size() < kShortestSecret)
                continue;
            std::string folded = encoding.first;
            for (char& c : folded)
                c = static_cast<char>(fold(static_cast<unsigned char>(c)));
            const bool known = std::any_of(entry.encoded.begin(), entry.encoded.end(),
                                           [&](const std::pair<std::string, std::string>& e) { return e.first == folded; });
            if (!known)
                entry.encoded.emplace_back(folded, encoding.second);
        }
    }
    secrets_.push_back(entry);
    std::stable_sort(secrets_.begin(), secrets_.end(),
                     [](const secret& a, const secret& b) { return a.text.size() > b.text.size(); });
}

void bundleRedaction::addUserSecrets()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    buffer[0] = L'\0';
    getShellFolderPath(nullptr, kProfileFolder, nullptr, 0, buffer);
    add(buffer, kProfileFolderPlaceholder);
    add(environmentText(L"USERPROFILE"), kProfileFolderPlaceholder);

    DWORD size = MAX_PATH;
    if (GetUserNameW(buffer, &size))
        add(buffer, kUserNamePlaceholder);
    add(environmentText(L"USERNAME"), kUserNamePlaceholder);

    size = MAX_PATH;
    if (GetComputerNameW(buffer, &size))
        add(buffer, kComputerNamePlaceholder);
    add(environmentText(L"COMPUTERNAME"), kComputerNamePlaceholder);
}

const std::wstring* bundleRedaction::placeholderFor(const std::wstring& text) const
{
    for (const secret& entry : secrets_) {
        if (entry.text.size() == text.size() && CompareStringOrdinal(entry.text.data(), static_cast<int>(text.size()),
                                                                     text.data(), static_cast<int>(text.size()),
                                                                     TRUE) == CSTR_EQUAL)
            return &entry.placeholder;
    }
    return nullptr;
}

std::wstring bundleRedaction::text(const std::wstring& text) const
{
    if (secrets_.empty())
        return text;
    std::wstring result;
    result.reserve(text.size());
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        const secret* found = nullptr;
        for (const secret& entry : secrets_) {
            const size_t length = entry.text.size();
            if (i + length <= text.size() &&
                CompareStringOrdinal(text.data() + i, static_cast<int>(length), entry.text.data(),
                                     static_cast<int>(length), TRUE) == CSTR_EQUAL) {
                found = &entry;
                break;
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        result.append(text, copied, i - copied);
        result += found->placeholder;
        i += found->text.size();
        copied = i;
    }
    result.append(text, copied, std::wstring::npos);
    return result;
}

std::string bundleRedaction::bytes(const std::string& bytes) const
{
    if (secrets_.empty())
        return bytes;
    // One pass over the bytes: only a byte that starts some form is looked at further.
    bool starts[256] = {};
    for (const secret& entry : secrets_)
        for (const auto& encoding : entry.encoded)
            starts[static_cast<unsigned char>(encoding.first[0])] = true;
    std::string result;
    result.reserve(bytes.size());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t copied = 0;
    for (size_t i = 0; i < size;) {
        if (!starts[fold(data[i])]) {
            ++i;
            continue;
        }
        const std::pair<std::string, std::string>* found = nullptr;
        for (const secret& entry : secrets_) {
            for (const auto& encoding : entry.encoded) {
                const std::string& form = encoding.first;
                if (i + form.size() > size)
                    continue;
                size_t k = 0;
                while (k < form.size() && fold(data[i + k]) == static_cast<unsigned char>(form[k]))
                    ++k;
                if (k == form.size()) {
                    found = &encoding;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found) {
            ++i;
            continue;
        }
        result.append(bytes, copied, i - copied);
        result += found->second;
        i += found->first.size();
        copied = i;
    }
    result.append(bytes, copied, std::string::npos);
    return result;
}
