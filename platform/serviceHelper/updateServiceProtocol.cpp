#include "platform/serviceHelper/updateServiceProtocol.h"

#include <cstring>

namespace updateServiceProtocol {

namespace {

void putWord(BYTE* at, WORD value)
{
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

void putDword(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

WORD getWord(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD getDword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

void putText(BYTE* at, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        putWord(at + 2 * i, static_cast<WORD>(text[i]));
}

void getText(const BYTE* at, DWORD characters, std::wstring& text)
{
    text.resize(characters);
    for (size_t i = 0; i < characters; ++i)
        text[i] = static_cast<wchar_t>(getWord(at + 2 * i));
}

} // namespace

bool encodeRequest(const request& message, std::vector<BYTE>& bytes)
{
    const size_t keyChars = message.productKey.size();
    const size_t fileChars = message.settingsFile.size();
    if (keyChars == 0 || keyChars > maxProductKeyChars || fileChars == 0 || fileChars > maxSettingsFileChars ||
        (message.version != settingsFileVersion && message.version != registryCopyVersion))
        return false;
    const DWORD total = static_cast<DWORD>(requestHeaderBytes + 2 * (keyChars + fileChars));
    try {
        bytes.assign(total, 0);
    } catch (...) {
        return false;
    }
    BYTE* at = bytes.data();
    putDword(at, requestMagic);
    putWord(at + 4, message.version);
    putWord(at + 6, message.target);
    putDword(at + 8, total);
    putDword(at + 12, static_cast<DWORD>(keyChars));
    putDword(at + 16, static_cast<DWORD>(fileChars));
    putText(at + requestHeaderBytes, message.productKey);
    putText(at + requestHeaderBytes + 2 * keyChars, message.settingsFile);
    return true;
}

updateStatus decodeRequest(const BYTE* bytes, DWORD byteCount, request& message)
{
    // The version is judged before the rest, so that a later client learns why it failed.
    if (!bytes || byteCount < 6 || getDword(bytes) != requestMagic)
        return updateStatusMalformedRequest;
    const WORD version = getWord(bytes + 4);
    if (version != settingsFileVersion && version != registryCopyVersion)
        return updateStatusUnsupportedVersion;
    if (byteCount < requestHeaderBytes || byteCount > maxRequestBytes || getDword(bytes + 8) != byteCount)
        return updateStatusMalformedRequest;
    const DWORD keyChars = getDword(bytes + 12);
    const DWORD fileChars = getDword(bytes + 16);
    if (keyChars == 0 || keyChars > maxProductKeyChars || fileChars == 0 || fileChars > maxSettingsFileChars ||
        requestHeaderBytes + 2 * (keyChars + fileChars) != byteCount)
        return updateStatusMalformedRequest;
    try {
        message.version = version;
        message.target = getWord(bytes + 6);
        getText(bytes + requestHeaderBytes, keyChars, message.productKey);
        getText(bytes + requestHeaderBytes + 2 * size_t{keyChars}, fileChars, message.settingsFile);
    } catch (...) {
        return updateStatusMalformedRequest;
    }
    return updateStatusSuccess;
}

void encodeAnswer(const answer& message, BYTE (&bytes)[answerBytes])
{
    memset(bytes, 0, sizeof bytes);
    putDword(bytes, answerMagic);
    putWord(bytes + 4, answerVersion);
    putDword(bytes + 8, answerBytes);
    putDword(bytes + 12, message.status);
    putDword(bytes + 16, message.win32Error);
    putDword(bytes + 20, message.valuesWritten);
}

bool decodeAnswer(const BYTE* bytes, DWORD byteCount, answer& message)
{
    if (!bytes || byteCount != answerBytes || getDword(bytes) != answerMagic || getWord(bytes + 4) != answerVersion ||
        getDword(bytes + 8) != answerBytes)
        return false;
    message.status = getDword(bytes + 12);
    message.win32Error = getDword(bytes + 16);
    message.valuesWritten = getDword(bytes + 20);
    return true;
}

bool isPlainKeyName(const std::wstring& name)
{
    if (name.empty() || name.size() > maxProductKeyChars)
        return false;
    for (wchar_t c : name)
        if (c == L'\\' || c == L'\0')
            return false;
    return true;
}

bool isFullLocalPath(const std::wstring& path)
{
    if (path.size() < 4 || path.size() > maxSettingsFileChars)
        return false;
    const wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || path[1] != L':' || path[2] != L'\\')
        return false;
    for (wchar_t c : path)
        if (c == L'\0')
            return false;
    return true;
}

} // namespace updateServiceProtocol
