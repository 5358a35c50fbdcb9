// Where the focus is when the dialog opens: on the first control in template
// order that takes input, as with a native dialog, not on the checked radio
// button (where an arrow key would switch the connection mode).
#include <gtest/gtest.h>

#include <wx/timer.h>

#include "WindowTestSupport.h"
#include "WxDialogView.h"
#include "resource.h"

namespace kalvor {
namespace {

// Runs the dialog modally and reports the focused window once it is up.
wxWindow* FocusWhenOpen(WxDialogView& view)
{
    wxWindow* focused = nullptr;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        focused = wxWindow::FindFocus();
        view.EndDialog(2);
    });
    check.StartOnce(500);
    view.ShowModal();
    return focused;
}

TEST(InitialFocusTest, TheFirstControlThatTakesInputHasTheFocus)
{
    {
        WxDialogView view;   // the address fields are disabled, as after start-up
        EXPECT_EQ(FocusWhenOpen(view), view.Control(IDC_BUTTON_CHANGEUSER));
    }
    {
        WxDialogView view;
        view.Enable(IDC_EDIT_IP, true);
        EXPECT_EQ(FocusWhenOpen(view), view.Control(IDC_EDIT_IP));
    }
}

}  // namespace
}  // namespace kalvor
