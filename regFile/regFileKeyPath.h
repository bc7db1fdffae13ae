#pragma once
// A registry key named by its full path, as .reg files name keys: a root's name
// (HKEY_CURRENT_USER, or its short form HKCU, ...) and the subkey path below it.
//
// Names are compared as the registry compares them: without regard to case.
#include <windows.h>

#include <string>

class regFileKeyPath {
public:
    // Splits `path` into its root and subkey. Fails (leaving the object unchanged) for an
    // unknown root, an empty component ("a\\\\b", a trailing backslash) or a component "." or
    // "..". The root alone is a valid path with an empty subkey.
    BOOL parse(const std::wstring& path);

    HKEY root() const { return root_; }
    // The root's full name ("HKEY_CURRENT_USER"), whatever form the parsed path used.
    const wchar_t* rootName() const { return rootName_; }
    const std::wstring& subKey() const { return subKey_; }
    // Root's full name, a backslash and the subkey: the form export writes. Throws
    // std::bad_alloc when out of memory (the .reg file operations catch it).
    std::wstring fullPath() const;

    // TRUE when this key is `scope` itself or a key below it.
    BOOL isWithin(const regFileKeyPath& scope) const;
    // TRUE when this is the same key as `other`.
    BOOL isSameKey(const regFileKeyPath& other) const;

private:
    HKEY root_ = nullptr;
    const wchar_t* rootName_ = L"";
    std::wstring subKey_;
};
