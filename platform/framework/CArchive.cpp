#include "platform/framework/CArchive.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Characters (or narrow bytes) read from the archive in one piece.
const ULONGLONG readPiece = 4096;

std::wstring fromAnsi(const std::string& bytes)
{
    std::wstring result;
    if (bytes.empty()) {
        return result;
    }
    const int size = static_cast<int>(bytes.size());
    const int chars = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (chars <= 0) {
        return result;
    }
    result.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &result[0], chars);
    return result;
}

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* /*externalBuffer*/)
    : file_(file), mode_(mode), buffer_(static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096))
{
}

CArchive::~CArchive()
{
    if (file_ != nullptr && IsStoring() && (mode_ & bNoFlushOnDelete) == 0) {
        try {
            writeBuffer();
        } catch (const CArchiveException&) {
            // A destructor must not throw; Close reports the failure to callers that want it.
        }
    }
    file_ = nullptr;
}

void CArchive::raise(int cause) const
{
    AfxThrowArchiveException(cause, file_ != nullptr ? static_cast<const wchar_t*>(file_->GetFilePath()) : nullptr);
}

void CArchive::requireOpen() const
{
    if (file_ == nullptr) {
        raise(CArchiveException::generic);
    }
}

void CArchive::fillBuffer()
{
    current_ = 0;
    filled_ = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
}

void CArchive::writeBuffer()
{
    if (current_ == 0) {
        return;
    }
    const UINT count = static_cast<UINT>(current_);
    current_ = 0;
    if (!file_->Write(buffer_.data(), count)) {
        raise(CArchiveException::generic);
    }
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (IsStoring()) {
        raise(CArchiveException::writeOnly);
    }
    requireOpen();
    BYTE* target = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (current_ == filled_) {
            fillBuffer();
            if (filled_ == 0) {
                break;
            }
        }
        size_t piece = filled_ - current_;
        if (piece > count - done) {
            piece = count - done;
        }
        std::memcpy(target + done, buffer_.data() + current_, piece);
        current_ += piece;
        done += static_cast<UINT>(piece);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, UINT count)
{
    if (Read(buffer, count) != count) {
        raise(CArchiveException::endOfFile);
    }
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (IsLoading()) {
        raise(CArchiveException::readOnly);
    }
    requireOpen();
    const BYTE* source = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (current_ == buffer_.size()) {
            writeBuffer();
        }
        size_t piece = buffer_.size() - current_;
        if (piece > count - done) {
            piece = count - done;
        }
        std::memcpy(buffer_.data() + current_, source + done, piece);
        current_ += piece;
        done += static_cast<UINT>(piece);
    }
}

void CArchive::Flush()
{
    requireOpen();
    if (IsStoring()) {
        writeBuffer();
        return;
    }
    const size_t unread = filled_ - current_;
    if (unread != 0) {
        file_->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    }
    current_ = 0;
    filled_ = 0;
}

void CArchive::Close()
{
    if (file_ == nullptr) {
        return;
    }
    if (IsStoring()) {
        try {
            writeBuffer();
        } catch (const CArchiveException&) {
            file_ = nullptr;
            throw;
        }
    }
    file_ = nullptr;
}

void CArchive::Abort()
{
    file_ = nullptr;
    current_ = 0;
    filled_ = 0;
}

void CArchive::WriteCount(DWORD_PTR count)
{
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF);
    *this << static_cast<ULONGLONG>(count);
}

DWORD_PTR CArchive::ReadCount()
{
    WORD word = 0;
    *this >> word;
    if (word != 0xFFFF) {
        return word;
    }
    DWORD dword = 0;
    *this >> dword;
    if (dword != 0xFFFFFFFF) {
        return dword;
    }
    ULONGLONG qword = 0;
    *this >> qword;
    return static_cast<DWORD_PTR>(qword);
}

CArchive& CArchive::operator>>(bool& value)
{
    BYTE byte = 0;
    *this >> byte;
    value = byte != 0;
    return *this;
}

CArchive& CArchive::operator<<(const CString& text)
{
    const int length = text.GetLength();
    AfxWriteStringLength(*this, static_cast<ULONGLONG>(length), TRUE);
    if (length > 0) {
        Write(static_cast<const wchar_t*>(text), static_cast<UINT>(length) * sizeof(wchar_t));
    }
    return *this;
}

CArchive& CArchive::operator<<(const wchar_t* text)
{
    return *this << CString(text);
}

CArchive& CArchive::operator>>(CString& text)
{
    int charSize = 1;
    const ULONGLONG length = AfxReadStringLength(*this, charSize);
    if (length > static_cast<ULONGLONG>(INT_MAX)) {
        raise(CArchiveException::generic);
    }
    if (charSize == 2) {
        std::wstring units;
        while (units.size() < length) {
            const size_t piece =
                static_cast<size_t>(length - units.size() < readPiece ? length - units.size() : readPiece);
            const size_t start = units.size();
            units.resize(start + piece);
            ReadExact(&units[start], static_cast<UINT>(piece * sizeof(wchar_t)));
        }
        text = CString(units.data(), static_cast<int>(units.size()));
    } else {
        std::string bytes;
        while (bytes.size() < length) {
            const size_t piece =
                static_cast<size_t>(length - bytes.size() < readPiece ? length - bytes.size() : readPiece);
            const size_t start = bytes.size();
            bytes.resize(start + piece);
            ReadExact(&bytes[start], static_cast<UINT>(piece));
        }
        const std::wstring units = fromAnsi(bytes);
        text = CString(units.data(), static_cast<int>(units.size()));
    }
    return *this;
}

void AfxWriteStringLength(CArchive& ar, ULONGLONG length, BOOL unicode)
{
    if (unicode) {
        ar << static_cast<BYTE>(0xFF);
        ar << static_cast<WORD>(0xFFFE);
    }
    if (length < 0xFF) {
        ar << static_cast<BYTE>(length);
        return;
    }
    ar << static_cast<BYTE>(0xFF);
    if (length < 0xFFFE) {
        ar << static_cast<WORD>(length);
        return;
    }
    ar << static_cast<WORD>(0xFFFF);
    if (length < 0xFFFFFFFF) {
        ar << static_cast<DWORD>(length);
        return;
    }
    ar << static_cast<DWORD>(0xFFFFFFFF);
    ar << length;
}

ULONGLONG AfxReadStringLength(CArchive& ar, int& charSize)
{
    charSize = 1;
    BYTE byte = 0;
    ar >> byte;
    if (byte < 0xFF) {
        return byte;
    }
    WORD word = 0;
    ar >> word;
    if (word == 0xFFFE) {
        charSize = 2;
        ar >> byte;
        if (byte < 0xFF) {
            return byte;
        }
        ar >> word;
    }
    if (word < 0xFFFF) {
        return word;
    }
    DWORD dword = 0;
    ar >> dword;
    if (dword < 0xFFFFFFFF) {
        return dword;
    }
    ULONGLONG qword = 0;
    ar >> qword;
    return qword;
}
