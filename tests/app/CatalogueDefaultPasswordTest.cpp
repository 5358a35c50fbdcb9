// The default device password comes from the shipped settings file, never from the code.
#include <string>

#include "common/Base64Codec.h"
#include "app/DefaultPassword.h"
#include "DialogFixture.h"
#include "common/IniFile.h"

namespace {

class DefaultPasswordTest : public DialogFixture {};

TEST_F(DefaultPasswordTest, IsThePasswordOfTheShippedSettings) {
    const std::string shipped = kalvor_test::DefaultSetting("Password");
    ASSERT_EQ(shipped.size(), 6u) << "the default settings beside the test executable hold a six-digit password";
    EXPECT_EQ(DefaultDevicePassword(), shipped.c_str());

    std::string base64;
    // Six bytes make two three-byte groups, so the Base64 text has eight characters and no
    // padding, as the length check below confirms.
    Base64EncodeStr(reinterpret_cast<const unsigned char*>(shipped.data()), static_cast<int>(shipped.size()), base64);
    EXPECT_EQ(DefaultPasswordBase64(), base64.c_str());
    EXPECT_EQ(DefaultPasswordBase64().GetLength(), 8);
}

TEST_F(DefaultPasswordTest, APasswordSavedByTheUserLeavesItAlone) {
    const CString before = DefaultDevicePassword();
    // The user's settings now hold another password, yet the default must still equal the value
    // read before.
    ASSERT_TRUE(GetUserIniFile().SetString(L"Password", L"999999", L"CONFIG"));
    EXPECT_EQ(DefaultDevicePassword(), before);
}

TEST_F(DefaultPasswordTest, TheBuiltInBodiesCarryItsBase64Text) {
    const CString p = DefaultPasswordBase64();
    ASSERT_FALSE(p.IsEmpty());
    for (const API_INTERFACE& entry : dlg->catalogue) {
        if (entry.interfaceName == "ModifyPassword") {
            const int first = entry.xmlBody.Find(p);
            ASSERT_GE(first, 0);
            // A search from just past the first match must find a later one, so the body holds the
            // text at least twice.
            EXPECT_GT(entry.xmlBody.Find(p, first + p.GetLength()), first);   // old and new password
            // Only the first ModifyPassword entry is checked.
            return;
        }
    }
    // Reached only when no catalogue entry has that name.
    FAIL() << "no ModifyPassword entry";
}

}  // namespace
