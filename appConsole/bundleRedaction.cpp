#include "appConsole/bundleRedaction.h"

#include "location/productFolders.h"
#include "platform/support/wideText.h"

#include <algorithm>
#include <cwctype>

const wchar_t kUserNamePlaceholder[] = L"%USERNAME%";
const wchar_t kComputerNamePlaceholder[] = L"%COMPUTERNAME%";
const wchar_t kProfileFolderPlaceholder[] = L"%USERPROFILE%";
const wchar_t kHostPlaceholder[] = L"<host>";
const wchar_t kAddressPlaceholder[] = L"<address>";

namespace {

const size_t kShortestSecret = 2;

bool wordCharacter(unsigned value)
{
    return (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') ||
           value == '_' || value >= 0x80;
}

// Whether the unit of `unit` bytes (1, 2 little-endian, -2 big-endian) at `at` is part of a word.
bool wordAt(const unsigned char* data, size_t size, size_t at, int unit)
{
    if (unit == 1)
        return at < size && wordCharacter(data[at]);
    if (at + 2 > size)
        return false;
    const unsigned value = unit == 2 ? (data[at] | (data[at + 1] << 8)) : ((data[at] << 8) | data[at + 1]);
    return value != 0 && (value < 0x80 ? wordCharacter(value) : iswalpha(static_cast<wint_t>(value)) != 0);
}

bool wideWord(wchar_t c)
{
    return c < 0x80 ? wordCharacter(c) : iswalpha(static_cast<wint_t>(c)) != 0;
}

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
    const int size =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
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
            wideText::makeUpper(result);
        else
            wideText::makeLower(result);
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
        const secret::form encodings[] = {
            {utf16(form, false), utf16(placeholder, false), 2},
            {utf16(form, true), utf16(placeholder, true), -2},
            {narrow(form, CP_UTF8), narrow(placeholder, CP_UTF8), 1},
            {narrow(form, CP_ACP), narrow(placeholder, CP_ACP), 1},
        };
        for (const secret::form& encoding : encodings) {
            if (encoding.secret.size() < kShortestSecret)
                continue;
            secret::form folded = encoding;
            for (char& c : folded.secret)
                c = static_cast<char>(fold(static_cast<unsigned char>(c)));
            const bool known = std::any_of(entry.encoded.begin(), entry.encoded.end(), [&](const secret::form& e) {
                return e.secret == folded.secret && e.unit == folded.unit;
            });
            if (!known)
                entry.encoded.push_back(folded);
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
        if (entry.text.size() == text.size() &&
            CompareStringOrdinal(entry.text.data(), static_cast<int>(text.size()), text.data(),
                                 static_cast<int>(text.size()), TRUE) == CSTR_EQUAL)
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
                                     static_cast<int>(length), TRUE) == CSTR_EQUAL &&
                !(i > 0 && wideWord(text[i - 1]) && wideWord(text[i])) &&
                !(i + length < text.size() && wideWord(text[i + length]) && wideWord(text[i + length - 1]))) {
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
    // One pass over the bytes: only a byte that starts some form is looked at further, and
    // only against the forms that start with it (in either case), longest secret first.
    std::vector<const secret::form*> byFirstByte[256];
    for (const secret& entry : secrets_) {
        for (const secret::form& encoding : entry.encoded) {
            const unsigned char first = static_cast<unsigned char>(encoding.secret[0]);
            byFirstByte[first].push_back(&encoding);
            if (first >= 'a' && first <= 'z')
                byFirstByte[first - 32].push_back(&encoding);
        }
    }
    bool starts[256];
    for (int b = 0; b < 256; ++b)
        starts[b] = !byFirstByte[b].empty();
    std::string result;
    result.reserve(bytes.size());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t copied = 0;
    for (size_t i = 0; i < size;) {
        while (i < size && !starts[data[i]])
            ++i;
        if (i == size)
            break;
        const std::vector<const secret::form*>& candidates = byFirstByte[data[i]];
        const secret::form* found = nullptr;
        for (const secret::form* candidate : candidates) {
            const secret::form& encoding = *candidate;
            const std::string& form = encoding.secret;
            if (i + form.size() > size)
                continue;
            size_t k = 1;
            while (k < form.size() && fold(data[i + k]) == static_cast<unsigned char>(form[k]))
                ++k;
            if (k != form.size())
                continue;
            // Whole words only, judged where the secret itself starts or ends with a word
            // character.
            const size_t width = encoding.unit < 0 ? 2 : static_cast<size_t>(encoding.unit);
            const bool startsWord = wordAt(data, size, i, encoding.unit);
            const bool endsWord = wordAt(data, size, i + form.size() - width, encoding.unit);
            if (startsWord && i >= width && wordAt(data, size, i - width, encoding.unit))
                continue;
            if (endsWord && wordAt(data, size, i + form.size(), encoding.unit))
                continue;
            found = &encoding;
            break;
        }
        if (!found) {
            ++i;
            continue;
        }
        result.append(bytes, copied, i - copied);
        result += found->placeholder;
        i += found->secret.size();
        copied = i;
    }
    result.append(bytes, copied, std::string::npos);
    return result;
}

namespace {

unsigned readLittle(const std::string& bytes, size_t at, size_t count)
{
    unsigned value = 0;
    for (size_t k = count; k-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

void appendLittle(std::string& out, unsigned value, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

// The length prefix of a Unicode archive string at `at` (just after the marker): its
// character count and its own size in bytes; FALSE when the bytes there are not one.
bool archiveLength(const std::string& bytes, size_t at, size_t& length, size_t& prefix)
{
    if (at >= bytes.size())
        return false;
    const unsigned first = static_cast<unsigned char>(bytes[at]);
    if (first < 0xFF) {
        length = first;
        prefix = 1;
        return true;
    }
    if (at + 3 > bytes.size())
        return false;
    const unsigned word = readLittle(bytes, at + 1, 2);
    if (word < 0xFFFE) {
        length = word;
        prefix = 3;
        return true;
    }
    if (word != 0xFFFF || at + 7 > bytes.size())
        return false;
    const unsigned dword = readLittle(bytes, at + 3, 4);
    if (dword == 0xFFFFFFFFU)
        return false; // a QWORD length: no settings text is that long
    length = dword;
    prefix = 7;
    return true;
}

} // namespace

std::string bundleRedaction::archiveBytes(const std::string& bytes) const
{
    if (secrets_.empty())
        return bytes;
    std::string result;
    result.reserve(bytes.size());
    size_t copied = 0;
    for (size_t i = 0; i + 3 <= bytes.size();) {
        size_t length = 0, prefix = 0;
        if (bytes.compare(i, 3, "\xFF\xFE\xFF") != 0 || !archiveLength(bytes, i + 3, length, prefix) ||
            i + 3 + prefix > bytes.size()) {
            ++i;
            continue;
        }
        const size_t start = i + 3 + prefix;
        // A file cut inside a string (a damaged archive) still has its secrets in the rest:
        // that text is redacted too, its length left as the file gives it.
        const bool cut = (bytes.size() - start) / 2 < length;
        if (cut)
            length = (bytes.size() - start) / 2;
        std::wstring original(length, L'\0');
        for (size_t c = 0; c < length; ++c)
            original[c] = static_cast<wchar_t>(readLittle(bytes, start + 2 * c, 2));
        const std::wstring redacted = text(original);
        const size_t end = start + 2 * length;
        if (redacted != original) {
            result.append(bytes, copied, i - copied);
            result += "\xFF\xFE\xFF";
            const size_t count = redacted.size();
            if (cut) {
                result.append(bytes, i + 3, prefix);
            } else if (count < 0xFF) {
                appendLittle(result, static_cast<unsigned>(count), 1);
            } else if (count < 0xFFFE) {
                result += '\xFF';
                appendLittle(result, static_cast<unsigned>(count), 2);
            } else {
                result += "\xFF\xFF\xFF";
                appendLittle(result, static_cast<unsigned>(count), 4);
            }
            for (wchar_t c : redacted)
                appendLittle(result, static_cast<unsigned>(c), 2);
            copied = end;
        }
        i = end > i ? end : i + 1;
    }
    result.append(bytes, copied, std::string::npos);
    return result;
}
