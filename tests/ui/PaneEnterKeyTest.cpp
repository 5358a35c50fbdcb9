// Enter in an editable pane starts the new line with CR LF, as the native edit
// control does, so a body the engineer types after an empty line is found
// behind the request text's first "\r\n\r\n".
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

void PressEnter(wxTextCtrl* pane, int key = WXK_RETURN)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(pane);
    pane->ProcessWindowEvent(event);
}

TEST(PaneEnterKeyTest, EnterWritesCrLfAtTheCaretAndReplacesTheSelection)
{
    WxDialogView view;
    for (int id : {IDC_EDIT_REQUEST, IDC_EDIT_SET_REQUEST}) {
        auto* pane = static_cast<wxTextCtrl*>(view.Control(id));
        pane->Enable();
        view.SetText(id, "POST /GetDeviceInfo/1 HTTP/1.1\r\nHost: 127.0.0.1");
        pane->SetInsertionPointEnd();
        PressEnter(pane);
        PressEnter(pane, WXK_NUMPAD_ENTER);
        pane->WriteText("<a/>");
        EXPECT_EQ(view.GetText(id), "POST /GetDeviceInfo/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n<a/>") << id;

        view.SetText(id, "abc");
        pane->SetSelection(1, 2);
        PressEnter(pane);
        EXPECT_EQ(view.GetText(id), "a\r\nc") << id;
    }
}

TEST(PaneEnterKeyTest, ReadOnlyPanesTakeNoLineBreak)
{
    WxDialogView view;
    for (int id : {IDC_EDIT_RESPONSE, IDC_EDIT_SET_RESPONSE}) {
        auto* pane = static_cast<wxTextCtrl*>(view.Control(id));
        pane->Enable();
        view.SetText(id, "answer");
        pane->SetInsertionPointEnd();
        PressEnter(pane);
        EXPECT_EQ(view.GetText(id), "answer") << id;
    }
}

}  // namespace
}  // namespace kalvor
