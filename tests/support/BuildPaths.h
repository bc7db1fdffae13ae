#pragma once
// Paths of the build's own files as Wine sees them: the build gives Unix paths, and Wine shows
// the Unix root as drive Z:.
#include <string>

namespace vxtest {

// "/a/b" -> "Z:\a\b"; a path that is not absolute is only given backslashes.
std::wstring windowsPathOf(const std::string& unixPath);

} // namespace vxtest
