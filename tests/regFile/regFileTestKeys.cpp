/*
 * Builds registry trees for the .reg file tests and turns them into values that can be compared. A
 * table of rows goes into the registry through writeRows(), snapshot() reads a tree back into a
 * map, and expectedSnapshot() computes the same map from the rows without touching the registry.
 * describe() turns either map into text for the test's comparison. writeRows() and
 * expectedSnapshot() both know of the extra empty subkey and must change together. The scratch key
 * at the end supplies a unique path in the real registry and removes that key when it goes.
 */
#include "regFileTestKeys.h"

#include "platform/support/uniqueHandle.h"
#include "support/RegistrySandbox.h"
#include "support/startProcess.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <sstream>

namespace regFileTest {

namespace {

// Adds the two zero bytes of one wide NUL, so L"x" becomes 78 00 00 00; NULs inside the text are
// kept.
std::string withNul(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)) +
           std::string(2, '\0');
}
// The bytes of the text alone, for rows that must lack their closing NUL.
std::string wideBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}
// Makes bytes that count upwards, so a lost or swapped byte shows. The cast wraps after ff: 300
// bytes from 0 run from 00 to ff and then from 00 to 2b.
std::string counting(size_t count, int start = 0)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(start + i);
    return bytes;
}

// Registry key names ignore case, so paths are brought to one form before they serve as map keys.
std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// Reads one key's values and then calls itself for each subkey, with the path so far. It returns
// void because the ASSERT macros need that; a failed one leaves the current level and not the
// whole walk.
void walk(HKEY key, const std::wstring& relative, treeSnapshot& tree)
{
    // Creates the entry even if no value follows, which is how an empty key shows up in a
    // snapshot.
    std::map<std::wstring, storedValue>& values = tree[lower(relative)];
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        // The first call passes no buffer and learns the type and the size of the data; the second
        // one fetches the bytes.
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        // The call above replaced this with the length of the name, without room for the NUL, so
        // the second call would find the buffer too small.
        nameLength = 16384;
        ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                               reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &size));
        data.resize(size);
        values[std::wstring(name, nameLength)] = storedValue{type, data};
    }
    for (DWORD index = 0;; ++index) {
        // A key name has at most 255 characters, plus its NUL.
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        uniqueKey subkey;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, name, 0, KEY_READ, subkey.put()));
        // The top key adds no leading backslash: its subkey becomes Sub key, and the one below
        // that Sub key\Deeper.
        walk(subkey.get(), relative.empty() ? std::wstring(name) : relative + L"\\" + name, tree);
    }
}

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Tests refer to text, dword, the unnamed value and Sub key by name and expect four keys in
// all, so renaming these or adding a subkey affects them.
const std::vector<valueRow>& everyKind()
{
    // Bytes with zeros inside carry an explicit length, as a plain literal would end at the first
    // zero. The dword row holds 2a 00 00 80, which is 0x8000002a with its lowest byte first.
    static const std::vector<valueRow> rows = {
        {L"", L"", REG_SZ, withNul(L"the unnamed value"), true, true},
        {L"", L"text", REG_SZ, withNul(L"plain text"), true, true},
        {L"", L"empty", REG_SZ, withNul(L""), true, true},
        {L"", L"quotes \"and\" \\backslashes\\", REG_SZ, withNul(L"C:\\Program Files\\\"quoted\" \\\\server\\share\\"),
         true, true},
        {L"", L"non-ASCII \u00e9\u4e2d", REG_SZ, withNul(L"Gr\u00fc\u00dfe \u4e2d\u6587 \u20ac \u00e9"), true, true},
        {L"", L"dword", REG_DWORD, std::string("\x2a\x00\x00\x80", 4), true, true},
        {L"", L"dword of 1 byte", REG_DWORD, "\x07", false, false},
        {L"", L"dword of 2 bytes", REG_DWORD, std::string("\x01\x02", 2), false, false},
        {L"", L"dword of 8 bytes", REG_DWORD, counting(8, 1), false, false},
        {L"", L"qword", REG_QWORD, counting(8, 0xf0), true, true},
        {L"", L"binary longer than a line", REG_BINARY, counting(300), true, true},
        {L"", L"binary, empty", REG_BINARY, "", true, true},
        {L"", L"expandable", REG_EXPAND_SZ, withNul(L"%SystemRoot%\\vx\\hook log.txt"), true, true},
        {L"", L"multi", REG_MULTI_SZ, withNul(std::wstring(L"one\0two \u00e9\0", 9)), true, true},
        {L"", L"multi, empty", REG_MULTI_SZ, std::string(4, '\0'), true, true},
        {L"", L"none", REG_NONE, counting(3, 9), true, true},
        {L"", L"none, empty", REG_NONE, "", true, true},
        {L"", L"text with a line break", REG_SZ, withNul(L"one\r\ntwo"), true, false},
        {L"", std::wstring(120, L'n'), REG_BINARY, counting(40), true, true},
        {L"Sub key", L"", REG_DWORD, std::string(4, '\0'), true, true},
        {L"Sub key", L"inner", REG_SZ, withNul(L"inner text"), true, true},
        {L"Sub key\\Deeper", L"deep", REG_BINARY, counting(90, 0x40), true, true},
        // String values whose bytes do not end with their NUL, or not in a whole character.
        // Wine's reg export writes a REG_SZ as text (with a NUL), the others as hex.
        {L"Sub key\\Deeper", L"text without its NUL", REG_SZ, wideBytes(L"abc"), false, false, false},
        {L"Sub key\\Deeper", L"text of an odd byte count", REG_SZ, wideBytes(L"ab") + "c", false, false, false},
        {L"Sub key\\Deeper", L"text ending in half a NUL", REG_SZ, wideBytes(L"ab") + std::string(1, '\0'), false,
         false, false},
        {L"Sub key\\Deeper", L"text of one byte", REG_SZ, "x", false, false, false},
        {L"Sub key\\Deeper", L"expandable without its NUL", REG_EXPAND_SZ, wideBytes(L"%TEMP%"), true, true, false},
        {L"Sub key\\Deeper", L"multi without its NULs", REG_MULTI_SZ, wideBytes(std::wstring(L"one\0two", 7)), true,
         true, false},
        {L"Sub key\\Deeper", L"multi with one NUL", REG_MULTI_SZ, withNul(L"one"), true, true},
    };
    return rows;
}

LONG setExactly(HKEY key, const std::wstring& name, DWORD type, const std::string& bytes)
{
    // A string value's bytes followed by a NUL in memory gain it when they do not end with one.
    const std::string followed = bytes + "\x01\x01";
    // The size leaves out the two extra bytes: for abc without its NUL, 6 of the 8 bytes are
    // passed, and what follows them in memory is 01 and not 0.
    return RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(followed.data()),
                          static_cast<DWORD>(bytes.size()));
}

void writeRows(HKEY root, const std::wstring& top, const std::vector<valueRow>& rows)
{
    // A key without values, which no row could describe.
    uniqueKey empty;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, (top + L"\\Empty").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             empty.put(), nullptr));
    for (const valueRow& row : rows) {
        // An empty subKey means the top key itself; joining it anyway would leave a backslash at
        // the end of the path.
        const std::wstring path = *row.subKey ? top + L"\\" + row.subKey : top;
        uniqueKey key;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, setExactly(key.get(), row.name, row.type, row.bytes));
    }
}

// A key that cannot be opened gives an empty map, while an existing key without values gives a map
// with one entry. A deleted key and an emptied one therefore compare as different.
treeSnapshot snapshot(HKEY root, const std::wstring& top)
{
    treeSnapshot tree;
    uniqueKey key;
    if (RegOpenKeyExW(root, top.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS)
        walk(key.get(), L"", tree);
    return tree;
}

treeSnapshot expectedSnapshot(const std::vector<valueRow>& rows)
{
    treeSnapshot tree;
    tree[L""];
    tree[L"empty"];
    for (const valueRow& row : rows) {
        std::wstring path = lower(row.subKey);
        // Adds the parents of a path, which exist in the registry even if no row names them: sub
        // key\deeper also yields sub key.
        for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
            tree[path.substr(0, at)];
        tree[path][row.name] = storedValue{row.type, row.bytes};
    }
    return tree;
}

// Comparing this text instead of the maps makes a failed test print names, types and bytes.
std::string describe(const treeSnapshot& tree)
{
    std::ostringstream out;
    for (const auto& key : tree) {
        out << "[" << testing::PrintToString(key.first) << "]\n";
        for (const auto& value : key.second) {
            out << "  " << testing::PrintToString(value.first) << " type " << value.second.type << ", "
                << value.second.bytes.size() << " bytes:";
            // Reading as unsigned char prints the byte 80 as 80 and not as ffffff80. The switch
            // back to decimal matters for the type and size of the next value.
            for (unsigned char c : value.second.bytes)
                out << ' ' << std::hex << static_cast<int>(c) << std::dec;
            out << "\n";
        }
    }
    return out.str();
}

void deleteTree(HKEY root, const std::wstring& top)
{
    // The contents go first, since RegDeleteKeyW refuses a key that still has subkeys. Both
    // results are ignored, so a key that does not exist is no failure.
    RegDeleteTreeW(root, top.c_str());
    RegDeleteKeyW(root, top.c_str());
}

// Prepares the path without creating the key. The process id and the tick count separate test
// runs, and the counter separates objects made within the same tick.
peerScratchKey::peerScratchKey(const wchar_t* label)
{
    wchar_t unique[64];
    swprintf(unique, 64, L"-%lu-%llu", GetCurrentProcessId(), static_cast<unsigned long long>(GetTickCount64()));
    static LONG counter = 0;
    subKey_ = std::wstring(vxtest::kSandboxRoot) + L"\\regFilePeer-" + label + unique + L"-" +
              std::to_wstring(InterlockedIncrement(&counter));
}

peerScratchKey::~peerScratchKey()
{
    // Also covers a test that never created the key, as deleteTree() accepts a missing one.
    deleteTree(HKEY_CURRENT_USER, subKey_);
}

} // namespace regFileTest
