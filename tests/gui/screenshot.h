#pragma once
// Saves what the screen shows of a window as a picture under build/screenshots/: a PNG when
// ImageMagick's convert can be started from here, the BMP otherwise.
#include <windows.h>

#include "platform/support/uniqueHandle.h"
#include "support/startProcess.h"

#include <string>
#include <vector>

namespace vxgui {

inline std::wstring screenshotFolder()
{
    std::string build = VX_BUILD_DIR;
    std::wstring folder(build.begin(), build.end());
    if (!folder.empty() && folder[0] == L'/')
        folder = L"Z:" + folder;
    for (wchar_t& ch : folder) {
        if (ch == L'/')
            ch = L'\\';
    }
    folder += L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Writes the window's screen area as a 24-bit BMP file; true on success.
inline bool writeWindowBitmap(HWND window, const std::wstring& path)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<BYTE> pixels(stride * static_cast<DWORD>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    uniqueKernelHandle out(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(out.get(), &file, sizeof(file), &written, nullptr) &&
              WriteFile(out.get(), &info, sizeof(info), &written, nullptr) &&
              WriteFile(out.get(), pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
    return out.close() == ERROR_SUCCESS && ok;
}

// Starts a Unix program (Wine runs a non-Windows binary as a native process).
inline bool startUnixProgram(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        return false;
    // It runs on its own: neither handle is needed.
    uniqueKernelHandle(process.hThread).close();
    uniqueKernelHandle(process.hProcess).close();
    return true;
}

// Lets the window (of another process) paint what it shows now: the whole window and its
// controls are invalidated and painted at once, and a message sent through its queue returns
// only when the messages queued before it, the paint included, are done.
inline void waitUntilPainted(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    GdiFlush();
}

// Saves the window as build/screenshots/<name>.png (or .bmp) once it has painted its present
// state; returns the file's path.
inline std::wstring saveScreenshot(HWND window, const std::wstring& name)
{
    waitUntilPainted(window);
    const std::wstring folder = screenshotFolder();
    const std::wstring bitmap = folder + L"\\" + name + L".bmp";
    if (!writeWindowBitmap(window, bitmap))
        return L"";
    const std::wstring png = folder + L"\\" + name + L".png";
    // convert is a Unix program: it gets the Unix paths. Wine may not report a Unix child's
    // end or exit code, so success is judged by the PNG appearing.
    const std::string build = VX_BUILD_DIR;
    const std::wstring unixFolder = std::wstring(build.begin(), build.end()) + L"/screenshots/";
    DeleteFileW(png.c_str());
    if (startUnixProgram(L"Z:\\usr\\bin\\convert",
                         L"\"" + unixFolder + name + L".bmp\" \"" + unixFolder + name + L".png\"")) {
        const ULONGLONG deadline = GetTickCount64() + 15000;
        while (GetTickCount64() < deadline) {
            uniqueKernelHandle file(CreateFileW(png.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (file) {
                LARGE_INTEGER size = {};
                GetFileSizeEx(file.get(), &size);
                file.close();
                Sleep(200); // let convert finish writing
                if (size.QuadPart > 0) {
                    DeleteFileW(bitmap.c_str());
                    return png;
                }
            }
            Sleep(50);
        }
    }
    return bitmap;
}

} // namespace vxgui
