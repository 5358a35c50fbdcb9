// The real window built from the main dialog's template: its controls, its
// layout and the way it reports what a person does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "ui/AnsiWxText.h"
#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

// Each test gets a fresh window and a sink wired to it in SetUp. The sink is declared after the
// view, so it is destroyed first; TearDown clears the view's pointer to it beforehand, so the view
// never holds a pointer to a destroyed sink.
class WxDialogViewTest : public ::testing::Test {
protected:
    WxDialogView view;
    RecordingSink sink;
    void SetUp() override { view.SetSink(&sink); }
    void TearDown() override { view.SetSink(nullptr); }

    // Matches both the control id and the notification kind. Notifications pile up in arrival
    // order until a test clears them, so counts add up across several actions within one test.
    int CountOf(int id, int notification) const
    {
        int n = 0;
        for (const auto& entry : sink.notifications)
            if (entry.first == id && entry.second == notification) ++n;
        return n;
    }
};

// Maps each template kind to the toolkit class that stands for it. Single-line and multi-line
// edits are the same wxTextCtrl class told apart by IsMultiLine, and both button kinds are a plain
// wxButton; which button is the default is checked separately through GetDefaultItem. A kind the
// switch does not name gives false.
bool IsOfKind(wxWindow* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Combo: return dynamic_cast<wxChoice*>(w) != nullptr;
    case ControlKind::Edit: {
        auto* edit = dynamic_cast<wxTextCtrl*>(w);
        return edit && !edit->IsMultiLine();
    }
    case ControlKind::MultiLineEdit: {
        auto* edit = dynamic_cast<wxTextCtrl*>(w);
        return edit && edit->IsMultiLine();
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: return dynamic_cast<wxButton*>(w) != nullptr;
    case ControlKind::Radio: return dynamic_cast<wxRadioButton*>(w) != nullptr;
    case ControlKind::List: return dynamic_cast<wxListCtrl*>(w) != nullptr;
    case ControlKind::Label: return dynamic_cast<wxStaticText*>(w) != nullptr;
    }
    return false;
}

// Walks the view's list of controls, which pairs each template entry with its window. The sizes
// are asserted equal first because the loop relies on one window per template entry.
TEST_F(WxDialogViewTest, EveryTemplateControlExistsWithItsIdCaptionAndState)
{
    const DialogTemplate& t = GetMainDialogTemplate();
    ASSERT_EQ(view.Controls().size(), t.controls.size());
    EXPECT_EQ(view.Controls().size(), 39u);
    int labelsWithoutId = 0;
    for (const auto& entry : view.Controls()) {
        const ControlTemplate& c = *entry.first;
        wxWindow* w = entry.second;
        SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.caption + "\"");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetParent(), view.Window());
        EXPECT_TRUE(IsOfKind(w, c.kind));
        EXPECT_EQ(w->IsShown(), !c.hidden);
        EXPECT_EQ(w->IsThisEnabled(), !c.disabled);
        // Labels without an id (-1) cannot be reached through Control(id), so only their count and
        // kind are checked; every other control must come back from the id lookup as this same
        // window.
        if (c.id == -1) {
            ++labelsWithoutId;
            EXPECT_EQ(c.kind, ControlKind::Label);
        } else {
            EXPECT_EQ(w->GetId(), c.id);
            EXPECT_EQ(view.Control(c.id), w);
        }
        // Only these kinds show their caption as the window label; edits, combos and lists show
        // data instead, so their label is not compared.
        if (c.kind == ControlKind::Button || c.kind == ControlKind::DefaultButton || c.kind == ControlKind::Radio ||
            c.kind == ControlKind::Label) {
            EXPECT_EQ(w->GetLabel().utf8_string(), c.caption);
        }
        // Both flags are compared both ways: an editable edit whose template says read-only fails,
        // and so does a digit filter on an edit whose template does not ask for one.
        if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
            EXPECT_EQ(!edit->IsEditable(), c.readOnly);
            auto* validator = dynamic_cast<wxTextValidator*>(edit->GetValidator());
            EXPECT_EQ(validator != nullptr && validator->HasFlag(wxFILTER_DIGITS), c.digitsOnly);
        }
        if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
            EXPECT_EQ(radio->GetValue(), c.checked);
        }
    }
    EXPECT_EQ(labelsWithoutId, 10);
    // The dialog must name exactly this send button as its default item, the one Enter presses.
    EXPECT_EQ(view.Window()->GetDefaultItem(), view.Control(IDC_BUTTON_SET_SEND));
}

// When the font is missing, the assertion stops the test with the face the dialog actually uses
// instead of a bare mismatch. After that, every control must carry the window's face, so none of
// them keeps the toolkit's default font.
TEST_F(WxDialogViewTest, UsesACjkFontWhereTheSystemHasOne)
{
    const wxString face = view.Window()->GetFont().GetFaceName();
    ASSERT_TRUE(wxFontEnumerator::IsValidFacename("WenQuanYi Micro Hei"))
        << "tools/install-deps.sh installs the CJK font; the dialog uses " << face.utf8_string();
    EXPECT_EQ(face, "WenQuanYi Micro Hei");
    for (const auto& entry : view.Controls()) EXPECT_EQ(entry.second->GetFont().GetFaceName(), face);
}

// A validator's IsValid returns an empty message when the text is accepted and an error message
// otherwise. So "8080" must pass, and "80a" must be refused because of its letter.
TEST_F(WxDialogViewTest, PasswordIsMaskedAndPortsTakeDigitsOnly)
{
    EXPECT_TRUE(view.Control(IDC_EDIT_PASSWORD)->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(view.Control(IDC_EDIT_USER)->HasFlag(wxTE_PASSWORD));
    for (int id : {IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT, IDC_EDIT_PORT}) {
        auto* validator = dynamic_cast<wxTextValidator*>(view.Control(id)->GetValidator());
        ASSERT_NE(validator, nullptr) << id;
        EXPECT_TRUE(validator->IsValid("8080").empty());
        EXPECT_FALSE(validator->IsValid("80a").empty());
    }
}

// The list starts in report mode with both grid rules and single selection.
// ListSetExtendedStyle(0) removes the rules, and setting the grid-lines and full-row flags brings
// both rules back while report mode stays on.
TEST_F(WxDialogViewTest, ListIsAReportWithGridLinesAndSingleSelection)
{
    wxWindow* list = view.Control(IDC_LIST_INTERFACE);
    for (long style : {long(wxLC_REPORT), long(wxLC_HRULES), long(wxLC_VRULES), long(wxLC_SINGLE_SEL)})
        EXPECT_TRUE(list->HasFlag(style)) << style;
    view.ListSetExtendedStyle(IDC_LIST_INTERFACE, 0);
    EXPECT_FALSE(list->HasFlag(wxLC_HRULES));
    view.ListSetExtendedStyle(IDC_LIST_INTERFACE, LIST_GRIDLINES | LIST_FULLROWSELECT);
    EXPECT_TRUE(list->HasFlag(wxLC_HRULES) && list->HasFlag(wxLC_VRULES) && list->HasFlag(wxLC_REPORT));
}

// The whole dialog fits a 1920 x 1080 screen, no two visible controls
// overlap, and every caption (the template's and those set at start-up) fits
// its control.
TEST_F(WxDialogViewTest, LayoutFitsTheScreenWithoutOverlapsOrCutCaptions)
{
    // The lower bounds equal the template's width and height in dialog units (979 x 577, as the
    // template test shows).
    const wxSize client = view.Window()->GetClientSize();
    EXPECT_LE(client.x + 16, 1920);
    EXPECT_LE(client.y + 56, 1080);
    EXPECT_GE(client.x, 979);   // at least a pixel per dialog unit
    EXPECT_GE(client.y, 577);

    // Captions the dialog sets later: at start-up, on the change buttons and on Send.
    const std::map<int, std::vector<const char*>> startupCaptions = {
        {IDC_BUTTON_STARTCONNECT, {"Connect"}},          {IDC_BUTTON_STOPCONNECT, {"Disconnect"}},
        {IDC_BUTTON_SELECTPROTOCOL, {"Select Protocol"}}, {IDC_RADIO_LONG, {"Long connect"}},
        {IDC_RADIO_SHORT, {"Short connect"}},
        {IDC_BUTTON_SEND, {"Short connect send", "Long connect send", "\xe9\x95\xbf\xe8\xbf\x9e\xe6\x8e\xa5Send"}},
        {IDC_BUTTON_CHANGEUSER, {"Change OK"}},          {IDC_BUTTON_CHANGEPORT, {"Change OK"}},
    };
    // Visible rectangles are collected for the pairwise overlap check at the end. Hidden controls
    // are left out of that check and out of the containment check.
    std::vector<std::pair<wxRect, std::string>> visible;
    for (const auto& entry : view.Controls()) {
        const ControlTemplate& c = *entry.first;
        wxWindow* w = entry.second;
        const wxRect r = w->GetRect();
        const std::string name = std::to_string(c.id) + " \"" + c.caption + "\"";
        if (!c.hidden) {
            EXPECT_TRUE(wxRect(wxPoint(0, 0), client).Contains(r)) << name;
            visible.emplace_back(r, name);
        }
        // Each control is measured first with its template label and then with every caption the
        // dialog may set on it later, since a longer caption could be cut even when the template's
        // fits. For example, the Send button is measured four times: its template caption plus the
        // three listed above.
        std::vector<wxString> captions{w->GetLabel()};
        auto extra = startupCaptions.find(c.id);
        if (extra != startupCaptions.end())
            for (const char* caption : extra->second) captions.push_back(wxString::FromUTF8(caption));
        for (const wxString& caption : captions) {
            // Combos, lists and multi-line edits size to their contents rather than to a caption,
            // so the loop leaves them unmeasured. Single-line edits keep their text and are
            // checked for height only.
            if (c.kind == ControlKind::Combo || c.kind == ControlKind::List || c.kind == ControlKind::MultiLineEdit) break;
            if (c.kind != ControlKind::Edit) w->SetLabel(caption);
            // Without this, GetBestSize could return the size cached for the previous caption.
            w->InvalidateBestSize();
            const wxSize best = w->GetBestSize();
            if (c.kind != ControlKind::Edit) {   // an edit's text scrolls; its height must fit
                EXPECT_LE(best.x, r.width) << name << " with caption \"" << caption.utf8_string() << "\"";
            }
            // KALVOR_LAYOUT_REPORT=1 prints every control's needs and place, for tuning the template.
            if (getenv("KALVOR_LAYOUT_REPORT"))
                printf("%-40s best %4d x %3d  rect %4d,%4d %4d x %3d\n", (name + " " + caption.utf8_string()).c_str(),
                       best.x, best.y, r.x, r.y, r.width, r.height);
            // This height check applies to every kind that gets this far, single-line edits
            // included.
            EXPECT_LE(best.y, r.height) << name;
        }
    }
    // Compares every pair of visible rectangles once: n controls give n(n-1)/2 comparisons, so 4
    // rectangles give 6 pairs.
    for (size_t i = 0; i < visible.size(); ++i)
        for (size_t j = i + 1; j < visible.size(); ++j)
            EXPECT_FALSE(visible[i].first.Intersects(visible[j].first))
                << visible[i].second << " overlaps " << visible[j].second;
}

// For each single-line edit, SetText must notify while it runs. The handler already reads the new
// text, and exactly one notification is recorded, with nothing else in the sink.
TEST_F(WxDialogViewTest, SettingASingleLineEditRaisesOneChangeBeforeReturning)
{
    for (int id : {IDC_EDIT_IP, IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT, IDC_EDIT_PORT}) {
        sink.notifications.clear();
        CString seen;
        sink.onNotify = [&](int, int) { seen = view.GetText(id); };
        view.SetText(id, "1234");
        EXPECT_EQ(CountOf(id, NOTIFY_EDIT_CHANGE), 1) << id;
        EXPECT_EQ(sink.notifications.size(), 1u) << id;
        EXPECT_EQ(seen, "1234") << "the handler sees the new text, control " << id;
        view.SetText(id, "1234");   // the same text again is still a change notification
        EXPECT_EQ(CountOf(id, NOTIFY_EDIT_CHANGE), 2) << id;
        PumpPending();
        EXPECT_EQ(CountOf(id, NOTIFY_EDIT_CHANGE), 2) << "nothing arrives later, control " << id;
    }
    // Multi-line panes are the opposite case: setting them, even with line breaks, raises nothing,
    // neither at once nor after pumping.
    sink.notifications.clear();
    for (int id : {IDC_EDIT_REQUEST, IDC_EDIT_RESPONSE, IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE})
        view.SetText(id, "<xml/>\r\n");
    PumpPending();
    EXPECT_TRUE(sink.notifications.empty());
}

// Typing goes through the control itself rather than through SetText, and its change only shows up
// once events are pumped. A count of one shows it is forwarded once. Enabling the edit first keeps
// the write independent of the template's disabled flag.
TEST_F(WxDialogViewTest, TypingInASingleLineEditRaisesOneChange)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(view.Control(IDC_EDIT_USER));
    edit->Enable();
    edit->WriteText("x");
    PumpPending();
    EXPECT_EQ(CountOf(IDC_EDIT_USER, NOTIFY_EDIT_CHANGE), 1);
    EXPECT_EQ(view.GetText(IDC_EDIT_USER), "x");
}

TEST_F(WxDialogViewTest, ClicksAndSelectionsReachTheMessageMap)
{
    // Sends a command event straight to the control, as the toolkit does for a click, with no need
    // for a visible window or a real mouse.
    auto fire = [](wxWindow* w, wxEventType type) {
        wxCommandEvent event(type, w->GetId());
        event.SetEventObject(w);
        w->ProcessWindowEvent(event);
    };
    fire(view.Control(IDC_BUTTON_CHANGEUSER), wxEVT_BUTTON);
    EXPECT_EQ(CountOf(IDC_BUTTON_CHANGEUSER, NOTIFY_BUTTON_CLICKED), 1);

    // The radio's value is set before its event is sent, as a real click would set it, so GetCheck
    // reads the state the click left behind. The short radio reading false shows that both radios
    // are in one group.
    auto* longRadio = dynamic_cast<wxRadioButton*>(view.Control(IDC_RADIO_LONG));
    longRadio->SetValue(true);
    fire(longRadio, wxEVT_RADIOBUTTON);
    EXPECT_EQ(CountOf(IDC_RADIO_LONG, NOTIFY_BUTTON_CLICKED), 1);
    EXPECT_TRUE(view.GetCheck(IDC_RADIO_LONG));
    EXPECT_FALSE(view.GetCheck(IDC_RADIO_SHORT));   // one group

    view.ComboAddString(IDC_COMBO_AUTH, "Basic");
    view.ComboAddString(IDC_COMBO_AUTH, "Digest");
    // The selection is made on the wxChoice itself and then its event is sent. GetText on a combo
    // then returns the selected item's text, here item 1, "Digest".
    dynamic_cast<wxChoice*>(view.Control(IDC_COMBO_AUTH))->SetSelection(1);
    fire(view.Control(IDC_COMBO_AUTH), wxEVT_CHOICE);
    EXPECT_EQ(CountOf(IDC_COMBO_AUTH, NOTIFY_COMBO_SELCHANGE), 1);
    EXPECT_EQ(view.GetText(IDC_COMBO_AUTH), "Digest");

    // A left click on the list's rows, once the list is done with the mouse.
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);
    view.ListInsertItem(IDC_LIST_INTERFACE, 0, "GetDeviceInfo");
    auto* list = dynamic_cast<wxListCtrl*>(view.Control(IDC_LIST_INTERFACE));
    // The click goes to the child window that holds the rows, not to the list. Its notification
    // arrives later, so the test pumps until it comes instead of checking at once.
    wxWindow* rows = ListRowsWindow(list);
    ASSERT_NE(rows, nullptr);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(rows);
    rows->ProcessWindowEvent(up);
    EXPECT_TRUE(PumpUntil([&] { return CountOf(IDC_LIST_INTERFACE, NOTIFY_LIST_CLICK) == 1; }));

    // Setting state from code raises nothing.
    sink.notifications.clear();
    view.SetCheck(IDC_RADIO_SHORT, true);
    view.ComboSetCurSel(IDC_COMBO_AUTH, 0);
    view.SetText(IDC_BUTTON_SEND, "Long connect send");
    PumpPending();
    EXPECT_TRUE(sink.notifications.empty());
    EXPECT_EQ(view.GetText(IDC_BUTTON_SEND), "Long connect send");
}

// Mouse presses on the list's rows: the click is reported after the list has
// selected the row under the mouse, and a click below the rows clears it.
TEST_F(WxDialogViewTest, ListClickComesAfterTheSelectionChanged)
{
    // Shown for the mouse presses below, and hidden again at the end of the test.
    view.Window()->Show();
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);
    for (const char* name : {"GetDeviceInfo", "GetDiskInfo", "GetChannelInfo"})
        view.ListInsertItem(IDC_LIST_INTERFACE, view.ListGetItemCount(IDC_LIST_INTERFACE), name);
    auto* list = dynamic_cast<wxListCtrl*>(view.Control(IDC_LIST_INTERFACE));
    wxWindow* rows = ListRowsWindow(list);
    ASSERT_NE(rows, nullptr);
    PumpPending();

    // Records which row is selected at the moment each list click is reported. That is how the
    // test shows the click comes after the selection has changed.
    std::vector<int> selectionAtClick;
    sink.onNotify = [&](int id, int notification) {
        if (id == IDC_LIST_INTERFACE && notification == NOTIFY_LIST_CLICK)
            selectionAtClick.push_back(view.ListGetSelectedItem(IDC_LIST_INTERFACE));
    };
    auto press = [&](wxPoint atList) {
        // The rows window is a child of the list, so its position turns list
        // coordinates into its own. Going through screen coordinates instead
        // races with a window manager that is still placing the window.
        const wxPoint at = atList - rows->GetPosition();
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(rows);
            // Only the down event marks the left button as held, so the up event reads as a
            // release.
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            rows->ProcessWindowEvent(event);
        }
    };
    wxRect second;
    ASSERT_TRUE(list->GetItemRect(1, second));
    // Presses 10 pixels in from the left edge, halfway down row 1, the second row. For example, a
    // row at y=20 with a height of 18 is pressed at y=29.
    press(wxPoint(second.x + 10, second.y + second.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return selectionAtClick.size() == 1; }));
    EXPECT_EQ(selectionAtClick[0], 1);

    // With only three rows at the top, 10 pixels above the bottom of the list's client area is
    // empty. The click is still reported, and the selection is cleared to -1.
    press(wxPoint(10, list->GetClientSize().y - 10));   // below the last row
    ASSERT_TRUE(PumpUntil([&] { return selectionAtClick.size() == 2; }));
    EXPECT_EQ(selectionAtClick[1], -1);

    for (wxWindow* header : list->GetChildren()) {   // a click on the column heading is no list click
        if (header == rows) continue;
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(10, 5));
        up.SetEventObject(header);
        header->ProcessWindowEvent(up);
    }
    // After pumping there are still two recorded clicks, so the presses on the heading added none.
    PumpPending();
    EXPECT_EQ(selectionAtClick.size(), 2u);
    view.Window()->Hide();
}

// A click on Send queued right behind a click on a row: the row is taken
// first, and only once.
TEST_F(WxDialogViewTest, ListClickIsReportedBeforeAButtonClickedAfterIt)
{
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);
    view.ListInsertItem(IDC_LIST_INTERFACE, 0, "GetDeviceInfo");
    wxWindow* rows = ListRowsWindow(dynamic_cast<wxListCtrl*>(view.Control(IDC_LIST_INTERFACE)));
    ASSERT_NE(rows, nullptr);
    PumpPending();
    // Cleared after pumping, so only the two events sent below are compared.
    sink.notifications.clear();

    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(rows);
    rows->ProcessWindowEvent(up);
    wxWindow* send = view.Control(IDC_BUTTON_SEND);
    wxCommandEvent click(wxEVT_BUTTON, send->GetId());
    click.SetEventObject(send);
    send->ProcessWindowEvent(click);

    // Nothing is pumped between the two events, yet the row click is already recorded ahead of the
    // Send click. Comparing again after pumping shows the row click is not reported a second time.
    const std::vector<std::pair<int, int>> expected = {{IDC_LIST_INTERFACE, NOTIFY_LIST_CLICK},
                                                       {IDC_BUTTON_SEND, NOTIFY_BUTTON_CLICKED}};
    EXPECT_EQ(sink.notifications, expected);
    PumpPending();
    EXPECT_EQ(sink.notifications, expected);
}

// ComboAddString returns each new item's index in the order items are added. Reading past the end
// gives empty text, and selecting index 9 of three items clears the selection to -1 rather than
// keeping 2. ComboReset empties both the items and the selection.
TEST_F(WxDialogViewTest, ComboKeepsItemsInOrderWithTheirData)
{
    EXPECT_EQ(view.ComboAddString(IDC_COMBO_MODULES, "System"), 0);
    EXPECT_EQ(view.ComboAddString(IDC_COMBO_MODULES, "Image"), 1);
    EXPECT_EQ(view.ComboAddString(IDC_COMBO_MODULES, "Alarm"), 2);
    view.ComboSetItemData(IDC_COMBO_MODULES, 1, 7);
    EXPECT_EQ(view.ComboGetItemData(IDC_COMBO_MODULES, 1), 7);
    EXPECT_EQ(view.ComboGetItemText(IDC_COMBO_MODULES, 2), "Alarm");
    EXPECT_EQ(view.ComboGetItemText(IDC_COMBO_MODULES, 3), "");
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);
    view.ComboSetCurSel(IDC_COMBO_MODULES, 2);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), 2);
    view.ComboSetCurSel(IDC_COMBO_MODULES, 9);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);
    view.ComboReset(IDC_COMBO_MODULES);
    EXPECT_EQ(view.ComboGetCount(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);
}

// Inserting at 0 pushes existing rows down. A position past the end (99) appends, and the call
// returns the real index, 2. Reading row 3 of three gives empty text.
TEST_F(WxDialogViewTest, ListInsertsReadsAndEmpties)
{
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);
    auto* list = dynamic_cast<wxListCtrl*>(view.Control(IDC_LIST_INTERFACE));
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(list->GetColumnWidth(0), 290);
    EXPECT_EQ(view.ListInsertItem(IDC_LIST_INTERFACE, 0, "B"), 0);
    EXPECT_EQ(view.ListInsertItem(IDC_LIST_INTERFACE, 0, "A"), 0);
    EXPECT_EQ(view.ListInsertItem(IDC_LIST_INTERFACE, 99, "C"), 2);
    EXPECT_EQ(view.ListGetItemCount(IDC_LIST_INTERFACE), 3);
    EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, 0), "A");
    EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, 2), "C");
    EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, 3), "");
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), -1);
    // The selection is set on the control directly, to show that ListGetSelectedItem reads the
    // control's own state. Deleting all rows then leaves nothing selected.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), 1);
    view.ListDeleteAllItems(IDC_LIST_INTERFACE);
    EXPECT_EQ(view.ListGetItemCount(IDC_LIST_INTERFACE), 0);
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), -1);
}

TEST_F(WxDialogViewTest, TextCrossesInTheLocalesCharacterSet)
{
    const CString chinese("\xe9\x95\xbf\xe8\xbf\x9e\xe6\x8e\xa5");   // a UTF-8 locale's bytes
    view.SetText(IDC_EDIT_REQUEST, chinese);
    EXPECT_EQ(view.GetText(IDC_EDIT_REQUEST), chinese);
    // The title is checked both through the view and on the toolkit window itself.
    view.SetTitle("Kalvor V3.0.0.15");
    EXPECT_EQ(view.GetTitle(), "Kalvor V3.0.0.15");
    EXPECT_EQ(view.Window()->GetTitle(), "Kalvor V3.0.0.15");
    // A window's text ends at its first NUL, as native controls take it.
    view.SetText(IDC_EDIT_REQUEST, CString("ab\0cd", 5));
    EXPECT_EQ(view.GetText(IDC_EDIT_REQUEST), "ab");
    // Line breaks survive the round trip.
    view.SetText(IDC_EDIT_RESPONSE, "HTTP/1.1 200 OK\r\n\r\n<a/>");
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "HTTP/1.1 200 OK\r\n\r\n<a/>");
}

TEST_F(WxDialogViewTest, StateFollowsEnableAndFocus)
{
    // For the unknown id 4711, IsEnabled answers false, SetText does nothing and GetText returns
    // empty text. The two limit calls are only run, once with a zero limit and once with a
    // positive one; no effect is checked.
    view.Enable(IDC_EDIT_IP, true);
    EXPECT_TRUE(view.IsEnabled(IDC_EDIT_IP));
    view.Enable(IDC_BUTTON_SET_SEND, false);
    EXPECT_FALSE(view.IsEnabled(IDC_BUTTON_SET_SEND));
    EXPECT_FALSE(view.IsEnabled(4711));   // unknown ids are harmless
    view.SetText(4711, "x");
    EXPECT_EQ(view.GetText(4711), "");
    view.EditSetLimitText(IDC_EDIT_REQUEST, 0);
    view.EditSetLimitText(IDC_EDIT_USER, 5);
}

// The receiver thread posts texts while the user-interface thread does not
// run its queue: posting never waits, and the newest text is the one shown.
TEST_F(WxDialogViewTest, PostedTextNeverBlocksAndTheNewestWins)
{
    // 2000 texts are posted from a second thread. join returns before the user-interface thread
    // pumps anything, and the pane is still empty at that point. After pumping, the pane must
    // reach "2000", the last text posted.
    const int kPosts = 2000;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 1; i <= kPosts; ++i) view.PostText(IDC_EDIT_RESPONSE, CString(std::to_string(i)));
        done = true;
    });
    receiver.join();   // returns without the user-interface thread's help
    EXPECT_TRUE(done);
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "");
    EXPECT_TRUE(PumpUntil([&] { return view.GetText(IDC_EDIT_RESPONSE) == CString(std::to_string(kPosts)); }));
}

TEST_F(WxDialogViewTest, EscapeAndTheCloseBoxEndTheModalRun)
{
    // ShowModal blocks until the run ends, so the Escape key is sent from inside the modal loop
    // through CallAfter as a char-hook event. Escape and the close box both make the run return 2.
    view.Window()->CallAfter([this] {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(view.Window());
        view.Window()->ProcessWindowEvent(escape);
    });
    EXPECT_EQ(view.ShowModal(), 2);
    EXPECT_FALSE(view.Window()->IsModal());

    view.Window()->CallAfter([this] { view.Window()->Close(); });
    EXPECT_EQ(view.ShowModal(), 2);

    view.EndDialog(5);   // ended before it runs: the run returns at once
    EXPECT_EQ(view.ShowModal(), 5);
}

TEST(WxFileFilterTest, TakesTheDialogsFilterForm)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||", "XML Files (*.xml)|*.xml|All Files (*.*)|*"},
        {"Text|*.txt;*.xml||", "Text|*.txt;*.xml"},
        {"", "All files (*)|*"},
        {"broken", "All files (*)|*"},
    };
    // As the cases show, a trailing "||" is dropped and "*.*" becomes "*". An empty filter, or one
    // with no "|" at all, falls back to "All files (*)|*".
    for (const auto& c : cases) EXPECT_EQ(ToWxFileFilter(c.in).utf8_string(), c.out) << c.in;
}

}  // namespace
}  // namespace kalvor
