#pragma once
// A SettingData test: the registry sandbox, a scratch application-data folder with the product
// folders' cached paths emptied, and the data transfer folder worked out afresh for each test.
#include "location/dataTransferFolder.h"
#include "settings/SettingData.h"
#include "support/ProductFolderSandbox.h"

#include <string>

namespace vxtest {

class SettingDataTest : public ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        forgetDataTransferFolder();
    }
    void TearDown() override
    {
        forgetDataTransferFolder();
        ProductFolderSandbox::TearDown();
    }

    std::wstring dataTransferFolderPath() const
    {
        return appDataPath() + L"\\Tarnwell\\Velotrace x64\\DiskDataTransfer";
    }
};

inline std::wstring text(const stubString& value)
{
    return value.c_str();
}

} // namespace vxtest
