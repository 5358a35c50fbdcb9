// The picture writer on its own: whatever stood at the name before, the file
// afterwards holds exactly the picture's bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/PictureFile.h"
#include "tests/platform/ScratchFolder.h"

namespace {

TEST(PictureFile, HoldsExactlyThePictureWhateverStoodThereBefore)
{
    struct Case {
        const char* what;
        const char* before;   // nullptr: no file of that name yet
        std::string picture;
    };
    const Case cases[] = {
        {"a new file", nullptr, std::string("\xFF\xD8new\xFF\xD9", 7)},
        {"a longer picture of the user", "an older, much longer picture of the same name", "short"},
        {"a shorter picture of the user", "old", "a picture longer than the one before"},
        {"an empty picture over an old one", "old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kalvortest::ScratchFolder dir;
        ASSERT_FALSE(dir.Path().empty());
        if (c.before) kalvortest::WriteFile(dir / "p.jpg", c.before);
        const PictureFolder folder = PictureFolder::Open(dir.Path());
        ASSERT_EQ(folder.Error(), 0);
        EXPECT_EQ(WritePictureFile(folder, "p.jpg", c.picture.data(), c.picture.size()), nullptr);
        EXPECT_EQ(kalvortest::ReadFile(dir / "p.jpg"), c.picture);
    }
}

}  // namespace
