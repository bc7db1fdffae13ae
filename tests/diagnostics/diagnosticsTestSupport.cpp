#include "diagnosticsTestSupport.h"

namespace diagtest {

std::string utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

} // namespace diagtest
