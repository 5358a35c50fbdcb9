// A text that the window finds no memory to convert for a pane: the pane
// shows a short note instead, and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "tests/AddressSpaceLimit.h"
#include "app/DisplayText.h"
#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

TEST(PaneOutOfMemoryTest, ATextWithoutMemoryToShowItShowsANoteInstead)
{
#ifdef KALVOR_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    WxDialogView view;
    const size_t bytes = size_t(64) << 20;
    const CString text(std::string(bytes, 'x'));
    {
        // Room for another narrow copy of the text, not for its wide form (four times as large).
        AddressSpaceLimit limit(size_t(128) << 20);
        ASSERT_TRUE(limit.applied);
        view.SetText(IDC_EDIT_RESPONSE, text);
    }
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), NotEnoughMemoryText(bytes));
    view.SetText(IDC_EDIT_RESPONSE, "after");   // the pane goes on as before
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "after");
}

}  // namespace
}  // namespace kalvor
