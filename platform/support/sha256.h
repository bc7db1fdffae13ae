#pragma once
// SHA-256 digests through the system's cryptography library (bcrypt), so that no hash code of
// our own has to be trusted: bcrypt.dll is loaded from the system folder when the first digest
// is asked for (the programs do not import it), and the provider is opened once and kept.
#include <windows.h>

#include <cstddef>
#include <string>

constexpr size_t kSha256DigestBytes = 32;

// The digest of `bytes` bytes at `data` (null only with 0 bytes) into `digest`. FALSE, with
// `digest` untouched and `status` (when not null) the NTSTATUS of the step that failed, when the
// system cannot give it.
BOOL sha256Digest(const void* data, size_t bytes, unsigned char (&digest)[kSha256DigestBytes], LONG* status = nullptr);

// The digest as 64 lower-case hexadecimal digits; empty when it cannot be made.
std::string sha256Hex(const void* data, size_t bytes);
