#pragma once
// The tiny volume (64 KiB) that scripts/test.sh mounts at build/full-volume when it runs as
// root, for the tests of files that run out of room. Shared by those tests; each writes a file
// of its own name there.
#include <windows.h>

#include <string>

namespace vxtest {

// The volume's folder as the program sees it (Z:\...\build\full-volume, without a trailing
// backslash); empty when no tiny volume is mounted there (the tests then skip themselves).
inline std::wstring tinyVolumeFolder()
{
    std::wstring volume = L"Z:" VX_BUILD_DIR L"/full-volume";
    for (wchar_t& c : volume)
        if (c == L'/')
            c = L'\\';
    ULARGE_INTEGER total = {};
    if (!GetDiskFreeSpaceExW((volume + L"\\").c_str(), nullptr, &total, nullptr) || total.QuadPart > 1024 * 1024)
        return std::wstring();
    return volume;
}

} // namespace vxtest
