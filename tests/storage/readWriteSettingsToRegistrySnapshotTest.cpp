// The registry back-end's snapshot of its key: every read answers and leaves the same bytes as
// the reads that ask the registry, lists keep their walk orders, a write through the object
// is seen by its next read, and one walk serves every read of a preloaded object.
#include "storage/registryBackEndFixture.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "storage/CPersistMapStringToUInt.h"
#include "storage/CPersistStringArray.h"
#include "support/RegistryCallCounter.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using vxtest::dwordBytes;
using vxtest::entries;
using vxtest::RegistryBackEnd;
using vxtest::StringList;
using vxtest::walk;
using vxtest::wideBytes;

namespace {

std::string hex(const void* data, size_t bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned char b = static_cast<const unsigned char*>(data)[i];
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string narrow(const std::wstring& text)
{
    std::string result(text.size() * 4 + 1, '\0');
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &result[0], static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(bytes > 0 ? static_cast<size_t>(bytes - 1) : 0);
    return result;
}

std::string textBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

struct StoredValue {
    std::wstring name;
    DWORD type;
    std::string bytes;
};

// Values of every shape a read can meet. Names and data that do not fit the walk's buffers
// (260 characters, 520 bytes) are among them.
std::vector<StoredValue> valuesOfEveryShape()
{
    return {
        {L"dword", REG_DWORD, dwordBytes(0x11223344)},
        {L"word", REG_DWORD, std::string("\x21\x43", 2)},
        {L"qword", REG_DWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {L"bigEndian", REG_DWORD_BIG_ENDIAN, dwordBytes(0x01020304)},
        {L"oneByte", REG_BINARY, std::string(1, '\x7F')},
        {L"threeBytes", REG_BINARY, std::string("\x01\x02\x03", 3)},
        {L"nineBytes", REG_BINARY, std::string(9, '\x11')},              // longer than every scalar
        {L"emptyBinary", REG_BINARY, std::string()},                     // no data at all
        {L"emptyText", REG_SZ, std::string()},                           // a text without bytes
        {L"textOne", REG_SZ, wideBytes(L"1", 2)},                        // read as a number: 49
        {L"textWithoutNul", REG_SZ, textBytes(L"ab")},                   // the registry may add a NUL
        {L"textOddLength", REG_SZ, std::string("a\0b", 3)},              // half a character at the end
        {L"textOneByte", REG_SZ, std::string("x", 1)},                   // a single byte of text
        {L"textInnerNul", REG_SZ, textBytes(std::wstring(L"a\0bc", 4))}, // NUL inside, none at the end
        {L"expandText", REG_EXPAND_SZ, wideBytes(L"%TEMP%\\x", 9)},
        {L"multiText", REG_MULTI_SZ, wideBytes(std::wstring(L"a\0b", 3), 5)},
        {L"multiWithoutNul", REG_MULTI_SZ, textBytes(L"ab")},
        {L"text259", REG_SZ, wideBytes(std::wstring(259, L'n'), 260)},  // 520 bytes: fits the walk
        {L"text260", REG_SZ, wideBytes(std::wstring(260, L'o'), 261)},  // 522 bytes: not listed
        {L"text300", REG_SZ, wideBytes(std::wstring(300, L'p'), 301)},  // read by a second query
        {L"fullBuffer", REG_SZ, textBytes(std::wstring(260, L'q'))},    // 260 characters, no NUL
        {L"pathBuffer", REG_SZ, wideBytes(L"C:\\logs\\hook.txt", 260)}, // a whole 260-character buffer
        {L"paddedBuffer", REG_SZ, wideBytes(L"C:\\padded", 261)},       // the buffer and one more NUL
        {L"binary520", REG_BINARY, std::string(520, '\x42')},
        {L"binary521", REG_BINARY, std::string(521, '\x43')},
        {std::wstring(259, L'N'), REG_DWORD, dwordBytes(259)}, // the longest name the walk lists
        {std::wstring(260, L'M'), REG_DWORD, dwordBytes(260)}, // one character more: not listed
        {std::wstring(300, L'L') + L"x", REG_SZ, wideBytes(L"long name", 10)},
        {L"MixedCase", REG_DWORD, dwordBytes(7)},
        {L"", REG_SZ, wideBytes(L"the key's default value", 24)},
    };
}

// Names whose letters are not all ASCII: the registry's case folding of them is its own.
std::vector<StoredValue> valuesWithOtherLetters()
{
    return {
        {L"caf\u00E9", REG_DWORD, dwordBytes(0xCAFE)},
        {L"\u212Aelvin", REG_DWORD, dwordBytes(0x4B)}, // KELVIN SIGN: folds onto an ASCII k
        {L"stra\u00DFe", REG_SZ, wideBytes(L"street", 7)},
    };
}

std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// One read: its result and the bytes of its target afterwards, as a text.
typedef std::function<std::string(readWriteSettingsToRegistry&, const std::wstring& name)> Read;

template <typename T> Read scalarRead(bool (readWriteSettingsToRegistry::*read)(const wchar_t*, T&))
{
    return [read](readWriteSettingsToRegistry& s, const std::wstring& name) {
        T target;
        std::memset(&target, 0xA5, sizeof target);
        const bool ok = (s.*read)(name.c_str(), target);
        return std::string(ok ? "true " : "false ") + hex(&target, sizeof target);
    };
}

Read wideBufferRead(DWORD chars)
{
    return [chars](readWriteSettingsToRegistry& s, const std::wstring& name) {
        // Guard characters on both sides show a write outside the buffer.
        std::vector<wchar_t> memory(chars + 4, static_cast<wchar_t>(0xA5A5));
        const bool ok = s.readWCharBuffer(name.c_str(), memory.data() + 2, chars);
        return std::string(ok ? "true " : "false ") + hex(memory.data(), memory.size() * sizeof(wchar_t));
    };
}

Read narrowBufferRead(DWORD bytes)
{
    return [bytes](readWriteSettingsToRegistry& s, const std::wstring& name) {
        std::vector<char> memory(bytes + 4, '\xA5');
        const bool ok = s.readCharBuffer(narrow(name).c_str(), memory.data() + 2, bytes);
        return std::string(ok ? "true " : "false ") + hex(memory.data(), memory.size());
    };
}

const std::vector<std::pair<const char*, Read>>& everyRead()
{
    static const std::vector<std::pair<const char*, Read>> reads = {
        {"readWord", scalarRead(&readWriteSettingsToRegistry::readWord)},
        {"readDword", scalarRead(&readWriteSettingsToRegistry::readDword)},
        {"readUInt", scalarRead(&readWriteSettingsToRegistry::readUInt)},
        {"readInt", scalarRead(&readWriteSettingsToRegistry::readInt)},
        {"readInt64", scalarRead(&readWriteSettingsToRegistry::readInt64)},
        {"readUInt64", scalarRead(&readWriteSettingsToRegistry::readUInt64)},
        {"readTimeT", scalarRead(&readWriteSettingsToRegistry::readTimeT)},
        {"readDouble", scalarRead(&readWriteSettingsToRegistry::readDouble)},
        {"readBinary64", scalarRead(&readWriteSettingsToRegistry::readBinary64)},
        {"readWChar", scalarRead(&readWriteSettingsToRegistry::readWChar)},
        {"readUChar", scalarRead(&readWriteSettingsToRegistry::readUChar)},
        {"readChar", scalarRead(&readWriteSettingsToRegistry::readChar)},
        {"readStubString",
         [](readWriteSettingsToRegistry& s, const std::wstring& name) {
             stubString text(L"default");
             const bool ok = s.readStubString(name.c_str(), text);
             return std::string(ok ? "true " : "false ") + hex(text.c_str(), text.GetLength() * sizeof(wchar_t));
         }},
        {"readCString",
         [](readWriteSettingsToRegistry& s, const std::wstring& name) {
             CString text(L"default");
             const bool ok = s.readCString(name.c_str(), text);
             const wchar_t* chars = text;
             return std::string(ok ? "true " : "false ") + hex(chars, text.GetLength() * sizeof(wchar_t));
         }},
        {"readStubStringA",
         [](readWriteSettingsToRegistry& s, const std::wstring& name) {
             stubString text(L"default");
             const bool ok = s.readStubStringA(narrow(name).c_str(), text);
             return std::string(ok ? "true " : "false ") + hex(text.c_str(), text.GetLength() * sizeof(wchar_t));
         }},
        {"readWCharBuffer 260", wideBufferRead(260)},
        {"readWCharBuffer 8", wideBufferRead(8)},
        {"readWCharBuffer 2", wideBufferRead(2)},
        {"readWCharBuffer 1", wideBufferRead(1)},
        {"readWCharBuffer 0", wideBufferRead(0)},
        {"readWCharBuffer null",
         [](readWriteSettingsToRegistry& s, const std::wstring& name) {
             return std::string(s.readWCharBuffer(name.c_str(), nullptr, 260) ? "true" : "false");
         }},
        {"readCharBuffer 260", narrowBufferRead(260)},
        {"readCharBuffer 3", narrowBufferRead(3)},
    };
    return reads;
}

// The names read: every stored one, in its own case, upper and lower case, and names that are
// not stored.
std::vector<std::wstring> namesToRead(const std::vector<StoredValue>& stored)
{
    std::vector<std::wstring> names;
    for (const StoredValue& value : stored) {
        names.push_back(value.name);
        names.push_back(upper(value.name));
        names.push_back(lower(value.name));
    }
    for (const wchar_t* missing : {L"missing", L"MISSING", L"dwor", L"dwordx", L"mixedcas", L"cafe", L"kelvin",
                                   L"KELVIN", L"strasse", L"CAF\u00C9"})
        names.push_back(missing);
    names.push_back(std::wstring(261, L'M'));
    return names;
}

} // namespace

class RegistrySnapshot : public RegistryBackEnd {
protected:
    // The three ways a reader reads: asking the registry every time, from the snapshot that its
    // first list read takes, from the snapshot that preloadValues took.
    static const int kReadingModes = 3;
    static const char* modeName(int mode)
    {
        return mode == 0 ? "asking the registry" : mode == 1 ? "snapshot of the first list read" : "preloaded";
    }
    void pointAtKey(readWriteSettingsToRegistry& reader, int mode) const
    {
        reader.setKey(key);
        reader.useValueSnapshot(mode != 0);
        if (mode == 2)
            reader.preloadValues();
    }

    void store(const std::vector<StoredValue>& values)
    {
        for (const StoredValue& value : values)
            putRaw(value.name, value.type, value.bytes);
    }

    // A reader that asks the registry for every read, and one that answers from its snapshot.
    void expectEveryReadTheSame(const std::vector<std::wstring>& names)
    {
        readWriteSettingsToRegistry asking;
        asking.setKey(key);
        asking.useValueSnapshot(false);
        readWriteSettingsToRegistry preloaded;
        preloaded.setKey(key);
        ASSERT_TRUE(preloaded.preloadValues());
        // A snapshot taken by a list read serves the later reads in the same way.
        readWriteSettingsToRegistry listedFirst;
        listedFirst.setKey(key);
        readWriteSettings::valueNameMap listed(10);
        listedFirst.enumValueNames(L"", listed);
        for (const std::wstring& name : names) {
            for (const auto& read : everyRead()) {
                const std::string want = read.second(asking, name);
                EXPECT_EQ(want, read.second(preloaded, name))
                    << read.first << " of \"" << narrow(name.substr(0, 40)) << "\" (" << name.size() << " characters)";
                EXPECT_EQ(want, read.second(listedFirst, name))
                    << read.first << " of \"" << narrow(name.substr(0, 40)) << "\" after a list read";
            }
        }
    }
};

TEST_F(RegistrySnapshot, EveryReadGivesTheRegistrysAnswerAndLeavesTheSameBytes)
{
    const std::vector<StoredValue> stored = valuesOfEveryShape();
    store(stored);
    expectEveryReadTheSame(namesToRead(stored));
}

// With names of other letters in the key, a name that the snapshot does not hold is left to
// the registry, whose case folding may match it.
TEST_F(RegistrySnapshot, KeysWithNamesOfOtherLettersGiveTheRegistrysAnswersToo)
{
    std::vector<StoredValue> stored = valuesOfEveryShape();
    for (const StoredValue& value : valuesWithOtherLetters())
        stored.push_back(value);
    store(stored);
    expectEveryReadTheSame(namesToRead(stored));
}

TEST_F(RegistrySnapshot, AnEmptyKeyAndAReaderWithoutAKeyAnswerAsBefore)
{
    expectEveryReadTheSame(namesToRead(valuesOfEveryShape()));

    readWriteSettingsToRegistry keyless;
    EXPECT_FALSE(keyless.preloadValues());
    readWriteSettings::valueNameMap names(10);
    EXPECT_TRUE(keyless.enumValueNames(L"", names));
    EXPECT_EQ(0u, names.GetCount());
    DWORD value = 3;
    EXPECT_FALSE(keyless.readDword(L"dword", value));
    EXPECT_EQ(3u, value);
}

// Every list read of one object, against the same reads each asking the registry, and the
// listing against a walk of the test's own (260-character names, 520-byte data, a value that
// does not fit skipped, names set into the map in the order of the walk).
TEST_F(RegistrySnapshot, ListsGiveTheSameEntriesInTheSameOrder)
{
    store(valuesOfEveryShape());
    for (unsigned int i : {0u, 2u, 5u, 11u, 12u, 30u})
        putRawText(L"[paths]SS" + std::to_wstring(i), L"path" + std::to_wstring(i)); // gaps between
    putRawText(L"[paths]SS7", std::wstring(300, L'x'));                              // too long: not listed
    putRawText(L"[Paths]SS9", L"other case");                                        // not under the prefix
    putRawText(L"[paths]SSx", L"not a number");
    putRaw(L"[paths]SS40", REG_BINARY, std::string("\x41\x00\x42", 3)); // any type: its text
    putRawDword(L"[flags]I0", 1);
    putRawDword(L"[flags]I3", 4);
    putRawText(L"[flags]I5", L"1");                           // a text: its bytes, 49
    putRaw(L"[flags]I6", REG_BINARY, std::string(8, '\x01')); // too long for a DWORD
    putRaw(L"[flags]I7", REG_BINARY, std::string(1, '\x09')); // shorter: its first byte
    putRawDword(L"[flags]I-1", 8);                            // no usable index
    putRawDword(L"[flags]I1000", 9);                          // beyond the longest list
    putRawText(L"[names]S0", L"first");
    putRawText(L"[names]S3", L"fourth");
    putRawText(L"[names]S1", L"first"); // a duplicate
    putRawText(L"[map]S0", L"a");
    putRawDword(L"[map]I0", 5);
    putRawText(L"[map]S2", L"c");
    putRawDword(L"[map]I2", 7);
    putRawText(L"[map]S4", L"no number");
    putRawDword(L"vec_NumItems", 4);
    putRawText(L"vec_0", L"zero");
    putRawText(L"vec_2", L"");
    putRawText(L"vec_3", L"three");
    putRawText(L"[dll]S0", L"a.dll");
    putRawDword(L"[dll]I0", 1);
    putRawText(L"[dll]S1", L"b.dll");
    putRawDword(L"[dll]I1", 2);
    putRawText(L"[dll]S3", L"d.dll");
    for (int i = 0; i < 12; ++i)
        putRawText(L"[uiGlobalHookDLLs]SS" + std::to_wstring(i), L"item" + std::to_wstring(i));

    // Everything a list read gives, as texts in order.
    auto readLists = [](readWriteSettingsToRegistry& s) {
        std::vector<std::wstring> out;
        for (const wchar_t* prefix : {L"", L"[paths]SS", L"[flags]I", L"[dll]", L"[uiGlobalHookDLLs]SS", L"nothing"}) {
            readWriteSettings::valueNameMap names(10);
            s.enumValueNames(prefix, names);
            out.push_back(L"names " + std::wstring(prefix));
            for (const std::wstring& name : walk(names))
                out.push_back(name);
        }
        for (const wchar_t* base : {L"paths", L"uiGlobalHookDLLs", L"flags", L"none"}) {
            StringList list;
            s.readStringArray(list, base);
            out.push_back(L"string array " + std::wstring(base));
            for (const std::wstring& text : list.texts())
                out.push_back(text);
            CStubVector<unsigned int> numbers;
            s.readUIntArray(numbers, base);
            out.push_back(L"unsigned array " + std::wstring(base));
            for (unsigned int i = 0; i < numbers.GetCount(); ++i)
                out.push_back(std::to_wstring(numbers.GetAt(i)));
        }
        std::vector<CString> vector;
        out.push_back(s.readStringVector(L"vec", vector) ? L"vector true" : L"vector false");
        for (const CString& item : vector)
            out.push_back(static_cast<const wchar_t*>(item));
        CPersistStringArray persisted;
        persisted.load(&s, FALSE, L"names");
        out.push_back(L"persistent array");
        for (INT_PTR i = 0; i < persisted.GetSize(); ++i)
            out.push_back(static_cast<const wchar_t*>(persisted.GetAt(i)));
        CPersistMapStringToUInt map;
        map.load(&s, L"map");
        readWriteSettings::dllMap dlls(10);
        s.readDllMap(dlls);
        out.push_back(L"dll map");
        for (const auto& entry : entries(dlls))
            out.push_back(entry.first + L"=" + std::to_wstring(entry.second));
        out.push_back(L"persistent map " + std::to_wstring(map.GetCount()));
        return out;
    };

    readWriteSettingsToRegistry asking;
    asking.setKey(key);
    asking.useValueSnapshot(false);
    const std::vector<std::wstring> want = readLists(asking);
    readWriteSettingsToRegistry lazy; // the first list read takes the snapshot
    lazy.setKey(key);
    EXPECT_EQ(want, readLists(lazy));
    readWriteSettingsToRegistry preloaded;
    preloaded.setKey(key);
    ASSERT_TRUE(preloaded.preloadValues());
    EXPECT_EQ(want, readLists(preloaded));
    EXPECT_EQ(want, readLists(preloaded)); // and again from the same snapshot

    // The listing as a walk of the test's own gives it.
    readWriteSettings::valueNameMap own(10);
    for (DWORD index = 0;; ++index) {
        wchar_t name[260];
        BYTE data[520];
        DWORD chars = 260, bytes = 520;
        const LONG status = RegEnumValueW(key, index, name, &chars, nullptr, nullptr, data, &bytes);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        own.SetAt(name, name);
    }
    readWriteSettings::valueNameMap listed(10);
    preloaded.enumValueNames(L"", listed);
    EXPECT_EQ(walk(own), walk(listed));
}

// The list of twelve names comes back in the name map's walk order however the object read it.
TEST_F(RegistrySnapshot, TwelveStringsComeBackInTheWalkOrderWithAndWithoutTheSnapshot)
{
    StringList list;
    for (int i = 0; i < 12; ++i)
        list.add((L"item" + std::to_wstring(i)).c_str());
    EXPECT_TRUE(settings.writeStringArray(nullptr, list, L"uiGlobalHookDLLs"));
    std::vector<std::wstring> expected;
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1})
        expected.push_back(L"item" + std::to_wstring(i));
    for (int mode = 0; mode < kReadingModes; ++mode) {
        SCOPED_TRACE(modeName(mode));
        readWriteSettingsToRegistry reader;
        pointAtKey(reader, mode);
        for (int round = 0; round < 2; ++round) {
            StringList read;
            EXPECT_TRUE(reader.readStringArray(read, L"uiGlobalHookDLLs"));
            EXPECT_EQ(expected, read.texts());
        }
    }
}

// Every write and delete through the object drops its snapshot: the next read sees it.
TEST_F(RegistrySnapshot, AReadAfterAWriteThroughTheObjectSeesTheWrite)
{
    struct Case {
        const char* what;
        std::function<void(readWriteSettingsToRegistry&)> change;
        std::function<bool(readWriteSettingsToRegistry&)> seen;
    };
    auto texts = [](readWriteSettingsToRegistry& s, const wchar_t* base) {
        StringList list;
        s.readStringArray(list, base);
        return list.texts();
    };
    auto numbers = [](readWriteSettingsToRegistry& s, const wchar_t* base) {
        CStubVector<unsigned int> values;
        s.readUIntArray(values, base);
        std::vector<unsigned int> out;
        for (unsigned int i = 0; i < values.GetCount(); ++i)
            out.push_back(values.GetAt(i));
        return out;
    };
    const Case cases[] = {
        {"writeDword", [](auto& s) { s.writeDword(nullptr, L"dword", 99); },
         [](auto& s) {
             DWORD v = 0;
             return s.readDword(L"dword", v) && v == 99;
         }},
        {"writeInt of a new value", [](auto& s) { s.writeInt(nullptr, L"newNumber", -5); },
         [](auto& s) {
             int v = 0;
             return s.readInt(L"NEWNUMBER", v) && v == -5;
         }},
        {"writeStubString", [](auto& s) { s.writeStubString(nullptr, L"text", stubString(L"changed")); },
         [](auto& s) {
             stubString v;
             return s.readStubString(L"text", v) && v == L"changed";
         }},
        {"writeCString", [](auto& s) { s.writeCString(nullptr, L"text", CString(L"cstring")); },
         [](auto& s) {
             CString v;
             return s.readCString(L"text", v) && v == L"cstring";
         }},
        {"writeStubStringA", [](auto& s) { s.writeStubStringA(nullptr, "text", stubString(L"narrow name")); },
         [](auto& s) {
             stubString v;
             return s.readStubString(L"text", v) && v == L"narrow name";
         }},
        {"writeStringA", [](auto& s) { s.writeStringA(nullptr, "text", "narrow"); },
         [](auto& s) {
             wchar_t v[8] = {};
             return s.readWCharBuffer(L"text", v, 8) && std::wstring(v) == L"narrow";
         }},
        {"writeWCharBuffer",
         [](auto& s) {
             wchar_t buffer[4] = L"abc";
             s.writeWCharBuffer(nullptr, L"text", buffer, 4);
         },
         [](auto& s) {
             wchar_t v[4] = {};
             return s.readWCharBuffer(L"text", v, 4) && std::wstring(v) == L"abc";
         }},
        {"writeStringVector",
         [](auto& s) {
             s.writeStringVector(nullptr, L"vec", {CString(L"one"), CString(L"two")});
         },
         [](auto& s) {
             std::vector<CString> v;
             return s.readStringVector(L"vec", v) && v.size() == 2 && v[1] == L"two";
         }},
        {"writeStringArray",
         [](auto& s) {
             StringList list;
             list.add(L"added");
             s.writeStringArray(nullptr, list, L"list");
         },
         [&](auto& s) { return texts(s, L"list") == std::vector<std::wstring>{L"added"}; }},
        {"deleteStringArrayValues", [](auto& s) { s.deleteStringArrayValues(L"old", 10); },
         [&](auto& s) { return texts(s, L"old").empty(); }},
        {"writeUIntArray",
         [](auto& s) {
             CStubVector<unsigned int> values;
             values.Add(4);
             values.Add(5);
             s.writeUIntArray(nullptr, values, L"numbers");
         },
         [&](auto& s) {
             return numbers(s, L"numbers") == std::vector<unsigned int>{4, 5};
         }},
        {"deleteUIntArrayWithLog", [](auto& s) { s.deleteUIntArrayWithLog(nullptr, L"oldNumbers", 10); },
         [&](auto& s) { return numbers(s, L"oldNumbers").empty(); }},
        {"deleteIValues", [](auto& s) { s.deleteIValues(L"oldNumbers", 10); },
         [&](auto& s) { return numbers(s, L"oldNumbers").empty(); }},
        {"deleteSValues", [](auto& s) { s.deleteSValues(L"oldNames", 10); },
         [](auto& s) {
             stubString v;
             return !s.readStubString(L"[oldNames]S0", v);
         }},
        {"deleteMapValues", [](auto& s) { s.deleteMapValues(L"old", 10); },
         [&](auto& s) { return texts(s, L"old").empty(); }},
        {"writeDllMap",
         [](auto& s) {
             readWriteSettings::dllMap map(10);
             map.SetAt(L"new.dll", 8);
             s.writeDllMap(nullptr, map);
         },
         [](auto& s) {
             readWriteSettings::dllMap map(10);
             unsigned int number = 0;
             return s.readDllMap(map) && map.GetCount() == 1 && map.Lookup(L"new.dll", number) && number == 8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeW(key, nullptr);
        putRawDword(L"dword", 1);
        putRawText(L"text", L"before");
        putRawText(L"[old]SS0", L"old entry");
        putRawDword(L"[oldNumbers]I0", 3);
        putRawText(L"[oldNames]S0", L"old name");
        putRawText(L"[dll]S0", L"old.dll");
        putRawDword(L"[dll]I0", 1);
        readWriteSettingsToRegistry reader;
        reader.setKey(key);
        ASSERT_TRUE(reader.preloadValues());
        c.change(reader);
        EXPECT_TRUE(c.seen(reader));
    }
}

TEST_F(RegistrySnapshot, ANewKeyIsReadFromItself)
{
    putRawDword(L"dword", 1);
    HKEY other = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &other, nullptr));
    const DWORD two = 2;
    RegSetValueExW(other, L"dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    readWriteSettingsToRegistry reader;
    reader.setKey(key);
    ASSERT_TRUE(reader.preloadValues());
    reader.setKey(other);
    DWORD value = 0;
    EXPECT_TRUE(reader.readDword(L"dword", value));
    EXPECT_EQ(2u, value);
    RegCloseKey(other);
}

// The contract of one object: after its snapshot it reads the key as it was then. Changes
// made by others are seen by the next object, which callers make for their next load.
TEST_F(RegistrySnapshot, ChangesByOthersAfterTheSnapshotAreSeenByTheNextObject)
{
    putRawDword(L"dword", 1);
    putRawText(L"[list]SS0", L"first");
    readWriteSettingsToRegistry reader;
    reader.setKey(key);
    ASSERT_TRUE(reader.preloadValues());
    putRawDword(L"dword", 2);
    putRawDword(L"added", 3);
    putRawText(L"[list]SS1", L"second");

    DWORD value = 0;
    EXPECT_TRUE(reader.readDword(L"dword", value));
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(reader.readDword(L"added", value));
    StringList list;
    reader.readStringArray(list, L"list");
    EXPECT_EQ(std::vector<std::wstring>{L"first"}, list.texts());

    readWriteSettingsToRegistry next;
    next.setKey(key);
    ASSERT_TRUE(next.preloadValues());
    EXPECT_TRUE(next.readDword(L"dword", value));
    EXPECT_EQ(2u, value);
    EXPECT_TRUE(next.readDword(L"added", value));
    StringList again;
    next.readStringArray(again, L"list");
    EXPECT_EQ(2u, again.GetCount());
}

// The walks and queries that the reads make, counted at the program's import entries.
TEST_F(RegistrySnapshot, OneWalkServesEveryReadOfAPreloadedObject)
{
    for (int i = 0; i < 20; ++i) {
        putRawDword(L"number" + std::to_wstring(i), static_cast<DWORD>(i));
        putRawText(L"[list]SS" + std::to_wstring(i), L"entry" + std::to_wstring(i));
        putRawDword(L"[flags]I" + std::to_wstring(i), 1);
    }
    putRawText(L"[dll]S0", L"a.dll");
    putRawDword(L"[dll]I0", 1);
    putRawText(L"longText", std::wstring(300, L'x')); // not held: read by the registry
    const DWORD values = valueCount();

    auto readEverything = [](readWriteSettingsToRegistry& s) {
        for (int round = 0; round < 3; ++round) {
            StringList list;
            s.readStringArray(list, L"list");
            CStubVector<unsigned int> flags;
            s.readUIntArray(flags, L"flags");
            readWriteSettings::valueNameMap names(10);
            s.enumValueNames(L"number", names);
            readWriteSettings::dllMap dlls(10);
            s.readDllMap(dlls);
        }
        DWORD number = 0;
        for (int i = 0; i < 20; ++i)
            s.readDword((L"number" + std::to_wstring(i)).c_str(), number);
        s.readDword(L"missing", number);
        stubString text;
        s.readStubString(L"[list]SS3", text);
        wchar_t buffer[260];
        s.readWCharBuffer(L"[dll]S0", buffer, 260);
        s.readStubString(L"longText", text);
    };

    vxtest::RegistryCallCounter calls;
    ASSERT_TRUE(calls.installed());
    readWriteSettingsToRegistry preloaded;
    preloaded.setKey(key);
    ASSERT_TRUE(preloaded.preloadValues());
    // Every value, the end of the walk, and the long value once more for its name and size.
    EXPECT_EQ(values + 2, calls.enumValueCalls());
    calls.restart();
    readEverything(preloaded);
    EXPECT_EQ(0u, calls.enumValueCalls());
    EXPECT_EQ(2u, calls.queryValueCalls()); // the long text only: its size, then its data

    calls.restart();
    readWriteSettingsToRegistry asking;
    asking.setKey(key);
    asking.useValueSnapshot(false);
    readEverything(asking);
    EXPECT_GE(calls.enumValueCalls(), 12 * values); // every list read walked the key
    EXPECT_GE(calls.queryValueCalls(), 20u);
}

// The DLL map's walk has larger buffers (520 characters, 1040 bytes) than the snapshot's: the
// values between the two count for it, from the snapshot as from its own walk.
TEST_F(RegistrySnapshot, TheDllMapCountsTheValuesThatFitItsOwnBuffers)
{
    putRawText(L"[dll]S0", L"a.dll");
    putRawDword(L"[dll]I0", 1);
    putRawText(L"[dll]S2", L"c.dll");
    putRawDword(L"[dll]I2", 3);
    putRawText(L"text600Bytes", std::wstring(299, L'x'));                          // fits the DLL map's walk only
    putRawText(std::wstring(300, L'N'), L"long name");                             // likewise
    putRawText(L"text1202Bytes", std::wstring(600, L'y'));                         // fits neither
    putRawText(std::wstring(600, L'O'), L"longer name");                           // fits neither
    putRaw(L"binary600Bytes", REG_BINARY, std::string(600, 'z'));                  // not a text: not counted
    const std::map<std::wstring, unsigned int> want{{L"a.dll", 1}, {L"c.dll", 3}}; // six counted: 0 to 2
    for (int mode = 0; mode < kReadingModes; ++mode) {
        SCOPED_TRACE(modeName(mode));
        readWriteSettingsToRegistry reader;
        pointAtKey(reader, mode);
        readWriteSettings::dllMap read(10);
        EXPECT_TRUE(reader.readDllMap(read));
        EXPECT_EQ(want, entries(read));
    }
}
