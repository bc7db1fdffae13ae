#pragma once
// Keys for the .reg file tests: one table of values of every registry type the settings
// model stores (and the awkward sizes and texts around them), written into a key tree; a
// snapshot of a whole tree to compare; Wine's own reg.exe run as a separate process.
#include <windows.h>

#include "tests/support/regTool.h"

#include <map>
#include <string>
#include <vector>

namespace regFileTest {

struct valueRow {
    const wchar_t* subKey; // below the tree's top key; L"" for the top key itself
    std::wstring name;
    DWORD type;
    std::string bytes;
    bool wineExportKeeps;     // Wine's reg export writes a form that gives back type and bytes
    bool wineWritesAsWindows; // and in the very form Windows' tools write
    // Wine's reg import of our file gives back type and bytes (it adds a NUL to a string value
    // without one, and stops at a string value of one byte).
    bool wineImportKeeps = true;
};

// Every value of the tree (the top key, "Sub key", "Sub key\Deeper", and the empty "Empty").
const std::vector<valueRow>& everyKind();

// Sets a value to exactly `bytes` (a string value without its NUL, or of an odd byte count, too).
LONG setExactly(HKEY key, const std::wstring& name, DWORD type, const std::string& bytes);

// Creates the tree below `root\top` and writes `rows` into it.
void writeRows(HKEY root, const std::wstring& top, const std::vector<valueRow>& rows);

struct storedValue {
    DWORD type = REG_NONE;
    std::string bytes;
    bool operator==(const storedValue& other) const { return type == other.type && bytes == other.bytes; }
};
// Key path below the top (L"" for the top, L"sub key\\deeper" in lower case) -> value name -> value.
using treeSnapshot = std::map<std::wstring, std::map<std::wstring, storedValue>>;
treeSnapshot snapshot(HKEY root, const std::wstring& top);
// The rows as a snapshot would show them (the empty subkey included).
treeSnapshot expectedSnapshot(const std::vector<valueRow>& rows);
std::string describe(const treeSnapshot& tree);

void deleteTree(HKEY root, const std::wstring& top);

// Wine's own reg.exe (tests/support/regTool.h).
using vxtest::runRegTool;

// A unique key below HKEY_CURRENT_USER\Software\vxFunctionHookControllerTests in the real
// registry (tests with a separate process cannot use the sandbox's redirection), deleted when
// the object goes.
class peerScratchKey {
public:
    explicit peerScratchKey(const wchar_t* label);
    ~peerScratchKey();
    peerScratchKey(const peerScratchKey&) = delete;
    peerScratchKey& operator=(const peerScratchKey&) = delete;

    const std::wstring& subKey() const { return subKey_; } // below HKEY_CURRENT_USER
    std::wstring fullPath() const { return L"HKEY_CURRENT_USER\\" + subKey_; }

private:
    std::wstring subKey_;
};

} // namespace regFileTest
