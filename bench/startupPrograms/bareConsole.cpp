// The floor of the console companion's start-up: a console program that opens the product key
// for reading, reads one value and prints it ("name=value" and a line end; "name=missing"
// when the key or the value is not there).
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* name = argc > 1 ? argv[1] : L"fhiDebugScanFail";
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value, type = REG_NONE;
    bool found = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tarnwell\\Velotracex64", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        found = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                type == REG_DWORD;
        RegCloseKey(key);
    }
    std::string line;
    for (const wchar_t* c = name; *c; ++c)
        line += static_cast<char>(*c); // the value names are ASCII
    line += found ? "=" + std::to_string(value) : std::string("=missing");
    line += "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return 0;
}
