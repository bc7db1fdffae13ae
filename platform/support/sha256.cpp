#include "platform/support/sha256.h"

#include "platform/support/libraryFunction.h"

#include <bcrypt.h>

#include <cstring>

namespace {

// bcrypt is looked up when the first digest is asked for: only collect hashes, and the other
// commands start without it.
typedef NTSTATUS(WINAPI* openProviderFunction)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
typedef NTSTATUS(WINAPI* createHashFunction)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG,
                                             ULONG);
typedef NTSTATUS(WINAPI* hashDataFunction)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* finishHashFunction)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
typedef NTSTATUS(WINAPI* destroyHashFunction)(BCRYPT_HASH_HANDLE);

struct bcryptFunctions {
    openProviderFunction openProvider;
    createHashFunction createHash;
    hashDataFunction hashData;
    finishHashFunction finishHash;
    destroyHashFunction destroyHash;
    bool found() const { return openProvider && createHash && hashData && finishHash && destroyHash; }
};

const bcryptFunctions& bcrypt()
{
    static const bcryptFunctions functions = {
        findSystemLibraryFunction<openProviderFunction>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider"),
        findSystemLibraryFunction<createHashFunction>(L"bcrypt.dll", "BCryptCreateHash"),
        findSystemLibraryFunction<hashDataFunction>(L"bcrypt.dll", "BCryptHashData"),
        findSystemLibraryFunction<finishHashFunction>(L"bcrypt.dll", "BCryptFinishHash"),
        findSystemLibraryFunction<destroyHashFunction>(L"bcrypt.dll", "BCryptDestroyHash"),
    };
    return functions;
}

// Each call opens a hash object of its own on the shared provider: bcrypt allows one provider
// handle to be used by several threads at once, a hash object by one at a time.
BCRYPT_ALG_HANDLE sha256Provider(LONG& status)
{
    static LONG openStatus = 0;
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!bcrypt().found()) {
            openStatus = static_cast<LONG>(0xC0000135L); // STATUS_DLL_NOT_FOUND
            return handle;
        }
        openStatus = bcrypt().openProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        return openStatus >= 0 ? handle : nullptr;
    }();
    status = openStatus;
    return provider;
}

} // namespace

BOOL sha256Digest(const void* data, size_t bytes, unsigned char (&digest)[kSha256DigestBytes], LONG* status)
{
    LONG result = 0;
    BCRYPT_ALG_HANDLE provider = sha256Provider(result);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (provider)
        result = bcrypt().createHash(provider, &hash, nullptr, 0, nullptr, 0, 0);
    if (provider && result >= 0) {
        // BCryptHashData takes a ULONG count: large inputs go in pieces.
        const unsigned char* at = static_cast<const unsigned char*>(data);
        size_t left = bytes;
        while (result >= 0 && left > 0) {
            const ULONG piece = left > 0x40000000 ? 0x40000000UL : static_cast<ULONG>(left);
            result = bcrypt().hashData(hash, const_cast<PUCHAR>(at), piece, 0);
            at += piece;
            left -= piece;
        }
        unsigned char out[kSha256DigestBytes];
        if (result >= 0)
            result = bcrypt().finishHash(hash, out, sizeof out, 0);
        bcrypt().destroyHash(hash);
        if (result >= 0)
            memcpy(digest, out, sizeof out);
    }
    if (status)
        *status = result;
    return provider && result >= 0 ? TRUE : FALSE;
}

std::string sha256Hex(const void* data, size_t bytes)
{
    unsigned char digest[kSha256DigestBytes];
    if (!sha256Digest(data, bytes, digest))
        return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * kSha256DigestBytes);
    for (unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}
