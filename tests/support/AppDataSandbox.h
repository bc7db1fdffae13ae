#pragma once
// Registry sandbox that also points the user's application-data folder (CSIDL_APPDATA) at a
// scratch folder under %TEMP%, through the sandboxed "User Shell Folders" value, so that code
// which builds product folders creates nothing in the real profile. The scratch folder and
// everything in it are deleted afterwards. Tests of code that uses the product folders (whose
// cached paths outlive a test) use ProductFolderSandbox instead.
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"

#include <string>

namespace vxtest {

class AppDataSandbox : public RegistrySandbox {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scratch application-data folder, without a trailing backslash.
    const std::wstring& appDataPath() const { return appData_; }
    // Points the application-data folder at `folder` (the sandboxed user shell folders).
    static void pointAppDataAt(const std::wstring& folder);

private:
    std::wstring scratch_;
    std::wstring appData_;
};

} // namespace vxtest
