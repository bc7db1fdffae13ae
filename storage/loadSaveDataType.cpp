#include "storage/loadSaveDataType.h"

#include "containers/hashMap.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/stubString.h"
#include "storage/memoryBuffer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

namespace {

const char countName[] = "LoadSaveSetItemCount";
const size_t wideBufferChars = 260;

typedef hashMap<stubString, const wchar_t*, unsigned int, unsigned int> dllMapType;

// ---- writing ----

// Every append is checked: a text that could not be written whole (no memory) is reported by
// ok(), never passed off as the whole text.
class lineWriter {
public:
    explicit lineWriter(memoryBuffer& out) : out_(out) {}

    bool ok() const { return ok_; }

    void line(const char* name, const char* tag, const char* value)
    {
        put(name);
        put(tag);
        put(value);
        put("\r\n");
    }
    void dword(const char* name, DWORD value)
    {
        char text[16];
        snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
        line(name, ":dw:", text);
    }
    void decimal(const char* name, const char* tag, long value)
    {
        char text[16];
        snprintf(text, sizeof text, "%ld", value);
        line(name, tag, text);
    }
    // The low byte of each character, up to the first character whose low byte is 0 (in the
    // 8-bit text that is its end, as for the reader) or maxChars characters. A low byte of LF
    // or CR would split the line, so such a character is written as "?": it would not survive
    // the 8-bit text anyway, and the lines after it must.
    void text(const char* name, const wchar_t* text, size_t maxChars)
    {
        put(name);
        put(":sstring:");
        for (size_t i = 0; text && i < maxChars; ++i) {
            char byte = static_cast<char>(text[i] & 0xFF);
            if (byte == '\0')
                break;
            if (byte == '\n' || byte == '\r')
                byte = '?';
            ok_ = out_.append(&byte, 1) && ok_;
        }
        put("\r\n");
    }

private:
    void put(const char* text) { ok_ = out_.appendText(text) && ok_; }

    memoryBuffer& out_;
    bool ok_ = true;
};

// "%s-%u": the name of element index of an item.
std::string elementName(const char* name, unsigned int index)
{
    return std::string(name) + "-" + std::to_string(index);
}

void writeItem(lineWriter& out, const loadSaveDataType& item)
{
    const char* name = item.name;
    void* address = item.address;
    if (!address)
        return;
    switch (item.typeCode) {
    case loadSaveBool:
        out.line(name, ":b:", *static_cast<const BYTE*>(address) ? "true" : "false");
        break;
    case loadSaveShort:
        out.decimal(name, ":s:", *static_cast<const short*>(address));
        break;
    case loadSaveInt:
        out.decimal(name, ":i:", *static_cast<const int*>(address));
        break;
    case loadSaveDword:
        out.dword(name, *static_cast<const DWORD*>(address));
        break;
    case loadSaveEnum:
        out.decimal(name, ":en:", *static_cast<const int*>(address));
        break;
    case loadSaveHandle: {
        // As the platform's %p prints a 64-bit pointer: 16 upper-case hexadecimal digits.
        char text[24];
        snprintf(text, sizeof text, "0x%016llX",
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(*static_cast<HANDLE*>(address))));
        out.line(name, ":handle:", text);
        break;
    }
    case loadSaveFileTime: {
        const FILETIME& time = *static_cast<const FILETIME*>(address);
        char text[32];
        snprintf(text, sizeof text, "0x%08lx 0x%08lx", static_cast<unsigned long>(time.dwHighDateTime),
                 static_cast<unsigned long>(time.dwLowDateTime));
        out.line(name, ":filetime:", text);
        break;
    }
    case loadSaveWCharBuffer:
        out.text(name, static_cast<const wchar_t*>(address), wideBufferChars);
        break;
    case loadSaveStubString: {
        const stubString& text = *static_cast<const stubString*>(address);
        out.text(name, static_cast<const wchar_t*>(text), static_cast<size_t>(text.GetLength()));
        break;
    }
    case loadSaveStringList: {
        const CVector<stubString*>& list = *static_cast<const CVector<stubString*>*>(address);
        unsigned int count = list.GetCount();
        out.dword(name, count);
        for (unsigned int i = 0; i < count; ++i) {
            const stubString* text = list.GetAt(i);
            out.text(elementName(name, i).c_str(), text ? static_cast<const wchar_t*>(*text) : L"",
                     text ? static_cast<size_t>(text->GetLength()) : 0);
        }
        break;
    }
    case loadSaveUIntList: {
        const CStubVector<unsigned int>& list = *static_cast<const CStubVector<unsigned int>*>(address);
        unsigned int count = list.GetCount();
        out.dword(name, count);
        for (unsigned int i = 0; i < count; ++i)
            out.dword(elementName(name, i).c_str(), list.GetAt(i));
        break;
    }
    case loadSaveDllMap: {
        const dllMapType& map = *static_cast<const dllMapType*>(address);
        out.dword(name, map.GetCount());
        unsigned int i = 0;
        for (auto position = map.GetStartPosition(); position; ++i) {
            stubString key;
            unsigned int number = 0;
            map.GetNextAssoc(position, key, number);
            std::string element = elementName(name, i);
            out.text(element.c_str(), static_cast<const wchar_t*>(key), static_cast<size_t>(key.GetLength()));
            out.dword(element.c_str(), number);
        }
        break;
    }
    default:
        break;
    }
}

// ---- reading ----

// One line of the text: name, type word and value, each bounded by the line.
struct itemLine {
    std::string name;
    std::string type;
    std::string value;
};

class lineReader {
public:
    lineReader(const char* text, size_t bytes) : text_(text), end_(text ? bytes : 0) {}

    bool atEnd() const { return at_ >= end_; }

    // The name of the next line, without consuming it.
    bool peekName(std::string& name) const
    {
        if (atEnd())
            return false;
        size_t lineEnd = findLineEnd();
        size_t colon = find(':', at_, lineEnd);
        name.assign(text_ + at_, (colon < lineEnd ? colon : trimCr(at_, lineEnd)) - at_);
        return true;
    }

    bool next(itemLine& line)
    {
        if (atEnd())
            return false;
        size_t lineEnd = findLineEnd();
        size_t contentEnd = trimCr(at_, lineEnd);
        size_t nameEnd = find(':', at_, contentEnd);
        line.name.assign(text_ + at_, nameEnd - at_);
        line.type.clear();
        line.value.clear();
        if (nameEnd < contentEnd) {
            size_t typeEnd = find(':', nameEnd + 1, contentEnd);
            line.type.assign(text_ + nameEnd + 1, typeEnd - nameEnd - 1);
            if (typeEnd < contentEnd)
                line.value.assign(text_ + typeEnd + 1, contentEnd - typeEnd - 1);
        }
        at_ = lineEnd < end_ ? lineEnd + 1 : end_;
        return true;
    }

private:
    size_t find(char wanted, size_t from, size_t to) const
    {
        const void* hit = from < to ? memchr(text_ + from, wanted, to - from) : nullptr;
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_) : to;
    }
    // The position of the LF that ends the current line, or the end of the text.
    size_t findLineEnd() const { return find('\n', at_, end_); }
    // A CR just before the line end is not part of the value.
    size_t trimCr(size_t from, size_t lineEnd) const
    {
        return lineEnd > from && text_[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
    }

    const char* text_;
    size_t end_;
    size_t at_ = 0;
};

// The value of a line converted by its type word.
struct lineValue {
    enum kind { none, integer, floating, text } kind = none;
    unsigned long long number = 0;
    double real = 0;
};

lineValue convert(const itemLine& line)
{
    lineValue result;
    const std::string& type = line.type;
    const char* value = line.value.c_str();
    if (type == "b") {
        result.kind = lineValue::integer;
        result.number = line.value == "true" ? 1 : 0;
    } else if (type == "s" || type == "i" || type == "en") {
        result.kind = lineValue::integer;
        result.number = static_cast<unsigned long long>(strtoll(value, nullptr, 10));
    } else if (type == "f" || type == "d") {
        result.kind = lineValue::floating;
        result.real = strtod(value, nullptr);
    } else if (type == "w" || type == "dw" || type == "sz" || type == "handle" || type == "ptr" || type == "colorref") {
        result.kind = lineValue::integer;
        result.number = strtoull(value, nullptr, 16);
    } else if (type == "filetime") {
        char* rest = nullptr;
        unsigned long long high = strtoull(value, &rest, 16);
        unsigned long long low = strtoull(rest, nullptr, 16);
        result.kind = lineValue::integer;
        result.number = (high & 0xFFFFFFFFull) << 32 | (low & 0xFFFFFFFFull);
    } else if (type == "sstring" || type == "str" || type == "cstring") {
        result.kind = lineValue::text;
    }
    return result;
}

// Text values: from the ANSI code page to UTF-16.
bool widen(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    // The wide form of a text ends at its first NUL, as every text of the settings model.
    wide.resize(wcslen(wide.c_str()));
    return true;
}

// Reads one line expected under name; true when it was there and named so.
bool readNamed(lineReader& in, const char* name, lineValue& value, std::wstring* text, bool& ended)
{
    itemLine line;
    if (!in.next(line)) {
        ended = true;
        return false;
    }
    if (line.name != name)
        return false;
    value = convert(line);
    if (value.kind == lineValue::text && text && !widen(line.value, *text))
        return false;
    return true;
}

// Reads a count line; 0 when misnamed or not a number.
DWORD readCount(lineReader& in, const char* name, bool& ended)
{
    lineValue value;
    if (!readNamed(in, name, value, nullptr, ended) || value.kind != lineValue::integer)
        return 0;
    return static_cast<DWORD>(value.number);
}

void storeNumber(const loadSaveDataType& item, const lineValue& value)
{
    if (value.kind != lineValue::integer)
        return;
    unsigned long long number = value.number;
    void* address = item.address;
    switch (item.typeCode) {
    case loadSaveBool: // a 1-byte flag: only its byte is set
        *static_cast<BYTE*>(address) = (number & 0xFF) != 0 ? 1 : 0;
        break;
    case loadSaveShort:
        *static_cast<short*>(address) = static_cast<short>(number);
        break;
    case loadSaveInt:
    case loadSaveEnum:
        *static_cast<int*>(address) = static_cast<int>(number);
        break;
    case loadSaveDword:
        *static_cast<DWORD*>(address) = static_cast<DWORD>(number);
        break;
    case loadSaveHandle:
        *static_cast<HANDLE*>(address) = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(number));
        break;
    case loadSaveFileTime: {
        FILETIME& time = *static_cast<FILETIME*>(address);
        time.dwHighDateTime = static_cast<DWORD>(number >> 32);
        time.dwLowDateTime = static_cast<DWORD>(number);
        break;
    }
    default:
        break;
    }
}

void zero(const loadSaveDataType& item)
{
    switch (item.typeCode) {
    case loadSaveBool:
        *static_cast<BYTE*>(item.address) = 0;
        break;
    case loadSaveShort:
        *static_cast<short*>(item.address) = 0;
        break;
    case loadSaveInt:
    case loadSaveEnum:
        *static_cast<int*>(item.address) = 0;
        break;
    case loadSaveDword:
        *static_cast<DWORD*>(item.address) = 0;
        break;
    default:
        break;
    }
}

void emptyStringList(CVector<stubString*>& list)
{
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        delete list.GetAt(i);
    list.RemoveAll();
}

// Appends an element read from the text. A full list first gets room for twice its elements:
// grown by one element per line, as its own appends grow it, a list read from a long text would
// copy its array again for every line. The room follows the elements actually read, never the
// count the text claims.
template <typename List, typename Element> bool appendElement(List& list, const Element& element)
{
    const unsigned int count = list.GetCount();
    if (count == list.GetCapacity() && count > 0 && count < 0x80000000u)
        list.Reserve(2 * count); // no room: Add grows it by one as before
    return list.Add(element) == vectorSuccess;
}

// Reads the lines of one item; false when the text ended before a line it needed, or when an
// element that was read could not be kept (no memory): the item does not hold what the text
// says.
bool readItem(lineReader& in, const loadSaveDataType& item)
{
    bool ended = false;
    bool kept = true;
    const char* name = item.name;
    void* address = item.address;
    lineValue value;
    std::wstring text;
    if (!address) { // nothing to set: consume the item's own line
        itemLine line;
        return in.next(line);
    }
    switch (item.typeCode) {
    case loadSaveStringList: {
        CVector<stubString*>& list = *static_cast<CVector<stubString*>*>(address);
        DWORD count = readCount(in, name, ended);
        emptyStringList(list);
        for (DWORD i = 0; i < count && !ended; ++i) {
            text.clear();
            bool named = readNamed(in, elementName(name, i).c_str(), value, &text, ended);
            if (ended)
                break;
            stubString* element = new stubString(named && value.kind == lineValue::text ? text.c_str() : L"");
            if (!appendElement(list, element)) {
                delete element;
                kept = false;
                break;
            }
        }
        break;
    }
    case loadSaveUIntList: {
        CStubVector<unsigned int>& list = *static_cast<CStubVector<unsigned int>*>(address);
        DWORD count = readCount(in, name, ended);
        list.RemoveAll();
        for (DWORD i = 0; i < count && !ended; ++i) {
            if (readNamed(in, elementName(name, i).c_str(), value, nullptr, ended) && value.kind == lineValue::integer &&
                !appendElement(list, static_cast<unsigned int>(value.number))) {
                kept = false;
                break;
            }
        }
        break;
    }
    case loadSaveDllMap: {
        dllMapType& map = *static_cast<dllMapType*>(address);
        DWORD count = readCount(in, name, ended);
        map.RemoveAll();
        for (DWORD i = 0; i < count && !ended; ++i) {
            std::string element = elementName(name, i);
            text.clear();
            bool keyRead = readNamed(in, element.c_str(), value, &text, ended) && value.kind == lineValue::text;
            if (ended)
                break;
            lineValue number;
            bool numberRead =
                readNamed(in, element.c_str(), number, nullptr, ended) && number.kind == lineValue::integer;
            if (keyRead && numberRead) {
                if (!map.SetAt(text.c_str(), static_cast<unsigned int>(number.number))) { // no entry could be made
                    kept = false;
                    break;
                }
            }
        }
        break;
    }
    case loadSaveWCharBuffer:
    case loadSaveStubString:
        if (readNamed(in, name, value, &text, ended) && value.kind == lineValue::text) {
            if (item.typeCode == loadSaveStubString) {
                *static_cast<stubString*>(address) = text.c_str();
            } else {
                wchar_t* buffer = static_cast<wchar_t*>(address);
                size_t length = text.size() < wideBufferChars - 1 ? text.size() : wideBufferChars - 1;
                wmemcpy(buffer, text.data(), length);
                buffer[length] = L'\0';
            }
        }
        break;
    default:
        zero(item);
        if (readNamed(in, name, value, nullptr, ended))
            storeNumber(item, value);
        break;
    }
    return !ended && kept;
}

bool readItemText(loadSaveDataTypeSet& set, lineReader& in)
{
    bool ended = false;
    DWORD count = readCount(in, countName, ended);
    if (ended)
        return false;
    for (DWORD k = 0; k < count; ++k) {
        std::string name;
        if (!in.peekName(name))
            return false;
        const loadSaveDataType* item = findItem(set, name.c_str(), k);
        // A line that names no item is never consumed: every further pass would meet it again,
        // so the reading stops here and the items still to come keep their values. The text was
        // damaged or is not this set's: say so.
        if (!item)
            return false;
        if (!readItem(in, *item))
            return false;
    }
    return true;
}

} // namespace

loadSaveDataType::loadSaveDataType(unsigned int typeCode, const wchar_t* wideName, void* address,
                                   unsigned __int64 value1, unsigned __int64 value2)
    : typeCode(typeCode), name(nullptr), address(address), value1(value1), value2(value2)
{
    size_t length = wideName ? wcslen(wideName) : 0;
    name = new (std::nothrow) char[length + 1];
    if (!name)
        return;
    for (size_t i = 0; i < length; ++i)
        name[i] = static_cast<char>(wideName[i] & 0xFF);
    name[length] = '\0';
}

loadSaveDataType::~loadSaveDataType()
{
    delete[] name;
}

loadSaveDataTypeSet::~loadSaveDataTypeSet()
{
    removeAllItems();
}

void loadSaveDataTypeSet::removeAllItems()
{
    for (unsigned int i = 0; i < GetCount(); ++i)
        delete GetAt(i);
    RemoveAll();
}

bool addItem(loadSaveDataTypeSet& set, unsigned int typeCode, const wchar_t* name, void* address,
             unsigned __int64 value1, unsigned __int64 value2)
{
    loadSaveDataType* item = new (std::nothrow) loadSaveDataType(typeCode, name, address, value1, value2);
    if (!item || !item->isValid() || set.Add(item) != vectorSuccess) {
        delete item;
        return false;
    }
    return true;
}

const loadSaveDataType* findItem(const loadSaveDataTypeSet& set, const char* name, unsigned int hint)
{
    if (!name)
        return nullptr;
    const loadSaveDataType* hinted = set.GetAt(hint);
    if (hinted && strcmp(hinted->name, name) == 0)
        return hinted;
    for (unsigned int i = 0; i < set.GetCount(); ++i) {
        const loadSaveDataType* item = set.GetAt(i);
        if (item && strcmp(item->name, name) == 0)
            return item;
    }
    return nullptr;
}

bool writeItems(const loadSaveDataTypeSet& set, memoryBuffer& buffer)
{
    // No memory for an element name: the text is short
    return outOfMemoryFails(false, [&] {
        lineWriter out(buffer);
        out.dword(countName, set.GetCount());
        for (unsigned int i = 0; i < set.GetCount(); ++i) {
            const loadSaveDataType* item = set.GetAt(i);
            if (item)
                writeItem(out, *item);
        }
        return out.ok();
    });
}

bool writeItemsToText(const loadSaveDataTypeSet& set, stubString& text)
{
    // A short text is not appended: the string keeps what it held.
    memoryBuffer buffer;
    return writeItems(set, buffer) && appendItemText(text, buffer);
}

bool writeItemLine(memoryBuffer& buffer, unsigned int typeCode, const wchar_t* name, const void* address)
{
    // No memory for an element name
    return outOfMemoryFails(false, [&] {
        // The item only lends the address to the writer, which reads through it.
        const loadSaveDataType item(typeCode, name, const_cast<void*>(address), 0, 0);
        if (!item.isValid())
            return false;
        lineWriter out(buffer);
        writeItem(out, item);
        return out.ok();
    });
}

bool appendItemText(stubString& text, const memoryBuffer& buffer)
{
    return outOfMemoryFails(false, [&] {
        std::string narrow(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
        std::wstring wide;
        if (!widen(narrow, wide))
            return false;
        text += wide.c_str();
        return true;
    });
}

bool readItems(loadSaveDataTypeSet& set, const char* text, size_t bytes)
{
    // No memory for a line: what was read stays, the rest was not read
    return outOfMemoryFails(false, [&] {
        lineReader in(text, bytes);
        return readItemText(set, in);
    });
}

bool readItems(loadSaveDataTypeSet& set, const memoryBuffer& buffer)
{
    return readItems(set, reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
}

bool readItemsFromText(loadSaveDataTypeSet& set, const wchar_t* text)
{
    if (!text)
        return false;
    size_t length = wcslen(text);
    if (length > INT_MAX)
        return false;
    return outOfMemoryFails(false, [&] {
        std::string narrow;
        if (length) {
            int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
            if (bytes <= 0)
                return false;
            narrow.resize(static_cast<size_t>(bytes));
            WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &narrow[0], bytes, nullptr, nullptr);
        }
        return readItems(set, narrow.data(), narrow.size());
    });
}
