#include "platform/support/zipWriter.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <utility>

namespace {

const unsigned long kLocalHeaderSignature = 0x04034b50;
const unsigned long kDirectorySignature = 0x02014b50;
const unsigned long kEndSignature = 0x06054b50;
const unsigned kVersionNeeded = 20; // 2.0: deflate
const unsigned kVersionMadeBy = 20; // host 0 (MS-DOS and Windows file attributes), 2.0
const unsigned kUtf8NamesFlag = 0x0800;
const unsigned kStored = 0, kDeflated = 8;
const unsigned long long kMaxField = 0xFFFFFFFFULL;
const size_t kMaxEntries = 0xFFFF;
const unsigned long kArchiveAttribute = 0x20; // FILE_ATTRIBUTE_ARCHIVE: a plain file

void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

void dosTime(const SYSTEMTIME& time, unsigned& dosTime, unsigned& dosDate)
{
    if (time.wYear < 1980) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    dosTime = (time.wHour << 11) | (time.wMinute << 5) | (time.wSecond / 2);
    dosDate = ((time.wYear - 1980) << 9) | (time.wMonth << 5) | time.wDay;
}

// UTF-8 of the name, '\' made '/'; FALSE for a lone surrogate (which UTF-8 cannot hold).
bool utf8Name(const std::wstring& name, std::string& out)
{
    std::wstring slashed = name;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    if (slashed.empty())
        return false;
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, slashed.data(),
                                          static_cast<int>(slashed.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    out.assign(static_cast<size_t>(bytes), '\0');
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, slashed.data(), static_cast<int>(slashed.size()), &out[0],
                               bytes, nullptr, nullptr) == bytes;
}

// Raw deflate (no zlib header: zip holds the bare stream). FALSE when zlib fails.
bool deflateBytes(const unsigned char* data, size_t bytes, int level, std::string& out)
{
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool done = false;
    try {
        out.assign(static_cast<size_t>(deflateBound(&stream, static_cast<uLong>(bytes))) + 16, '\0');
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(bytes);
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
        if (done)
            out.resize(stream.total_out);
    } catch (const std::bad_alloc&) {
        done = false;
    }
    deflateEnd(&stream);
    return done;
}

} // namespace

unsigned long zipCrc32(const void* data, size_t bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* at = static_cast<const Bytef*>(data);
    while (bytes > 0) {
        const uInt piece = bytes > 0x40000000 ? 0x40000000U : static_cast<uInt>(bytes);
        crc = crc32(crc, at, piece);
        at += piece;
        bytes -= piece;
    }
    return static_cast<unsigned long>(crc);
}

BOOL zipWriter::pack(const void* data, size_t bytes, int level, zipPackedEntry& entry)
{
    try {
        zipPackedEntry result;
        const unsigned char* in = static_cast<const unsigned char*>(data);
        result.crc = zipCrc32(in, bytes);
        if (bytes > 0 && bytes <= kMaxField && deflateBytes(in, bytes, level, result.packed) &&
            result.packed.size() < bytes)
            result.deflated = true;
        else
            std::string().swap(result.packed);
        entry = std::move(result);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL zipWriter::add(const std::wstring& name, const void* data, size_t bytes, const SYSTEMTIME& localTime,
                    std::wstring& error)
{
    zipPackedEntry entry;
    if (!pack(data, bytes, level_, entry)) {
        error = L"there is not enough memory for the zip";
        return FALSE;
    }
    return addPacked(name, data, bytes, entry, localTime, error);
}

BOOL zipWriter::addPacked(const std::wstring& name, const void* data, size_t bytes, const zipPackedEntry& entry,
                          const SYSTEMTIME& localTime, std::wstring& error)
{
    if (finished_) {
        error = L"the zip is finished already";
        return FALSE;
    }
    if (entries_ >= kMaxEntries) {
        error = L"a zip without zip64 records holds at most 65,535 entries";
        return FALSE;
    }
    if (bytes > kMaxField) {
        error = L"\"" + name + L"\" is too large for a zip without zip64 records (4 GiB)";
        return FALSE;
    }
    const size_t bodyBefore = body_.size(), directoryBefore = directory_.size();
    try {
        std::string utf8;
        if (!utf8Name(name, utf8) || utf8.size() > 0xFFFF) {
            error = L"\"" + name + L"\" cannot be a zip entry name";
            return FALSE;
        }
        const unsigned char* in = static_cast<const unsigned char*>(data);
        const unsigned long crc = entry.crc;
        const unsigned method = entry.deflated ? kDeflated : kStored;
        const size_t stored = entry.deflated ? entry.packed.size() : bytes;
        const unsigned long long offset = body_.size();
        if (offset + 30 + utf8.size() + stored > kMaxField) {
            error = L"the zip would grow beyond 4 GiB, which needs zip64 records";
            return FALSE;
        }
        unsigned time = 0, date = 0;
        dosTime(localTime, time, date);

        body_.reserve(body_.size() + 30 + utf8.size() + stored);
        put32(body_, kLocalHeaderSignature);
        put16(body_, kVersionNeeded);
        put16(body_, kUtf8NamesFlag);
        put16(body_, method);
        put16(body_, time);
        put16(body_, date);
        put32(body_, crc);
        put32(body_, static_cast<unsigned long>(stored));
        put32(body_, static_cast<unsigned long>(bytes));
        put16(body_, static_cast<unsigned>(utf8.size()));
        put16(body_, 0); // no extra field
        body_ += utf8;
        if (entry.deflated)
            body_ += entry.packed;
        else if (bytes > 0)
            body_.append(reinterpret_cast<const char*>(in), bytes);

        put32(directory_, kDirectorySignature);
        put16(directory_, kVersionMadeBy);
        put16(directory_, kVersionNeeded);
        put16(directory_, kUtf8NamesFlag);
        put16(directory_, method);
        put16(directory_, time);
        put16(directory_, date);
        put32(directory_, crc);
        put32(directory_, static_cast<unsigned long>(stored));
        put32(directory_, static_cast<unsigned long>(bytes));
        put16(directory_, static_cast<unsigned>(utf8.size()));
        put16(directory_, 0); // extra field
        put16(directory_, 0); // comment
        put16(directory_, 0); // disk number
        put16(directory_, 0); // internal attributes
        put32(directory_, kArchiveAttribute);
        put32(directory_, static_cast<unsigned long>(offset));
        directory_ += utf8;
        ++entries_;
        return TRUE;
    } catch (const std::bad_alloc&) {
        body_.resize(bodyBefore);
        directory_.resize(directoryBefore);
        error = L"there is not enough memory for the zip";
        return FALSE;
    }
}

BOOL zipWriter::finish(std::string& zip, std::wstring& error)
{
    if (finished_) {
        error = L"the zip is finished already";
        return FALSE;
    }
    if (static_cast<unsigned long long>(body_.size()) + directory_.size() + 22 > kMaxField) {
        error = L"the zip would grow beyond 4 GiB, which needs zip64 records";
        return FALSE;
    }
    try {
        std::string result;
        result.reserve(body_.size() + directory_.size() + 22);
        result += body_;
        result += directory_;
        put32(result, kEndSignature);
        put16(result, 0); // this disk
        put16(result, 0); // the disk where the directory starts
        put16(result, static_cast<unsigned>(entries_));
        put16(result, static_cast<unsigned>(entries_));
        put32(result, static_cast<unsigned long>(directory_.size()));
        put32(result, static_cast<unsigned long>(body_.size()));
        put16(result, 0); // no comment
        zip.swap(result);
        finished_ = true;
        std::string().swap(body_);
        std::string().swap(directory_);
        return TRUE;
    } catch (const std::bad_alloc&) {
        error = L"there is not enough memory for the zip";
        return FALSE;
    }
}
