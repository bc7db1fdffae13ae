#pragma once
// The fixture of the settings object's registry tests: the registry sandbox and a product
// folder sandbox, the temporary folder pointed at a scratch folder of the test's own (checked
// empty afterwards), and handles on the prefix's real HKEY_USERS\.DEFAULT and LocalService
// hives, opened before the sandbox, for what the real registry update service writes there
// under a product key name of the test's own (removed afterwards). The administrator answer
// and the service pipe are given back to the process at the end.
#include "platform/serviceHelper/accountHelper.h"
#include "platform/serviceHelper/profileCopyRoute.h"
#include "settings/SettingData.h"
#include "support/ProductFolderSandbox.h"
#include "support/ScratchFolder.h"
#include "support/UpdateServiceProcess.h"

#include <map>
#include <memory>
#include <string>

namespace profileCopyTest {

inline constexpr wchar_t kSoftware[] = L"Software";
inline constexpr wchar_t kMaker[] = L"Tarnwell";
inline constexpr wchar_t kHive[] = L".DEFAULT";

inline std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

inline std::wstring localServiceSid()
{
    wchar_t sid[260] = L"";
    accountHelper::convertAccountNameToSidString(L"LocalService", 260, sid);
    return sid;
}

inline void makeVolatileKey(HKEY root, const wchar_t* path)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

// Counts file creations and deletions in a folder while it lives.
class folderWatch {
public:
    explicit folderWatch(const std::wstring& folder)
        : change_(FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME))
    {
    }
    ~folderWatch()
    {
        if (change_ != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(change_);
    }
    bool valid() const { return change_ != INVALID_HANDLE_VALUE; }
    // Did a file appear or go since the watch began (or the last call)?
    bool changed()
    {
        const bool signalled = WaitForSingleObject(change_, 200) == WAIT_OBJECT_0;
        if (signalled)
            FindNextChangeNotification(change_);
        return signalled;
    }

private:
    HANDLE change_;
};

class profileCopyFixture : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        // The real hives first: the sandbox below redirects the roots, the service does not see it.
        sid_ = localServiceSid();
        ASSERT_FALSE(sid_.empty());
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, kHive, 0, KEY_ALL_ACCESS, &realDefault_));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_USERS, sid_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &realLocalService_, nullptr));
        ProductFolderSandbox::SetUp();
        product_ = vxtest::randomName(L"vxTest");
        pipe_ = L"\\\\.\\pipe\\" + vxtest::randomName(L"vxTestSettingsUpdate");
        redirect_.reset(new vxtest::TempFolderRedirect(temp_.folder()));
    }

    void TearDown() override
    {
        profileCopyRoute::setAdministratorAnswerForProcess(-1);
        profileCopyRoute::setServicePipeNameForProcess(nullptr);
        EXPECT_EQ(0, temp_.entryCount()) << "a temporary settings file was left behind";
        redirect_.reset();
        for (HKEY real : {realDefault_, realLocalService_}) {
            if (real == nullptr)
                continue;
            RegDeleteTreeW(real, productPath().c_str());
            RegDeleteKeyW(real, productPath().c_str());
            RegDeleteKeyW(real, L"Software\\Tarnwell"); // only when nothing else is left in it
            RegCloseKey(real);
        }
        ProductFolderSandbox::TearDown();
    }

    std::wstring productPath(const std::wstring& product) const { return L"Software\\Tarnwell\\" + product; }
    std::wstring productPath() const { return productPath(product_); }

    // The values of the product key of a target: 0 the current user, 1 the default profile, 2
    // the LocalService account; in the sandbox (as the direct write leaves them) or in the real
    // hive (as the service leaves them).
    std::map<std::wstring, vxtest::RawValue> sandboxValues(int target, const std::wstring& product) const
    {
        if (target == 0)
            return vxtest::keyValues(HKEY_CURRENT_USER, productPath(product));
        return vxtest::keyValues(HKEY_USERS, (target == 1 ? kHive : sid_) + L"\\" + productPath(product));
    }
    std::map<std::wstring, vxtest::RawValue> realValues(int target, const std::wstring& product) const
    {
        return vxtest::keyValues(target == 1 ? realDefault_ : realLocalService_, productPath(product));
    }
    bool sandboxKeyExists(int target, const std::wstring& product) const
    {
        if (target == 0)
            return vxtest::keyExists(HKEY_CURRENT_USER, productPath(product));
        return vxtest::keyExists(HKEY_USERS, (target == 1 ? kHive : sid_) + L"\\" + productPath(product));
    }

    BOOL save(SettingData& settings, int target, const std::wstring& product)
    {
        return settings.saveToRegistry(target, kSoftware, kMaker, product.c_str(), kHive, nullptr);
    }
    BOOL save(SettingData& settings, int target) { return save(settings, target, product_); }
    BOOL load(SettingData& settings, const std::wstring& product)
    {
        return settings.loadFromRegistry(kSoftware, kMaker, product.c_str(), kHive, nullptr);
    }

    void expectSameValues(const std::map<std::wstring, vxtest::RawValue>& expected,
                          const std::map<std::wstring, vxtest::RawValue>& got, const char* what)
    {
        EXPECT_FALSE(expected.empty()) << what;
        for (const auto& value : expected) {
            const auto found = got.find(value.first);
            ASSERT_NE(got.end(), found) << what << ": missing " << narrow(value.first);
            EXPECT_EQ(value.second.type, found->second.type) << what << ": " << narrow(value.first);
            EXPECT_EQ(value.second.bytes, found->second.bytes) << what << ": " << narrow(value.first);
        }
        for (const auto& value : got)
            EXPECT_EQ(1u, expected.count(value.first)) << what << ": more than expected: " << narrow(value.first);
    }

    std::wstring sid_;
    std::wstring product_;
    std::wstring pipe_;
    HKEY realDefault_ = nullptr;
    HKEY realLocalService_ = nullptr;
    vxtest::ScratchFolder temp_{L"vxSettingsTemp"};
    std::unique_ptr<vxtest::TempFolderRedirect> redirect_;
};

} // namespace profileCopyTest
