#pragma once
// Encoded text for the profiler's report files, written into and read from a CArchive.
//
// Encoding codes (the DWORD `encoding` of every writer):
//   0 narrow text, one byte per character   no byte order mark
//   1 UTF-32, big-endian                     00 00 FE FF
//   2 UTF-32, little-endian                  FF FE 00 00
//   3 UTF-16, big-endian                     FE FF
//   4 UTF-16, little-endian                  FF FE
//   5 UTF-8 mark, one byte per character     EF BB BF
// Any other code is unknown: it has no mark and writes nothing.
//
// - getByteOrderMark: for a known code, the mark's bytes into `buffer` (room for 4 bytes) and
//   their count into `length` (0 for code 0), TRUE. For an unknown code `length` becomes 0 (when
//   given) and the result is FALSE. With a known code and a null `buffer` or `length` nothing
//   is written and the result is TRUE.
// - writeByteOrderMark: the mark's bytes into the archive, nothing for code 0 or an unknown code.
// - detectEncoding: the code whose mark starts `data`, looking at no byte at or past `length`
//   (a mark that does not fit is absent): 00 00 FE FF -> 1, EF BB BF -> 5, FE FF -> 3,
//   FF FE followed by a non-zero byte -> 4, FF FE 00 00 -> 2; anything else -> 0 (FF FE 00 and a
//   non-zero byte, and FF FE with nothing after it, included). `textStart` (when not null)
//   becomes the first byte after the mark, or `data` for 0. Null `data` is code 0 with
//   `textStart` null.
// - writeText: the text up to its NUL (nothing for null): codes 0 and 5 write the low byte of
//   each UTF-16 code unit (not a UTF-8 form: readRemainingText reads such a file back character
//   for character); 4 and 3 each code unit as two bytes, low byte first for 4, high byte first
//   for 3; 2 and 1 each character as four bytes, little-endian for 2, big-endian for 1 (a
//   surrogate pair is one character, a lone surrogate is written as its own value).
// - readRemainingText: `text` becomes every byte left in the archive, each as the character of
//   that value (0x00-0xFF), NUL bytes included. The end of the archive ends the text; running
//   out of memory keeps what was read so far.
//
// Writing into an archive that is loading raises the archive's readOnly exception, reading from
// one that is storing its writeOnly exception, as every archive operation does; these are the
// only exceptions that leave these functions.
#include <windows.h>

#include "platform/framework/CArchive.h"
#include "platform/framework/CString.h"

enum reportEncoding : DWORD {
    reportEncodingNarrow = 0,
    reportEncodingUtf32BigEndian = 1,
    reportEncodingUtf32LittleEndian = 2,
    reportEncodingUtf16BigEndian = 3,
    reportEncodingUtf16LittleEndian = 4,
    reportEncodingUtf8 = 5
};

// The longest byte order mark, in bytes.
const DWORD kMaxByteOrderMarkLength = 4;

BOOL getByteOrderMark(DWORD encoding, BYTE* buffer, DWORD* length);
void writeByteOrderMark(CArchive& ar, DWORD encoding);
DWORD detectEncoding(const BYTE* data, DWORD length, const BYTE** textStart);
void writeText(CArchive& ar, DWORD encoding, const wchar_t* text);
void readRemainingText(CArchive& ar, CString& text);
