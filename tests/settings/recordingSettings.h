#pragma once
// A settings reader/writer that records each call as "operation name" in call order, then
// passes it on to a real back-end (the registry back-end on a key, or the file back-end).
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"

#include <string>
#include <vector>

template <class BackEnd> class recordingSettings : public BackEnd {
public:
    std::vector<std::wstring> calls;

    std::vector<std::wstring> callsOf(const std::wstring& operation) const
    {
        std::vector<std::wstring> names;
        for (const auto& call : calls)
            if (call.compare(0, operation.size() + 1, operation + L" ") == 0)
                names.push_back(call.substr(operation.size() + 1));
        return names;
    }

    static std::wstring widened(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

#define VX_RECORD_READ(op, type)                                                                                     \
    bool op(const wchar_t* name, type& value) override                                                               \
    {                                                                                                                \
        calls.push_back(widened(#op) + L" " + name);                                                         \
        return BackEnd::op(name, value);                                                                             \
    }
#define VX_RECORD_WRITE(op, type)                                                                                    \
    bool op(const wchar_t* log, const wchar_t* name, const type& value) override                                    \
    {                                                                                                                \
        calls.push_back(widened(#op) + L" " + name);                                                         \
        return BackEnd::op(log, name, value);                                                                        \
    }
    VX_RECORD_READ(readWord, WORD)
    VX_RECORD_READ(readStubString, stubString)
    VX_RECORD_READ(readUInt64, unsigned __int64)
    VX_RECORD_READ(readDword, DWORD)
    VX_RECORD_READ(readInt, int)
    VX_RECORD_READ(readChar, char)
    VX_RECORD_WRITE(writeStubString, stubString)
    VX_RECORD_WRITE(writeUInt64, unsigned __int64)
    VX_RECORD_WRITE(writeDword, DWORD)
    VX_RECORD_WRITE(writeWord, WORD)
    VX_RECORD_WRITE(writeInt, int)
    VX_RECORD_WRITE(writeChar, char)
#undef VX_RECORD_READ
#undef VX_RECORD_WRITE

    bool readWCharBuffer(const wchar_t* name, wchar_t* buffer, DWORD bufferChars) override
    {
        calls.push_back(std::wstring(L"readWCharBuffer ") + name);
        return BackEnd::readWCharBuffer(name, buffer, bufferChars);
    }
    bool writeWCharBuffer(const wchar_t* log, const wchar_t* name, const wchar_t* buffer, DWORD bufferChars) override
    {
        calls.push_back(std::wstring(L"writeWCharBuffer ") + name);
        return BackEnd::writeWCharBuffer(log, name, buffer, bufferChars);
    }
    bool readUIntArray(CStubVector<unsigned int>& values, const wchar_t* base) override
    {
        calls.push_back(std::wstring(L"readUIntArray ") + base);
        return BackEnd::readUIntArray(values, base);
    }
    bool readStringArray(CVector<stubString*>& values, const wchar_t* base) override
    {
        calls.push_back(std::wstring(L"readStringArray ") + base);
        return BackEnd::readStringArray(values, base);
    }
    bool enumValueNames(const wchar_t* prefix, readWriteSettings::valueNameMap& names) override
    {
        calls.push_back(std::wstring(L"enumValueNames ") + prefix);
        return BackEnd::enumValueNames(prefix, names);
    }
};

typedef recordingSettings<readWriteSettingsToRegistry> recordingRegistrySettings;
typedef recordingSettings<readWriteSettingsToFile> recordingFileSettings;

// The same, recording the list, map and delete operations as well ("writeStringArray name",
// "readDllMap", "deleteStringArrayValues name" ...), for layers whose orders hold them.
template <class BackEnd> class recordingListSettings : public recordingSettings<BackEnd> {
public:
    using recordingSettings<BackEnd>::calls;

    bool writeUIntArray(const wchar_t* log, const CStubVector<unsigned int>& values, const wchar_t* base) override
    {
        calls.push_back(std::wstring(L"writeUIntArray ") + base);
        return BackEnd::writeUIntArray(log, values, base);
    }
    bool writeStringArray(const wchar_t* log, const CVector<stubString*>& values, const wchar_t* base) override
    {
        calls.push_back(std::wstring(L"writeStringArray ") + base);
        return BackEnd::writeStringArray(log, values, base);
    }
    bool deleteStringArrayValues(const wchar_t* base, DWORD count) override
    {
        calls.push_back(std::wstring(L"deleteStringArrayValues ") + base);
        return BackEnd::deleteStringArrayValues(base, count);
    }
    bool deleteIValues(const wchar_t* base, DWORD count) override
    {
        calls.push_back(std::wstring(L"deleteIValues ") + base);
        return BackEnd::deleteIValues(base, count);
    }
    bool readDllMap(readWriteSettings::dllMap& map) override
    {
        calls.push_back(L"readDllMap");
        return BackEnd::readDllMap(map);
    }
    bool writeDllMap(const wchar_t* log, const readWriteSettings::dllMap& map) override
    {
        calls.push_back(L"writeDllMap");
        return BackEnd::writeDllMap(log, map);
    }

    // The calls but the name walks of the list reads (they depend on the back-end).
    std::vector<std::wstring> withoutNameWalks() const
    {
        std::vector<std::wstring> kept;
        for (const auto& call : calls)
            if (call.compare(0, 15, L"enumValueNames ") != 0)
                kept.push_back(call);
        return kept;
    }
};

typedef recordingListSettings<readWriteSettingsToRegistry> recordingListRegistrySettings;
