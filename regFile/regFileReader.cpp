#include "regFile/regFileReader.h"

#include "platform/support/byteCursor.h"
#include "regFile/regFileWriter.h"

#include <cwchar>

namespace {

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

bool isTrailing(wchar_t c)
{
    return isBlank(c) || c == L'\r';
}

std::wstring trimmedRight(const std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && isTrailing(text[end - 1]))
        --end;
    return text.substr(0, end);
}

void trimRight(std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && isTrailing(text[end - 1]))
        --end;
    text.resize(end);
}

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool startsWithIgnoringCase(const std::wstring& text, size_t at, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    if (text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        wchar_t c = text[at + i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Hands out the lines of a text one at a time, without their line ends (LF or CR LF), so that
// the reader holds one line at a time besides the text.
class lineCursor {
public:
    explicit lineCursor(const std::wstring& text) : text_(text) {}

    // The next line; false after the last one. A text that ends with a line end has no empty
    // line after it.
    bool next(std::wstring& line)
    {
        if (position_ >= text_.size())
            return false;
        size_t end = text_.find(L'\n', position_);
        const size_t after = end == std::wstring::npos ? text_.size() : end + 1;
        if (end == std::wstring::npos)
            end = text_.size();
        else if (end > position_ && text_[end - 1] == L'\r')
            --end;
        line.assign(text_, position_, end - position_);
        position_ = after;
        ++number_;
        return true;
    }

    // The number of the line last handed out (1 for the first).
    size_t number() const { return number_; }

private:
    const std::wstring& text_;
    size_t position_ = 0;
    size_t number_ = 0;
};

class lineParser {
public:
    lineParser(lineCursor& lines, regFileKeys& keys) : lines_(lines), keys_(keys) {}

    // Reads the lines after the header.
    bool parse()
    {
        std::wstring read;
        while (lines_.next(read)) {
            index_ = lines_.number() - 1;
            const std::wstring line = trimmedRight(read);
            size_t at = 0;
            while (at < line.size() && isBlank(line[at]))
                ++at;
            if (at == line.size() || line[at] == L';')
                continue;
            if (!(line[at] == L'[' ? parseKey(line, at) : parseValue(line, at)))
                return false;
        }
        return true;
    }

    const std::wstring& error() const { return error_; }

private:
    bool failAt(size_t lineIndex, const std::wstring& what)
    {
        error_ = L"line " + std::to_wstring(lineIndex + 1) + L": " + what;
        return false;
    }
    bool fail(const std::wstring& what) { return failAt(index_, what); }

    bool parseKey(const std::wstring& line, size_t at)
    {
        if (line.back() != L']')
            return fail(L"a key line must end with ']'");
        regFileKey key;
        key.line = index_ + 1;
        size_t start = at + 1;
        if (start < line.size() && line[start] == L'-') {
            key.remove = true;
            ++start;
        }
        const size_t end = line.size() - 1;
        if (end <= start)
            return fail(L"the key line names no key");
        key.path = line.substr(start, end - start);
        keys_.push_back(std::move(key));
        return true;
    }

    // A quoted name or text starting at line[at] == '"'; `at` ends after the closing quote.
    bool parseQuoted(const std::wstring& line, size_t& at, std::wstring& text)
    {
        ++at;
        for (; at < line.size(); ++at) {
            wchar_t c = line[at];
            if (c == L'"') {
                ++at;
                return true;
            }
            if (c == L'\\') {
                if (++at == line.size())
                    break;
                switch (line[at]) {
                case L'\\': c = L'\\'; break;
                case L'"': c = L'"'; break;
                case L'n': c = L'\n'; break;
                case L'r': c = L'\r'; break;
                default:
                    return fail(L"unknown escape '\\" + std::wstring(1, line[at]) +
                                L"' (a backslash in a text is written \\\\)");
                }
            }
            text += c;
        }
        return fail(L"the closing quote is missing");
    }

    static void skipBlanks(const std::wstring& line, size_t& at)
    {
        while (at < line.size() && isBlank(line[at]))
            ++at;
    }

    bool parseValue(const std::wstring& line, size_t at)
    {
        if (keys_.empty())
            return fail(L"a value before the first key");
        regFileValue value;
        value.line = index_ + 1;
        if (line[at] == L'@') {
            ++at;
        } else if (line[at] == L'"') {
            if (!parseQuoted(line, at, value.name))
                return false;
        } else {
            return fail(L"neither a key, a value nor a comment");
        }
        skipBlanks(line, at);
        if (at == line.size() || line[at] != L'=')
            return fail(L"'=' is missing after the value name");
        ++at;
        skipBlanks(line, at);
        if (!parseData(line, at, value))
            return false;
        if (keys_.back().remove)
            return failAt(value.line - 1, L"a value below a key that is deleted ([-...])");
        keys_.back().values.push_back(std::move(value));
        return true;
    }

    bool parseData(const std::wstring& line, size_t at, regFileValue& value)
    {
        if (at < line.size() && line[at] == L'-') {
            value.remove = true;
            return expectEnd(line, at + 1);
        }
        if (at < line.size() && line[at] == L'"') {
            std::wstring text;
            if (!parseQuoted(line, at, text))
                return false;
            value.type = REG_SZ;
            appendWide(text, value.bytes);
            value.bytes.append(2, '\0');
            return expectEnd(line, at);
        }
        if (startsWithIgnoringCase(line, at, L"dword:"))
            return parseDword(line, at + 6, value);
        if (startsWithIgnoringCase(line, at, L"hex:")) {
            value.type = REG_BINARY;
            return parseHex(line.substr(at + 4), value);
        }
        if (startsWithIgnoringCase(line, at, L"hex(")) {
            size_t end = at + 4;
            unsigned long type = 0;
            int digits = 0;
            for (; end < line.size() && hexDigit(line[end]) >= 0; ++end, ++digits)
                type = (type << 4) | static_cast<unsigned long>(hexDigit(line[end]));
            if (digits == 0 || digits > 8 || end + 1 >= line.size() || line[end] != L')' || line[end + 1] != L':')
                return fail(L"a hex(N): form needs a type of 1 to 8 hex digits");
            value.type = type;
            return parseHex(line.substr(end + 2), value);
        }
        return fail(L"unknown data form (expected \"text\", dword:, hex:, hex(N): or -)");
    }

    bool expectEnd(const std::wstring& line, size_t at)
    {
        skipBlanks(line, at);
        if (at != line.size())
            return fail(L"unexpected text after the value");
        return true;
    }

    bool parseDword(const std::wstring& line, size_t at, regFileValue& value)
    {
        skipBlanks(line, at);
        unsigned long number = 0;
        int digits = 0;
        for (; at < line.size() && hexDigit(line[at]) >= 0; ++at, ++digits)
            number = (number << 4) | static_cast<unsigned long>(hexDigit(line[at]));
        if (digits == 0 || digits > 8)
            return fail(L"dword: needs 1 to 8 hex digits");
        if (!expectEnd(line, at))
            return false;
        value.type = REG_DWORD;
        for (int i = 0; i < 4; ++i)
            value.bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }

    // The bytes after hex: or hex(N):, continued on the next lines after a trailing backslash.
    // The continued lines are appended to one text and trimmed at its end only, so that the
    // work grows with the value's length (a long value runs over many thousand lines).
    bool parseHex(std::wstring data, regFileValue& value)
    {
        const size_t firstLine = index_;
        std::wstring next;
        for (;;) {
            trimRight(data);
            if (data.empty() || data.back() != L'\\')
                break;
            data.pop_back();
            if (!lines_.next(next))
                return failAt(firstLine, L"the file ends inside a continued hex value");
            size_t start = 0;
            while (start < next.size() && isBlank(next[start]))
                ++start;
            data.append(next, start, std::wstring::npos);
        }
        size_t at = 0;
        skipBlanks(data, at);
        if (at == data.size())
            return true; // no bytes
        for (;;) {
            skipBlanks(data, at);
            int digits = 0, byte = 0;
            for (; at < data.size() && hexDigit(data[at]) >= 0 && digits < 3; ++at, ++digits)
                byte = (byte << 4) | hexDigit(data[at]);
            if (digits == 0 || digits > 2)
                return failAt(firstLine, L"bad hex bytes (each byte is one or two hex digits, separated by commas)");
            value.bytes += static_cast<char>(byte);
            skipBlanks(data, at);
            if (at == data.size())
                return true;
            if (data[at] != L',')
                return failAt(firstLine, L"bad hex bytes (each byte is one or two hex digits, separated by commas)");
            ++at;
        }
    }

    static void appendWide(const std::wstring& text, std::string& bytes)
    {
        for (wchar_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>((c >> 8) & 0xFF);
        }
    }

    lineCursor& lines_;
    regFileKeys& keys_;
    size_t index_ = 0; // of the line being read, 0 for the first
    std::wstring error_;
};

} // namespace

BOOL regFileReader::parse(const std::string& bytes, regFileKeys& keys, std::wstring& error)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE) {
        error = L"line 1: the header line \"" + std::wstring(kRegFileHeader) +
                L"\" in UTF-16LE with its byte order mark is missing";
        return FALSE;
    }
    if (bytes.size() % 2 != 0) {
        error = L"the file ends in the middle of a character (cut short?)";
        return FALSE;
    }
    std::wstring text;
    text.reserve(bytes.size() / 2 - 1);
    byteCursor characters(bytes.data() + 2, bytes.size() - 2); // after the byte order mark
    while (characters.left() > 0)
        text += static_cast<wchar_t>(characters.readWord());
    lineCursor lines(text);
    std::wstring header;
    if (!lines.next(header) || trimmedRight(header) != kRegFileHeader) {
        error = L"line 1: the header line \"" + std::wstring(kRegFileHeader) + L"\" is missing";
        return FALSE;
    }
    // A last line without its line end (typed without a final Enter) is read as any other; a
    // continued hex value cut after its backslash is refused by the value's reader.
    regFileKeys result;
    lineParser parser(lines, result);
    if (!parser.parse()) {
        error = parser.error();
        return FALSE;
    }
    keys.swap(result);
    return TRUE;
}
