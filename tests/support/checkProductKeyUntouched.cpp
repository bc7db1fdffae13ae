// Runs after every other test: no test may have written to the prefix's real product keys.
#include "support/runnerSignal.h"

#include <windows.h>

#include <cstdio>

int wmain()
{
    vxtest::runnerSignal signal;
    const struct {
        HKEY root;
        const wchar_t* path;
        const char* shown;
    } places[] = {
        {HKEY_CURRENT_USER, L"Software\\Tarnwell", "HKEY_CURRENT_USER\\Software\\Tarnwell"},
        {HKEY_USERS, L".DEFAULT\\Software\\Tarnwell", "HKEY_USERS\\.DEFAULT\\Software\\Tarnwell"},
        {HKEY_LOCAL_MACHINE, L"Software\\Tarnwell", "HKEY_LOCAL_MACHINE\\Software\\Tarnwell"},
    };
    int failures = 0;
    for (const auto& place : places) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(place.root, place.path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            std::printf("FAILED: %s exists in the test prefix\n", place.shown);
            ++failures;
        }
    }
    if (failures == 0)
        std::printf("the prefix's product keys were not touched\n");
    return signal.finished(failures == 0 ? 0 : 1);
}
