#pragma once
// The support bundle's redaction: the texts that say who and where the user is (the user name,
// the computer name, the profile folder, the settings model's host name and IP address) are
// replaced by placeholders, in wide texts and in file bytes in every encoding that the
// bundle's files use (UTF-16LE and UTF-16BE, UTF-8 and the ANSI code page).
//
// Matching ignores case (as Windows compares names and paths), takes whole words only (a
// secret with a letter, digit or '_' right before or after it is another word: a computer
// named "VM" is not in "LogVMProtect"), longer secrets go first (the profile folder before the
// user name inside it), and a secret shorter than two characters is not looked for.
#include <windows.h>

#include <string>
#include <vector>

class bundleRedaction {
public:
    // A redaction that changes nothing (--no-redact).
    bundleRedaction() = default;

    // Adds a secret and its placeholder; empty and too short secrets, and repeats, are skipped.
    void add(const std::wstring& secret, const std::wstring& placeholder);
    // The user name, computer name and profile folder of this process: from the environment
    // (USERNAME, COMPUTERNAME, USERPROFILE) and from the system (GetUserNameW,
    // GetComputerNameW, the profile shell folder), each that is set.
    void addUserSecrets();

    bool active() const { return !secrets_.empty(); }
    const std::wstring* placeholderFor(const std::wstring& secret) const;

    // The text with every secret replaced.
    std::wstring text(const std::wstring& text) const;
    // The bytes with every secret replaced in each encoding, by the placeholder in the same
    // encoding.
    std::string bytes(const std::string& bytes) const;
    // The same for a settings archive: each text in the archive's string form (the Unicode
    // marker FF FE FF, the length, the UTF-16 characters) is redacted and written with its new
    // length, so that the copy still loads. Every other byte is kept: the archive writes its
    // texts only in that form, and a short secret matched in its numbers would damage them.
    std::string archiveBytes(const std::string& bytes) const;

private:
    struct secret {
        std::wstring text;
        std::wstring placeholder;
        // The secret in one encoding, ASCII letters in lower case, and the placeholder in it.
        struct form {
            std::string secret;
            std::string placeholder;
            int unit; // 1: 8-bit text; 2: UTF-16LE; -2: UTF-16BE
        };
        std::vector<form> encoded;
    };
    std::vector<secret> secrets_;
};

// Placeholders.
extern const wchar_t kUserNamePlaceholder[];
extern const wchar_t kComputerNamePlaceholder[];
extern const wchar_t kProfileFolderPlaceholder[];
extern const wchar_t kHostPlaceholder[];
extern const wchar_t kAddressPlaceholder[];
