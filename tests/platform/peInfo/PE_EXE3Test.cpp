#include "platform/peInfo/PE_EXE3.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const WORD kI386 = 0x014C;
const WORD kAmd64 = 0x8664;
const WORD kArm64 = 0xAA64;
const WORD kPe32 = 0x10B;
const WORD kPe32Plus = 0x20B;

void putWord(std::string& bytes, size_t at, WORD value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putDword(std::string& bytes, size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

WORD wordAt(const std::string& bytes, size_t at)
{
    return static_cast<WORD>(static_cast<BYTE>(bytes[at]) | (static_cast<BYTE>(bytes[at + 1]) << 8));
}

DWORD dwordAt(const std::string& bytes, size_t at)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<BYTE>(bytes[at + i]);
    return value;
}

// A hand-made image: the DOS header, the PE signature at `newHeader`, the file header, an
// optional header of `optionalHeaderSize` bytes that starts with `magic`, one section header
// (the file header declares `declaredSections`) and 16 bytes of section data.
struct imageShape {
    WORD machine = kI386;
    WORD magic = kPe32;
    WORD optionalHeaderSize = 224;
    WORD declaredSections = 1;
    DWORD newHeader = 0x80;
};

const size_t kSignatureAndFileHeader = 24;
const size_t kSectionHeader = 40;
const size_t kSectionData = 16;

size_t headersEnd(const imageShape& shape)
{
    return shape.newHeader + kSignatureAndFileHeader + shape.optionalHeaderSize + kSectionHeader;
}

std::string makeImage(const imageShape& shape)
{
    std::string bytes(headersEnd(shape) + kSectionData, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    putDword(bytes, 60, shape.newHeader);
    const size_t pe = shape.newHeader;
    bytes.replace(pe, 4, std::string("PE\0\0", 4));
    putWord(bytes, pe + 4, shape.machine);
    putWord(bytes, pe + 6, shape.declaredSections);
    putWord(bytes, pe + 20, shape.optionalHeaderSize);
    putWord(bytes, pe + 22, 0x0102); // an executable for a 32-bit machine word
    putWord(bytes, pe + 24, shape.magic);
    bytes.replace(pe + kSignatureAndFileHeader + shape.optionalHeaderSize, 5, ".text");
    return bytes;
}

struct answers {
    BOOL opened;
    BOOL valid;
    BOOL x86;
    BOOL x64;
};

answers answersFor(PE_EXE3& image, const std::wstring& path)
{
    answers result;
    result.opened = image.openFile(path.c_str());
    result.valid = image.IsValid();
    result.x86 = image.isProcessorX86();
    result.x64 = image.isProcessorX64();
    return result;
}

answers answersForBytes(const vxtest::ScratchFolder& folder, const std::string& bytes)
{
    const std::wstring path = folder.file(L"image.dll");
    EXPECT_TRUE(vxtest::writeFileBytes(path, bytes));
    PE_EXE3 image;
    answers result = answersFor(image, path);
    image.closeFile();
    return result;
}

std::wstring ownProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

} // namespace

// The test program itself is a real x64 image of the build.
TEST(PE_EXE3, TheBuildsOwnProgramIsAValidX64Image)
{
    PE_EXE3 image;
    const answers got = answersFor(image, ownProgram());
    EXPECT_TRUE(got.opened);
    EXPECT_TRUE(got.valid);
    EXPECT_TRUE(got.x64);
    EXPECT_FALSE(got.x86);
    image.closeFile();
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.isProcessorX64());
}

TEST(PE_EXE3, MachineAndOptionalHeaderDecideTheProcessor)
{
    struct row {
        const char* what;
        imageShape shape;
        BOOL valid;
        BOOL x86;
        BOOL x64;
    };
    const row rows[] = {
        {"PE32 for i386", {kI386, kPe32, 224, 1, 0x80}, TRUE, TRUE, FALSE},
        {"PE32+ for AMD64", {kAmd64, kPe32Plus, 240, 1, 0x80}, TRUE, FALSE, TRUE},
        {"AMD64 with a PE32 header", {kAmd64, kPe32, 224, 1, 0x80}, TRUE, FALSE, FALSE},
        {"i386 with a PE32+ header", {kI386, kPe32Plus, 240, 1, 0x80}, TRUE, FALSE, FALSE},
        {"ARM64", {kArm64, kPe32Plus, 240, 1, 0x80}, TRUE, FALSE, FALSE},
        {"ROM image magic", {kI386, 0x107, 224, 1, 0x80}, FALSE, FALSE, FALSE},
        {"no magic", {kI386, 0, 224, 1, 0x80}, FALSE, FALSE, FALSE},
        {"PE32 header without its Windows fields", {kI386, kPe32, 95, 1, 0x80}, FALSE, FALSE, FALSE},
        {"PE32 header of the shortest length", {kI386, kPe32, 96, 1, 0x80}, TRUE, TRUE, FALSE},
        {"PE32+ header without its Windows fields", {kAmd64, kPe32Plus, 111, 1, 0x80}, FALSE, FALSE, FALSE},
        {"PE32+ header of the shortest length", {kAmd64, kPe32Plus, 112, 1, 0x80}, TRUE, FALSE, TRUE},
        {"no sections", {kI386, kPe32, 224, 0, 0x80}, TRUE, TRUE, FALSE},
        {"a second section header past the end", {kI386, kPe32, 224, 2, 0x80}, FALSE, FALSE, FALSE},
        {"new header right after the DOS header", {kAmd64, kPe32Plus, 240, 1, 64}, TRUE, FALSE, TRUE},
        {"new header at an odd offset", {kI386, kPe32, 224, 1, 0x81}, TRUE, TRUE, FALSE},
    };
    vxtest::ScratchFolder folder(L"vxPeInfo");
    for (const row& r : rows) {
        const answers got = answersForBytes(folder, makeImage(r.shape));
        EXPECT_TRUE(got.opened) << r.what;
        EXPECT_EQ(got.valid, r.valid) << r.what;
        EXPECT_EQ(got.x86, r.x86) << r.what;
        EXPECT_EQ(got.x64, r.x64) << r.what;
    }
}

TEST(PE_EXE3, DamagedSignaturesAndOffsetsMakeTheImageInvalid)
{
    const std::string good = makeImage(imageShape());
    const DWORD size = static_cast<DWORD>(good.size());
    struct row {
        const char* what;
        size_t at;
        std::string bytes;
    };
    auto dword = [](DWORD value) {
        std::string bytes(4, '\0');
        putDword(bytes, 0, value);
        return bytes;
    };
    const row rows[] = {
        {"no MZ", 0, "ZM"},
        {"PE signature with a non-zero tail", 0x80, std::string("PE\0\1", 4)},
        {"lower-case signature", 0x80, std::string("pe\0\0", 4)},
        {"new header offset 0", 60, dword(0)},
        {"new header offset at the end of the file", 60, dword(size)},
        {"new header offset one byte before the end", 60, dword(size - 1)},
        {"signature and file header cut by the end", 60, dword(size - 25)},
        {"new header offset far beyond the end", 60, dword(0x7FFFFFF0)},
        {"new header offset at the top of the range", 60, dword(0xFFFFFFFF)},
        {"optional header longer than the file", 0x80 + 20, std::string("\xFF\xFF", 2)},
        {"section count beyond the file", 0x80 + 6, std::string("\xFF\xFF", 2)},
    };
    vxtest::ScratchFolder folder(L"vxPeInfo");
    ASSERT_TRUE(answersForBytes(folder, good).x86);
    for (const row& r : rows) {
        std::string bytes = good;
        bytes.replace(r.at, r.bytes.size(), r.bytes);
        const answers got = answersForBytes(folder, bytes);
        EXPECT_TRUE(got.opened) << r.what;
        EXPECT_FALSE(got.valid) << r.what;
        EXPECT_FALSE(got.x86) << r.what;
        EXPECT_FALSE(got.x64) << r.what;
    }
}

// Cut at every length, the image is valid exactly from the end of its section table on.
TEST(PE_EXE3, ATruncatedImageIsValidOnlyWithAllItsHeaders)
{
    for (const imageShape& shape : {imageShape{kI386, kPe32, 224, 1, 0x80}, imageShape{kAmd64, kPe32Plus, 112, 1, 64}}) {
        const std::string whole = makeImage(shape);
        const size_t needed = headersEnd(shape);
        vxtest::ScratchFolder folder(L"vxPeInfo");
        for (size_t length = 0; length <= whole.size(); ++length) {
            const answers got = answersForBytes(folder, whole.substr(0, length));
            const BOOL expected = length >= needed;
            EXPECT_TRUE(got.opened) << length;
            EXPECT_EQ(got.valid, expected) << length;
            EXPECT_EQ(got.x86, shape.machine == kI386 && expected) << length;
            EXPECT_EQ(got.x64, shape.machine == kAmd64 && expected) << length;
        }
    }
}

TEST(PE_EXE3, WhatCannotBeOpenedGivesFalseAnswers)
{
    vxtest::ScratchFolder folder(L"vxPeInfo");
    const std::wstring missing = folder.file(L"missing.dll");
    PE_EXE3 image;
    for (const wchar_t* path : {missing.c_str(), folder.folder().c_str(), L"", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_FALSE(image.openFile(path));
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.isProcessorX86());
        EXPECT_FALSE(image.isProcessorX64());
        image.closeFile();
    }
}

// Devices and pipes are not files: not opened, nothing read from them (a read from a pipe or a
// device could wait for data that never comes).
TEST(PE_EXE3, DevicesAndPipesAreNotOpened)
{
    const wchar_t* const pipe = L"\\\\.\\pipe\\vxPeInfoTestPipe";
    uniqueKernelHandle server(CreateNamedPipeW(pipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                               PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(server);
    PE_EXE3 image;
    for (const wchar_t* path : {L"NUL", L"\\\\.\\NUL", pipe}) {
        EXPECT_FALSE(image.openFile(path)) << path;
        EXPECT_FALSE(image.IsValid()) << path;
        EXPECT_FALSE(image.isProcessorX86()) << path;
        EXPECT_FALSE(image.isProcessorX64()) << path;
    }
}

// The file is held only while open: once closed (by closeFile, a new open or the destructor)
// another may open it without sharing.
TEST(PE_EXE3, TheFileIsReleasedWhenClosed)
{
    vxtest::ScratchFolder folder(L"vxPeInfo");
    const std::wstring path = folder.file(L"held.dll");
    const std::wstring other = folder.file(L"other.dll");
    ASSERT_TRUE(vxtest::writeFileBytes(path, makeImage(imageShape())));
    ASSERT_TRUE(vxtest::writeFileBytes(other, makeImage(imageShape())));
    auto openAlone = [&]() {
        uniqueKernelHandle alone(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        return static_cast<bool>(alone);
    };
    ASSERT_TRUE(openAlone());
    {
        PE_EXE3 image;
        ASSERT_TRUE(image.openFile(path.c_str()));
        EXPECT_FALSE(openAlone());
        image.closeFile();
        EXPECT_TRUE(openAlone());
        ASSERT_TRUE(image.openFile(path.c_str()));
        ASSERT_TRUE(image.openFile(other.c_str()));
        EXPECT_TRUE(openAlone());
        ASSERT_TRUE(image.openFile(path.c_str()));
        EXPECT_FALSE(image.openFile(folder.file(L"missing.dll").c_str()));
        EXPECT_TRUE(openAlone());
        ASSERT_TRUE(image.openFile(path.c_str()));
        EXPECT_FALSE(openAlone());
    }
    EXPECT_TRUE(openAlone());
}

// A second open forgets the first file's answers, also when it fails.
TEST(PE_EXE3, OpeningAgainAnswersForTheNewFile)
{
    vxtest::ScratchFolder folder(L"vxPeInfo");
    const std::wstring pe32 = folder.file(L"pe32.dll");
    ASSERT_TRUE(vxtest::writeFileBytes(pe32, makeImage(imageShape())));
    PE_EXE3 image;
    ASSERT_TRUE(image.openFile(ownProgram().c_str()));
    ASSERT_TRUE(image.isProcessorX64());
    ASSERT_TRUE(image.openFile(pe32.c_str()));
    EXPECT_TRUE(image.isProcessorX86());
    EXPECT_FALSE(image.isProcessorX64());
    EXPECT_FALSE(image.openFile(folder.file(L"missing.dll").c_str()));
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.isProcessorX86());
}

// An open file may still be read, replaced and deleted by others.
TEST(PE_EXE3, AnOpenFileCanBeDeletedByOthers)
{
    vxtest::ScratchFolder folder(L"vxPeInfo");
    const std::wstring path = folder.file(L"held.dll");
    ASSERT_TRUE(vxtest::writeFileBytes(path, makeImage(imageShape())));
    PE_EXE3 image;
    ASSERT_TRUE(image.openFile(path.c_str()));
    EXPECT_EQ(vxtest::readFileBytes(path), makeImage(imageShape()));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    EXPECT_TRUE(image.isProcessorX86());
    image.closeFile();
}

// Randomly damaged and cut headers: never a crash, and a valid answer only when the headers it
// rests on lie within the file's bytes (nothing past the end was taken for a header).
TEST(PE_EXE3, MutatedHeadersAreNeverAnsweredFromPastTheFile)
{
    const std::string seeds[] = {makeImage(imageShape{kI386, kPe32, 224, 1, 0x80}),
                                 makeImage(imageShape{kAmd64, kPe32Plus, 240, 1, 64})};
    const DWORD specialOffsets[] = {0, 1, 59, 60, 64, 0x80, 0x7FFFFFFF, 0x80000000, 0xFFFFFFE6, 0xFFFFFFFF};
    std::mt19937 random(20261218);
    vxtest::ScratchFolder folder(L"vxPeInfo");
    int validSeen = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = seeds[round % 2];
        const DWORD newHeader = dwordAt(bytes, 60);
        const size_t flips = 1 + random() % 4;
        for (size_t i = 0; i < flips; ++i) {
            // Mostly the bytes the reader looks at: the DOS header's fields and the PE headers.
            const size_t at = (random() % 3 == 0) ? 60 + random() % 4 : newHeader + random() % 28;
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random() & 0xFF);
        }
        if (random() % 5 == 0)
            putDword(bytes, 60, specialOffsets[random() % (sizeof specialOffsets / sizeof specialOffsets[0])]);
        else if (random() % 5 == 0)
            putDword(bytes, 60, static_cast<DWORD>(bytes.size() - random() % 40));
        if (random() % 4 == 0)
            bytes.resize(random() % (bytes.size() + 1));

        const answers got = answersForBytes(folder, bytes);
        ASSERT_TRUE(got.opened) << round;
        if (got.x86 || got.x64) {
            EXPECT_TRUE(got.valid) << round;
        }
        EXPECT_FALSE(got.x86 && got.x64) << round;
        if (!got.valid)
            continue;
        ++validSeen;
        const ULONGLONG size = bytes.size();
        ASSERT_GE(size, 64u) << round;
        EXPECT_EQ(bytes.substr(0, 2), "MZ") << round;
        const ULONGLONG pe = dwordAt(bytes, 60);
        ASSERT_LE(pe + 26, size) << round;
        EXPECT_EQ(bytes.substr(static_cast<size_t>(pe), 4), std::string("PE\0\0", 4)) << round;
        const WORD machine = wordAt(bytes, static_cast<size_t>(pe + 4));
        const WORD magic = wordAt(bytes, static_cast<size_t>(pe + 24));
        EXPECT_TRUE(magic == kPe32 || magic == kPe32Plus) << round;
        EXPECT_LE(pe + 24 + wordAt(bytes, static_cast<size_t>(pe + 20)) + 40ull * wordAt(bytes, static_cast<size_t>(pe + 6)),
                  size)
            << round;
        if (got.x86) {
            EXPECT_TRUE(machine == kI386 && magic == kPe32) << round;
        }
        if (got.x64) {
            EXPECT_TRUE(machine == kAmd64 && magic == kPe32Plus) << round;
        }
    }
    // The loop must also have met images it accepts, or it checked nothing.
    EXPECT_GT(validSeen, 50);
}
