// The headless view keeps the template's controls and behaves like the window
// towards the dialog logic and towards a person.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/HeadlessDialogView.h"
#include "app/resource.h"

using namespace kalvor;

namespace {

// Records notifications; optionally reacts to them.
class RecordingSink : public INotificationSink {
public:
    // Each notification is logged before the optional reaction runs. A reaction that sets another
    // field therefore finds its own notification already in received, and any nested ones are
    // appended after it in firing order.
    void OnNotify(int controlId, int notification) override
    {
        received.emplace_back(controlId, notification);
        if (onNotify) onNotify(controlId, notification);
    }
    // Pairs of control id and notification code, in arrival order. The tests compare this log with
    // the view's own.
    std::vector<std::pair<int, int>> received;
    // Empty by default. Tests set it to act while a notification is being delivered, for example
    // to set another field or to join a thread.
    std::function<void(int, int)> onNotify;
};

// Each test gets a fresh view. SetUp attaches the sink before any action, so every notification a
// test causes is logged.
class HeadlessViewTest : public ::testing::Test {
protected:
    void SetUp() override { view.SetSink(&sink); }
    HeadlessDialogView view;
    RecordingSink sink;
};

}  // namespace

TEST_F(HeadlessViewTest, StartsWithTheTemplatesControlsAndStates)
{
    const DialogTemplate& t = GetMainDialogTemplate();
    // Each template control must start in the state the template declares: present, visible unless
    // hidden, enabled unless disabled, and checked as declared.
    for (const ControlTemplate& c : t.controls) {
        // Entries with id -1 are left out, since every check looks a control up by its id.
        if (c.id == -1) continue;
        // Tags any failure with the id of the control being checked.
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(view.Exists(c.id));
        EXPECT_EQ(view.IsVisible(c.id), !c.hidden);
        EXPECT_EQ(view.IsEnabled(c.id), !c.disabled);
        EXPECT_EQ(view.GetCheck(c.id), c.checked);
        // A combo's text follows its selection, which starts empty, so its caption is not
        // compared.
        if (c.kind != ControlKind::Combo) {
            EXPECT_EQ(view.GetText(c.id), CString(c.caption));
        }
    }
    // An id that is not in the template must not exist in the view.
    EXPECT_FALSE(view.Exists(1027));
    EXPECT_TRUE(view.GetCheck(IDC_RADIO_SHORT));
    EXPECT_FALSE(view.IsVisible(IDC_BUTTON_CLEAR));
    // A hidden control still keeps its template caption.
    EXPECT_EQ(view.GetText(IDC_BUTTON_CLEAR), "清除");
    EXPECT_TRUE(view.IsReadOnly(IDC_EDIT_RESPONSE));
}

TEST_F(HeadlessViewTest, SettingASingleLineEditNotifiesBeforeReturning)
{
    bool sawNewText = false;
    // The reaction reads the field while the notification is being delivered, which shows the new
    // text is stored before the sink is called.
    sink.onNotify = [&](int id, int) { sawNewText = view.GetText(id) == "10.0.0.1"; };
    view.SetText(IDC_EDIT_IP, "10.0.0.1");
    ASSERT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(sink.received[0], std::make_pair(IDC_EDIT_IP, int(NOTIFY_EDIT_CHANGE)));
    EXPECT_TRUE(sawNewText);

    // Multi-line edits, buttons and labels change silently.
    view.SetText(IDC_EDIT_REQUEST, "POST / HTTP/1.1");
    // A button's caption changes without a notification but is still stored, as the next check
    // shows.
    view.SetText(IDC_BUTTON_SEND, "Short connect send");
    view.SetText(IDC_STATIC_CURRENT, "");
    EXPECT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(view.GetText(IDC_BUTTON_SEND), "Short connect send");
}

TEST_F(HeadlessViewTest, AHandlerMaySetFieldsInsideANotification)
{
    // The reset of the address fields sets other fields from inside a handler.
    sink.onNotify = [&](int id, int) {
        // This nested SetText fires a second notification inside the first one, so the log holds
        // the address change and then the user change.
        if (id == IDC_EDIT_IP) view.SetText(IDC_EDIT_USER, "");
    };
    view.SetText(IDC_EDIT_IP, "");
    ASSERT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[1].first, IDC_EDIT_USER);
    // The view's own notification log must match the sink's, including nested entries, in the same
    // order.
    EXPECT_EQ(view.Notifications(), sink.received);
}

// Click, Type and SelectCombo act as a person would. They return false when the control cannot
// take the action, and then nothing is notified.
TEST_F(HeadlessViewTest, PersonCannotReachHiddenOrDisabledControls)
{
    struct Case {
        const char* what;
        std::function<bool()> act;
        bool expected;
    } cases[] = {
        {"click hidden Clear", [&] { return view.Click(IDC_BUTTON_CLEAR); }, false},
        {"click disabled Set Send", [&] { return view.Click(IDC_BUTTON_SET_SEND); }, false},
        {"type into disabled address", [&] { return view.Type(IDC_EDIT_IP, "1"); }, false},
        {"type into read-only response", [&] { return view.Type(IDC_EDIT_RESPONSE, "x"); }, false},
        {"type into the request pane", [&] { return view.Type(IDC_EDIT_REQUEST, "x"); }, true},
        {"click Change Port", [&] { return view.Click(IDC_BUTTON_CHANGEPORT); }, true},
        {"select past the end of an empty combo", [&] { return view.SelectCombo(IDC_COMBO_AUTH, 0); }, false},
        {"click a label id", [&] { return view.Click(IDC_STATIC_CURRENT); }, false},
        {"click an unknown id", [&] { return view.Click(4242); }, false},
    };
    // Each case is reported with its description if it fails.
    for (const Case& c : cases) EXPECT_EQ(c.act(), c.expected) << c.what;
    // Only the two allowed actions reached the sink; typing into a multi-line edit raises nothing.
    ASSERT_EQ(sink.received.size(), 1u);
    // Typing into the multi-line request pane is accepted but raises nothing, so only the Change
    // Port click is logged.
    EXPECT_EQ(sink.received[0].first, IDC_BUTTON_CHANGEPORT);
    // A click on an id outside the template is rejected and recorded, so tests can check which
    // unknown ids were touched.
    EXPECT_EQ(view.UnknownIds(), std::vector<int>{4242});

    // Notify skips the checks made for a person, so a hidden control's event still reaches the
    // sink.
    view.Notify(IDC_BUTTON_CLEAR, NOTIFY_BUTTON_CLICKED);   // what the window would raise for it
    EXPECT_EQ(sink.received.back().first, IDC_BUTTON_CLEAR);
}

TEST_F(HeadlessViewTest, TypingFollowsDigitsOnlyAndTheTextLimit)
{
    // Enabled first, so the checks below exercise digit filtering rather than the enabled check.
    view.Enable(IDC_EDIT_LONGPORT, true);
    // Typing is all or nothing: one non-digit rejects the whole string, so the field stays empty
    // rather than holding "80".
    EXPECT_FALSE(view.Type(IDC_EDIT_LONGPORT, "80a"));
    EXPECT_EQ(view.GetText(IDC_EDIT_LONGPORT), "");
    EXPECT_TRUE(view.Type(IDC_EDIT_LONGPORT, "8081"));
    EXPECT_EQ(view.GetText(IDC_EDIT_LONGPORT), "8081");

    EXPECT_EQ(view.GetLimitText(IDC_EDIT_REQUEST), 32767);
    CString big('x', 40000);
    // Typed input is cut at the limit: of 40000 characters, 32767 are kept and 7233 are dropped.
    view.Type(IDC_EDIT_REQUEST, big);
    EXPECT_EQ(view.GetText(IDC_EDIT_REQUEST).GetLength(), 32767);
    // After a limit of 0, all 40000 typed characters are kept.
    view.EditSetLimitText(IDC_EDIT_REQUEST, 0);   // the largest the control allows
    view.Type(IDC_EDIT_REQUEST, big);
    EXPECT_EQ(view.GetText(IDC_EDIT_REQUEST).GetLength(), 40000);
    // Text set by the program is never cut.
    view.EditSetLimitText(IDC_EDIT_USER, 3);
    // SetText ignores the limit, so all 13 characters stay despite a limit of 3.
    view.SetText(IDC_EDIT_USER, "administrator");
    EXPECT_EQ(view.GetText(IDC_EDIT_USER), "administrator");
}

TEST_F(HeadlessViewTest, RadioClickChecksItAndClearsItsGroup)
{
    EXPECT_TRUE(view.Click(IDC_RADIO_LONG));
    EXPECT_TRUE(view.GetCheck(IDC_RADIO_LONG));
    EXPECT_FALSE(view.GetCheck(IDC_RADIO_SHORT));
    EXPECT_TRUE(view.Click(IDC_RADIO_SHORT));
    EXPECT_FALSE(view.GetCheck(IDC_RADIO_LONG));
    EXPECT_TRUE(view.GetCheck(IDC_RADIO_SHORT));
    // Three clicks give three notifications, even though the last one changes no check state.
    EXPECT_TRUE(view.Click(IDC_RADIO_SHORT));   // clicking the checked one still notifies
    EXPECT_EQ(sink.received.size(), 3u);
}

TEST_F(HeadlessViewTest, ComboKeepsItemsDataAndSelection)
{
    // ComboAddString returns the index of the new item, which is appended at the end.
    EXPECT_EQ(view.ComboAddString(IDC_COMBO_MODULES, "System"), 0);
    EXPECT_EQ(view.ComboAddString(IDC_COMBO_MODULES, "Image"), 1);
    view.ComboSetItemData(IDC_COMBO_MODULES, 1, 7);
    EXPECT_EQ(view.ComboGetItemData(IDC_COMBO_MODULES, 1), 7);
    // Item data for an index past the end reads as -1.
    EXPECT_EQ(view.ComboGetItemData(IDC_COMBO_MODULES, 5), -1);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);
    EXPECT_EQ(view.GetText(IDC_COMBO_MODULES), "");

    // Selecting from the program also sets the combo's text to that item.
    view.ComboSetCurSel(IDC_COMBO_MODULES, 1);   // from the program: no notification
    EXPECT_TRUE(sink.received.empty());
    EXPECT_EQ(view.GetText(IDC_COMBO_MODULES), "Image");
    // An index past the end clears the selection to -1 rather than keeping the previous item.
    view.ComboSetCurSel(IDC_COMBO_MODULES, 9);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);

    // SelectCombo fails on an empty combo, as the earlier case shows. Here it succeeds and raises
    // NOTIFY_COMBO_SELCHANGE.
    EXPECT_TRUE(view.SelectCombo(IDC_COMBO_MODULES, 0));   // by a person: notification
    ASSERT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(sink.received[0], std::make_pair(IDC_COMBO_MODULES, int(NOTIFY_COMBO_SELCHANGE)));
    EXPECT_EQ(view.ComboGetItems(IDC_COMBO_MODULES), (std::vector<CString>{"System", "Image"}));

    // The reset removes both the items and the selection.
    view.ComboReset(IDC_COMBO_MODULES);
    EXPECT_EQ(view.ComboGetCount(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(view.ComboGetCurSel(IDC_COMBO_MODULES), -1);
}

TEST_F(HeadlessViewTest, ListKeepsItemsColumnsAndSelection)
{
    view.ListSetExtendedStyle(IDC_LIST_INTERFACE, LIST_GRIDLINES | LIST_FULLROWSELECT);
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);
    EXPECT_EQ(view.ListGetExtendedStyle(IDC_LIST_INTERFACE), unsigned(LIST_GRIDLINES | LIST_FULLROWSELECT));
    ASSERT_EQ(view.ListGetColumns(IDC_LIST_INTERFACE).size(), 1u);
    EXPECT_EQ(view.ListGetColumns(IDC_LIST_INTERFACE)[0], std::make_pair(CString("Interface Name"), 290));

    EXPECT_EQ(view.ListInsertItem(IDC_LIST_INTERFACE, 0, "GetDeviceInfo"), 0);
    // An index past the end appends, so the result is 1, not 10.
    EXPECT_EQ(view.ListInsertItem(IDC_LIST_INTERFACE, 10, "GetChannel"), 1);   // past the end appends
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), -1);
    EXPECT_TRUE(view.ClickListItem(IDC_LIST_INTERFACE, 1));
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), 1);
    EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, 1), "GetChannel");
    // The text of a row that does not exist reads as empty.
    EXPECT_EQ(view.ListGetItemText(IDC_LIST_INTERFACE, 2), "");
    EXPECT_TRUE(view.ClickListItem(IDC_LIST_INTERFACE, -1));   // the empty area clears the selection
    EXPECT_EQ(view.ListGetSelectedItem(IDC_LIST_INTERFACE), -1);
    // Both clicks notify, including the one that cleared the selection.
    EXPECT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[0].second, int(NOTIFY_LIST_CLICK));

    view.ListDeleteAllItems(IDC_LIST_INTERFACE);
    EXPECT_EQ(view.ListGetItemCount(IDC_LIST_INTERFACE), 0);
}

TEST_F(HeadlessViewTest, MessageBoxesAreRecordedAndFileDialogsScripted)
{
    // No box is shown; each call is recorded with its text for later checks.
    view.MessageBox("ip address is wrong.");
    ASSERT_EQ(view.MessageBoxes().size(), 1u);
    EXPECT_EQ(view.MessageBoxes()[0].text, "ip address is wrong.");

    // Answers are used in queue order: first the path, then the cancel. Once the queue is empty,
    // every later call reports a cancel.
    view.QueueFileOpenAnswer("/tmp/a.xml");
    view.QueueFileOpenCancel();
    CString path = "unchanged";
    EXPECT_TRUE(view.FileOpenDialog("XML (*.xml)|*.xml||", path));
    EXPECT_EQ(path, "/tmp/a.xml");
    path = "unchanged";
    EXPECT_FALSE(view.FileOpenDialog("f2", path));
    EXPECT_FALSE(view.FileOpenDialog("f3", path));   // nothing scripted: cancelled
    // Both cancelled calls left the path as it was.
    EXPECT_EQ(path, "unchanged");
    // Every filter passed in is logged, cancelled calls included.
    EXPECT_EQ(view.FileOpenFilters(), (std::vector<CString>{"XML (*.xml)|*.xml||", "f2", "f3"}));

    EXPECT_FALSE(view.Ended());
    // EndDialog marks the view as ended and keeps the result code.
    view.EndDialog(2);
    EXPECT_TRUE(view.Ended());
    EXPECT_EQ(view.EndResult(), 2);
}

TEST_F(HeadlessViewTest, PostTextFromAnotherThreadWhileTheUserThreadWorks)
{
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        // The letter and length cycle (lengths 1 to 50), so consecutive posts differ. Any text
        // shown in the pane comes from some post.
        for (int i = 0; i < 2000; ++i) view.PostText(IDC_EDIT_RESPONSE, CString('a' + i % 26, 1 + i % 50));
        view.PostText(IDC_EDIT_RESPONSE, "HTTP/1.1 200 OK");
        stop = true;
    });
    // This thread keeps setting and reading fields until the poster finishes, so the two threads
    // overlap.
    while (!stop) {
        view.SetText(IDC_EDIT_IP, "127.0.0.1");
        (void)view.GetText(IDC_EDIT_RESPONSE);
    }
    poster.join();
    // The final post is the one left in the pane once all posts have been applied.
    EXPECT_TRUE(view.WaitForText(IDC_EDIT_RESPONSE, [](const CString& t) { return t == "HTTP/1.1 200 OK"; },
                                 std::chrono::seconds(5)));
    // WaitForText returns false once the timeout passes without a match.
    EXPECT_FALSE(view.WaitForText(IDC_EDIT_RESPONSE, [](const CString& t) { return t == "never"; },
                                  std::chrono::milliseconds(10)));
    // Every post counts, also those replaced before anyone looked; setting does not.
    EXPECT_EQ(view.PostCount(IDC_EDIT_RESPONSE), 2001);
    // SetText on the address field never adds to the post count.
    EXPECT_EQ(view.PostCount(IDC_EDIT_IP), 0);
}

TEST_F(HeadlessViewTest, AHandlerMayWaitForAThreadThatPostsText)
{
    // Closing the long connection from a field's change handler waits for the
    // receiver, which may be posting an answer at that moment.
    sink.onNotify = [&](int, int) {
        // The user thread sits blocked in join inside the notification while this thread posts.
        // The post must complete without waiting for the user thread.
        std::thread receiver([&] { view.PostText(IDC_EDIT_RESPONSE, "late answer"); });
        receiver.join();
    };
    view.SetText(IDC_EDIT_USER, "admin");
    // The text posted during the handler is already in the pane when SetText returns.
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "late answer");
}
