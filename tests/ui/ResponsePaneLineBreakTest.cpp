// The read-only panes show an answer's CR CR LF (a CR LF of the device with
// its line feed preceded by one more carriage return) as one line break;
// the editable panes keep their text exactly as it was set.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

TEST(ResponsePaneLineBreakTest, ReadOnlyPanesShowCrCrLfAsOneLineBreak)
{
    WxDialogView view;
    const struct { const char* in; const char* shown; int lines; } cases[] = {
        {"POST /e HTTP/1.1\r\r\nContent-Length: 0\r\r\n\r\r\n<a/>", "POST /e HTTP/1.1\r\nContent-Length: 0\r\n\r\n<a/>", 4},
        {"HTTP/1.1 200 OK\r\n\r\n<a/>", "HTTP/1.1 200 OK\r\n\r\n<a/>", 3},
        {"a\r\r\r\nb", "a\r\r\nb", 3},   // only the CR next to CR LF is the display's
        {"no break", "no break", 1},
    };
    for (int id : {IDC_EDIT_RESPONSE, IDC_EDIT_SET_RESPONSE}) {
        auto* pane = static_cast<wxTextCtrl*>(view.Control(id));
        for (const auto& c : cases) {
            view.SetText(id, c.in);
            EXPECT_EQ(view.GetText(id), c.shown) << id << ": " << c.in;
            EXPECT_EQ(pane->GetNumberOfLines(), c.lines) << id << ": " << c.in;
        }
    }
}

TEST(ResponsePaneLineBreakTest, EditablePanesKeepTheirText)
{
    WxDialogView view;
    for (int id : {IDC_EDIT_REQUEST, IDC_EDIT_SET_REQUEST}) {
        view.SetText(id, "a\r\r\nb");
        EXPECT_EQ(view.GetText(id), "a\r\r\nb") << id;
    }
}

}  // namespace
}  // namespace kalvor
