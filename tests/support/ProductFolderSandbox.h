#pragma once
// Application-data sandbox for tests of code that uses the product folders: the cached log
// file paths are emptied before and after each test, so that every test builds them in its
// own scratch folder (the caches are process-wide and a test program runs all its tests in
// one process). Header only: it is used by the test programs that link the product folders.
#include "location/productFolders.h"
#include "support/AppDataSandbox.h"

namespace vxtest {

class ProductFolderSandbox : public AppDataSandbox {
protected:
    void SetUp() override
    {
        resetProductFolderCaches();
        AppDataSandbox::SetUp();
    }
    void TearDown() override
    {
        AppDataSandbox::TearDown();
        resetProductFolderCaches();
    }
};

} // namespace vxtest
