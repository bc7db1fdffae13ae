#pragma once
// Fixture of the development environment discovery tests: the registry sandbox and the scratch
// surroundings of the discovery (support/DiscoveryScratch.h), made for every test.
#include "support/DiscoveryScratch.h"
#include "support/RegistrySandbox.h"

#include <memory>
#include <string>

namespace vxtest {

class DiscoverySandbox : public RegistrySandbox {
protected:
    void SetUp() override
    {
        RegistrySandbox::SetUp();
        scratch_.reset(new DiscoveryScratch);
    }
    void TearDown() override
    {
        scratch_.reset();
        RegistrySandbox::TearDown();
    }

    static void placeDebugHelp(const std::wstring& folder, const wchar_t* standIn)
    {
        vxtest::placeDebugHelp(folder, standIn);
    }
    static void placePe32DebugHelp(const std::wstring& folder) { vxtest::placePe32DebugHelp(folder); }
    static void setStrings(const std::wstring& key,
                           std::initializer_list<std::pair<const wchar_t*, std::wstring>> values)
    {
        vxtest::setStrings(key, values);
    }

    const std::wstring& programFiles() const { return scratch_->programFiles(); }
    const std::wstring& programFilesX86() const { return scratch_->programFilesX86(); }
    const std::wstring& profile() const { return scratch_->profile(); }
    const std::wstring& programFolder() const { return scratch_->programFolder(); }
    const std::wstring& scratchRoot() const { return scratch_->folder(); }
    std::wstring scratch(const std::wstring& name) const { return scratch_->file(name); }

private:
    std::unique_ptr<DiscoveryScratch> scratch_;
};

} // namespace vxtest
