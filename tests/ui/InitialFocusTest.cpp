// Where the focus is when the dialog opens: on the first control in template
// order that takes input, as with a native dialog, not on the checked radio
// button (where an arrow key would switch the connection mode).
#include <gtest/gtest.h>

#include <chrono>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

// Runs the dialog modally and reports the focused window once the dialog is
// up: modal, active and with a focused control. The report is queued behind
// the calls the dialog queued when it opened, so the dialog's own focus step
// has run. A dialog that never gets there still ends, after a bound meant
// only for a stuck window, and reports what has the focus then.
wxWindow* FocusWhenOpen(WxDialogView& view)
{
    wxDialog* dialog = view.Window();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    wxWindow* focused = nullptr;
    bool reported = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (reported || !dialog->IsModal()) return;
        const bool up = dialog->IsActive() && wxWindow::FindFocus() != nullptr;
        if (!up && std::chrono::steady_clock::now() < deadline) return;
        reported = true;
        check.Stop();
        dialog->CallAfter([&] {
            focused = wxWindow::FindFocus();
            view.EndDialog(2);
        });
    });
    check.Start(20);
    EXPECT_EQ(view.ShowModal(), 2);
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
