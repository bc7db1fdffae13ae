#include "platform/serviceHelper/updateServiceProtocol.h"

#include "platform/support/byteCursor.h"
#include "platform/support/outOfMemoryFails.h"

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

void putText(BYTE* at, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        putWord(at + 2 * i, static_cast<WORD>(text[i]));
}

void getText(byteCursor& in, DWORD characters, std::wstring& text)
{
    text.resize(characters);
    for (DWORD i = 0; i < characters; ++i)
        text[i] = static_cast<wchar_t>(in.readWord());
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
    if (!outOfMemoryFails(false, [&] {
            bytes.assign(total, 0);
            return true;
        }))
        return false;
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
    byteCursor in(bytes, byteCount);
    const DWORD magic = in.readDword();
    const WORD version = in.readWord();
    // The version is judged before the rest, so that a later client learns why it failed.
    if (!in.ok() || magic != requestMagic)
        return updateStatusMalformedRequest;
    if (version != settingsFileVersion && version != registryCopyVersion)
        return updateStatusUnsupportedVersion;
    const WORD target = in.readWord();
    const DWORD total = in.readDword();
    const DWORD keyChars = in.readDword();
    const DWORD fileChars = in.readDword();
    if (!in.ok() || byteCount > maxRequestBytes || total != byteCount)
        return updateStatusMalformedRequest;
    if (keyChars == 0 || keyChars > maxProductKeyChars || fileChars == 0 || fileChars > maxSettingsFileChars ||
        requestHeaderBytes + 2 * (keyChars + fileChars) != byteCount)
        return updateStatusMalformedRequest;
    message.version = version;
    message.target = target;
    if (!outOfMemoryFails(false, [&] {
            getText(in, keyChars, message.productKey);
            getText(in, fileChars, message.settingsFile);
            return true;
        }))
        return updateStatusMalformedRequest; // no memory for the texts
    return in.atEnd() ? updateStatusSuccess : updateStatusMalformedRequest;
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
    byteCursor in(bytes, byteCount);
    const DWORD magic = in.readDword();
    const WORD version = in.readWord();
    in.skip(2);
    const DWORD total = in.readDword();
    const DWORD status = in.readDword();
    const DWORD win32Error = in.readDword();
    const DWORD valuesWritten = in.readDword();
    if (!in.atEnd() || byteCount != answerBytes || magic != answerMagic || version != answerVersion ||
        total != answerBytes)
        return false;
    message.status = status;
    message.win32Error = win32Error;
    message.valuesWritten = valuesWritten;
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
