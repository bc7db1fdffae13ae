#pragma once
// Extended dialog templates read from a module's resources (the module loaded as data, nothing
// of it runs): the dialog's own fields and every control with its class, id, position and size
// in dialog units, text and style. The dialog tests compare them with the layout the dialogs
// must have; the option box table is compared with the box texts.
#include <windows.h>

#include <string>
#include <vector>

namespace vxtest {

struct TemplateItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring windowClass; // a name, or "Button", "Edit", "Static" for the predefined ordinals
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<TemplateItem> items;
};

// Reads a sz_Or_Ord field: a NUL-terminated text, an ordinal (0xFFFF then the value) or none.
inline std::wstring readNameOrOrdinal(const WORD*& p, WORD* ordinal = nullptr)
{
    if (*p == 0xFFFF) {
        if (ordinal)
            *ordinal = p[1];
        p += 2;
        return std::wstring();
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(p));
    p += text.size() + 1;
    return text;
}

inline const WORD* alignToDword(const WORD* p, const BYTE* base)
{
    size_t offset = reinterpret_cast<const BYTE*>(p) - base;
    return reinterpret_cast<const WORD*>(base + ((offset + 3) & ~size_t(3)));
}

// Parses the extended dialog template `id` of `module`; false when it is not one.
inline bool loadTemplate(HMODULE module, int id, DialogTemplate& result)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5)); // RT_DIALOG
    if (!resource)
        return false;
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    if (!base)
        return false;
    const WORD* p = reinterpret_cast<const WORD*>(base);
    if (p[0] != 1 || p[1] != 0xFFFF)
        return false;
    const DWORD* header = reinterpret_cast<const DWORD*>(p + 2);
    result.exStyle = header[1];
    result.style = header[2];
    p = reinterpret_cast<const WORD*>(header + 3);
    const WORD count = *p++;
    p += 2; // x, y
    result.cx = static_cast<short>(*p++);
    result.cy = static_cast<short>(*p++);
    readNameOrOrdinal(p); // menu
    readNameOrOrdinal(p); // class
    result.caption = readNameOrOrdinal(p);
    if (result.style & DS_SETFONT) {
        result.pointSize = *p++;
        p += 2; // weight, italic and character set
        result.typeface = readNameOrOrdinal(p);
    }
    for (WORD i = 0; i < count; ++i) {
        p = alignToDword(p, base);
        const DWORD* item = reinterpret_cast<const DWORD*>(p);
        TemplateItem control;
        control.exStyle = item[1];
        control.style = item[2];
        p = reinterpret_cast<const WORD*>(item + 3);
        control.x = static_cast<short>(*p++);
        control.y = static_cast<short>(*p++);
        control.cx = static_cast<short>(*p++);
        control.cy = static_cast<short>(*p++);
        control.id = static_cast<int>(*reinterpret_cast<const DWORD*>(p));
        p += 2;
        WORD classOrdinal = 0;
        control.windowClass = readNameOrOrdinal(p, &classOrdinal);
        if (classOrdinal == 0x80)
            control.windowClass = L"Button";
        else if (classOrdinal == 0x81)
            control.windowClass = L"Edit";
        else if (classOrdinal == 0x82)
            control.windowClass = L"Static";
        WORD textOrdinal = 0;
        control.text = readNameOrOrdinal(p, &textOrdinal);
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        result.items.push_back(control);
    }
    return true;
}

} // namespace vxtest
