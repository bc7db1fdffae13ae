#include "platform/support/sha256.h"

#include <bcrypt.h>

#include <cstring>

namespace {

// Each call opens a hash object of its own on the shared provider: bcrypt allows one provider
// handle to be used by several threads at once, a hash object by one at a time.
BCRYPT_ALG_HANDLE sha256Provider(LONG& status)
{
    static LONG openStatus = 0;
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        openStatus = BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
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
        result = BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0);
    if (provider && result >= 0) {
        // BCryptHashData takes a ULONG count: large inputs go in pieces.
        const unsigned char* at = static_cast<const unsigned char*>(data);
        size_t left = bytes;
        while (result >= 0 && left > 0) {
            const ULONG piece = left > 0x40000000 ? 0x40000000UL : static_cast<ULONG>(left);
            result = BCryptHashData(hash, const_cast<PUCHAR>(at), piece, 0);
            at += piece;
            left -= piece;
        }
        unsigned char out[kSha256DigestBytes];
        if (result >= 0)
            result = BCryptFinishHash(hash, out, sizeof out, 0);
        BCryptDestroyHash(hash);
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
