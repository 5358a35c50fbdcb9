// The window tests run in a scratch home: the toolkit finds no resources,
// fonts, input methods or icons of the desktop of the person running them.
#include <gtest/gtest.h>

#include <wx/utils.h>

#include "tests/support/ScratchHome.h"

namespace {

TEST(WindowTestHome, TheToolkitSeesTheScratchHomeAsHome)
{
    const std::string home = kalvor_test::ScratchHomeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(wxGetHomeDir().utf8_string(), home);
    EXPECT_EQ(wxGetUserHome().utf8_string(), home);
}

}  // namespace
