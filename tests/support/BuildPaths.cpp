#include "support/BuildPaths.h"

namespace vxtest {

std::wstring windowsPathOf(const std::string& unixPath)
{
    std::wstring path = !unixPath.empty() && unixPath[0] == '/' ? L"Z:" : L"";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

} // namespace vxtest
