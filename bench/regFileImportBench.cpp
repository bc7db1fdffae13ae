// The .reg file import (regFile::importFile) against Wine's own reg.exe importing the same file
// into the same scratch key. The file holds one long REG_BINARY value, written as Windows'
// tools write it: hex: wrapped over lines of 79 characters, about 26 bytes a line.
//
// The floor is a process (reg.exe import FILE, waited for), so it includes the start of that
// process; the project imports in the benchmark's own process. A side's result is checked
// before the next round: the scratch key must hold the value with exactly its bytes.
#include "bench/benchHarness.h"

#include "regFile/regFile.h"
#include "regFile/regFileWriter.h"
#include "tests/support/regTool.h"

#include <string>

namespace {

const wchar_t kValueName[] = L"long binary value";

std::string valueBytes(size_t count)
{
    std::string bytes(count, '\0');
    unsigned int state = 2027;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

bool writeFileBytes(const wchar_t* path, const std::string& bytes)
{
    uniqueKernelHandle file(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool holdsValue(HKEY key, const std::string& expected)
{
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY ||
        size != expected.size())
        return false;
    std::string stored(size, '\0');
    return RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(&stored[0]), &size) ==
               ERROR_SUCCESS &&
           stored == expected;
}

// Wine's reg.exe, given the time a 16 MiB import takes it.
int runRegTool(const std::wstring& arguments)
{
    return vxtest::runRegTool(arguments, 600000);
}

void importCase(bench::benchRun& run, const std::string& caseName, size_t valueSize)
{
    if (!run.selected(caseName))
        return;
    bench::scratchKey key;
    bench::scratchFile file(L"vxBenchRegImport");
    const std::wstring keyPath = L"HKEY_CURRENT_USER\\" + key.path();
    const std::string expected = valueBytes(valueSize);
    {
        regFileKeys keys(1);
        keys[0].path = keyPath;
        regFileValue value;
        value.name = kValueName;
        value.type = REG_BINARY;
        value.bytes = expected;
        keys[0].values.push_back(std::move(value));
        std::wstring text, error;
        if (!regFileWriter::format(keys, text, error) || !writeFileBytes(file.path(), regFileWriter::encode(text))) {
            run.mismatch(caseName, "the .reg file could not be written");
            return;
        }
    }

    // The side that ran last left its value in the key; it is checked before the next round.
    const char* lastSide = nullptr;
    bool lastSucceeded = true;
    auto checkAndEmpty = [&] {
        if (lastSide && (!lastSucceeded || !holdsValue(key.get(), expected)))
            run.mismatch(caseName, std::string(lastSide) + " did not store the value's bytes");
        lastSide = nullptr;
        key.empty();
    };
    regFileReport report;
    bench::timedSide project;
    project.prepare = checkAndEmpty;
    project.run = [&] {
        lastSide = "our import";
        lastSucceeded = regFile::importFile(keyPath.c_str(), file.path(), report) != FALSE;
    };
    bench::timedSide floor;
    floor.prepare = checkAndEmpty;
    const std::wstring arguments = L"import \"" + std::wstring(file.path()) + L"\"";
    floor.run = [&] {
        lastSide = "Wine's reg import";
        lastSucceeded = runRegTool(arguments) == 0;
    };
    run.compareTime(caseName, project, floor);
    checkAndEmpty();
}

void runRegFileImportCases(bench::benchRun& run)
{
    importCase(run, "reg import: one 1 MiB hex: value vs Wine's reg import of the same file", 1u << 20);
    importCase(run, "reg import: one 16 MiB hex: value vs Wine's reg import of the same file", 16u << 20);
}

const bench::groupRegistration regFileImport("reg file import", runRegFileImportCases);

} // namespace
