#pragma once
// Where the console companion writes its text: standard output and standard error, or a text
// kept in memory (the tests run the commands in their own process and read what was written).
//
// A console gets the text as it is (WriteConsoleW); a file or a pipe gets it as UTF-8, so that
// scripts reading the machine-readable form see every character, whatever the code page.
#include <windows.h>

#include <string>

class consoleOutput {
public:
    virtual ~consoleOutput() = default;
    // Writes `length` characters of `text`. Writing never fails the command: output that cannot
    // be written (a closed pipe) is dropped.
    virtual void write(const wchar_t* text, size_t length) = 0;

    void write(const wchar_t* text);
    void write(const std::wstring& text) { write(text.c_str(), text.size()); }
};

// One of the process's standard handles (STD_OUTPUT_HANDLE or STD_ERROR_HANDLE).
class standardHandleOutput : public consoleOutput {
public:
    explicit standardHandleOutput(DWORD whichHandle);
    void write(const wchar_t* text, size_t length) override;
    using consoleOutput::write;

private:
    HANDLE handle_; // not owned: the process's standard handle
    bool console_;
};

// Keeps everything written, in memory.
class textOutput : public consoleOutput {
public:
    void write(const wchar_t* text, size_t length) override;
    using consoleOutput::write;
    const std::wstring& text() const { return text_; }

private:
    std::wstring text_;
};
