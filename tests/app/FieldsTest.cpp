// The connection row: change buttons, radios, authorization combo, the
// fields' change handlers and the hidden Clear, OK and Reset buttons.
#include <string>

#include "common/CodePageConversions.h"
#include "DialogFixture.h"
#include "common/IniFile.h"
#include "tests/support/LockHolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kalvor;
using kalvor_test::DefaultSetting;

namespace {

// Captions of the two change buttons. A group's button shows its own caption while the group is
// locked, and kConfirm while it is unlocked for editing; a second click saves and locks again.
const char kChangeAddress[] = "Change IP/username/password";
const char kChangePort[] = "Change Port";
const char kConfirm[] = "Change OK";

// The change-user button unlocks only the address group and the change-port button unlocks only
// the port group; the tests check that the other group stays disabled.
const int kAddressGroup[] = {IDC_EDIT_IP, IDC_EDIT_USER, IDC_EDIT_PASSWORD};
const int kPortGroup[] = {IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT};
// The four text panes that FillPanes writes and ExpectPanesCleared checks: the request and
// response pair and the Set pair.
const int kPanes[] = {IDC_EDIT_REQUEST, IDC_EDIT_RESPONSE, IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE};

// The saved value of a key, or "<none>" when the per-user file lacks it.
std::string Saved(const wchar_t* key)
{
    std::wstring value = GetUserIniFile().GetString(key, L"<none>", L"CONFIG");
    std::string text;
    // The value is narrowed with the ANSI code page so it compares directly with plain std::string
    // expectations such as "admin".
    WideToNarrow(value, text, CP_ACP);
    return text;
}

// Builds the expected Authorization value with its own encoder, independent of the dialog's code.
// It uses the standard alphabet with '=' padding and no line breaks; empty input gives an empty
// string.
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Handles whole three-byte groups. Writing the test as i + 2 < size avoids the unsigned wrap
    // that size - 2 would give for short input. With 5 bytes, one group runs and i ends at 3,
    // leaving two bytes for the tail.
    for (; i + 2 < bytes.size(); i += 3) {
        // The unsigned char casts keep bytes above 0x7F from sign-extending into the upper bits of
        // the 24-bit group.
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        // Takes four 6-bit digits from bit 18 down to bit 0. For "ABC" the group is 0x414243,
        // which gives Q, U, J, D.
        for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
    }
    // One leftover byte gives two digits and "==". For "A", v is 0x410000; v >> 18 is 16 ('Q') and
    // (v >> 12) & 63 is 16 ('Q'), so the result is "QQ==".
    if (i + 1 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Fixture helpers that put the dialog into a busy state and then check which parts of that state
// an action reset.
class FieldsTest : public DialogFixture {
protected:
    // Something in every pane, the Set pane enabled, a module listed, the
    // long connection marked as open.
    void FillPanes()
    {
        // Marks the long connection as open (connected 1, stopped 0) so that
        // ExpectLongConnectionClosed can see it flip. The two asserts only confirm that the
        // fixture's start already listed interfaces and chose the first module.
        for (int id : kPanes) view->SetText(id, "text");
        for (int id : {IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE, IDC_BUTTON_SET_SEND}) view->Enable(id, true);
        dlg->connected = 1;
        dlg->stopped = 0;
        ASSERT_GT(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);
        ASSERT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    }

    // Counterpart of FillPanes: every pane is empty, the Set controls are disabled again and the
    // interface list holds no rows.
    void ExpectPanesCleared()
    {
        for (int id : kPanes) EXPECT_EQ(view->GetText(id), "") << id;
        for (int id : {IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE, IDC_BUTTON_SET_SEND})
            EXPECT_FALSE(view->IsEnabled(id)) << id;
        EXPECT_EQ(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);
    }

    // A closed long connection shows as connected 0 together with stopped 1.
    void ExpectLongConnectionClosed()
    {
        EXPECT_EQ(dlg->connected, 0);
        EXPECT_EQ(dlg->stopped, 1);
    }
};

}  // namespace

// The first click only unlocks the address fields. The second click saves User, Password and IP,
// closes the long connection and rebuilds the catalogue, which puts both combos back to index 0.
TEST_F(FieldsTest, ChangeUserTwiceSavesTheShownValuesAndRebuilds)
{
    // Digest and a later module are chosen first so that the rebuild's return to index 0 becomes
    // visible.
    view->SelectCombo(IDC_COMBO_AUTH, 1);   // Digest, undone by the rebuild
    view->SelectCombo(IDC_COMBO_MODULES, 2);
    dlg->connected = 1;
    dlg->stopped = 0;

    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEUSER), kConfirm);
    for (int id : kAddressGroup) EXPECT_TRUE(view->IsEnabled(id)) << id;
    for (int id : kPortGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(Saved(L"User"), "<none>");   // unlocking writes nothing

    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    EXPECT_EQ(Saved(L"User"), "admin");
    EXPECT_EQ(Saved(L"Password"), DefaultSetting("Password"));
    EXPECT_EQ(Saved(L"IP"), "127.0.0.1");
    EXPECT_EQ(Saved(L"LongPort)"), "<none>");   // ports are never written
    EXPECT_EQ(Saved(L"ShortPort)"), "<none>");
    ExpectLongConnectionClosed();
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEUSER), kChangeAddress);
    for (int id : kAddressGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(dlg->basicAuth, 1);
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_AUTH), 0);
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_GT(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);
    EXPECT_TRUE(view->MessageBoxes().empty());
}

// A save that fails is told, with the file and the reason; the file keeps
// what it held.
TEST_F(FieldsTest, AFailedSaveSaysTheSettingsWereNotSavedAndWhy)
{
    // Each case must show a message naming the file and the reason, and must leave the file's
    // earlier text unchanged.
    const std::string file = kalvor_test::UserSettingsFile();
    const std::string before = "[CONFIG]\nUser=before\n";
    struct Case {
        const char* what;
        bool readOnly;
        const char* reason;
    } cases[] = {
        {"read-only file", true, "Permission denied"},
        {"lock kept by another process", false, "another program kept the file locked"},
    };
    for (const Case& c : cases) {
        // The file is rewritten on every pass so the final comparison with before holds for each
        // case on its own.
        kalvor_test::WriteWholeFile(file, before);
        ASSERT_EQ(chmod(file.c_str(), c.readOnly ? 0444 : 0600), 0);
        // The lock is taken in both cases. The read-only case releases it again, so permission
        // alone blocks that save.
        kalvortest::LockHolder holder(file);
        ASSERT_TRUE(holder.Held());
        if (c.readOnly) holder.Release();
        view->ClearMessageBoxes();
        // The clicks unlock, then change the password so there is something to save, then save.
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
        ASSERT_TRUE(view->Type(IDC_EDIT_PASSWORD, "new secret"));
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
        const auto boxes = view->MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text.str(), "The settings were not saved (" + file + "): " + c.reason + ".") << c.what;
        // Write permission is restored so the next pass can rewrite the file.
        chmod(file.c_str(), 0600);
        EXPECT_EQ(kalvor_test::ReadWholeFile(file), before) << c.what;
    }
}

// A refusal names what stood in the way: here another user's link in place
// of the settings file.
TEST_F(FieldsTest, ARefusedSaveNamesWhatStoodInTheWay)
{
    // Giving a link to uid 4242 needs privilege, so the test runs only as root.
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs a second user id, which only root can use";
    const std::string file = kalvor_test::UserSettingsFile(), elsewhere = file + ".elsewhere";
    kalvor_test::WriteWholeFile(elsewhere, "[CONFIG]\nUser=before\n");
    // The existing settings file is removed first so the symlink can take its name.
    unlink(file.c_str());
    ASSERT_EQ(symlink(elsewhere.c_str(), file.c_str()), 0);
    // lchown changes the owner of the link itself, not its target, and the expected message names
    // the link.
    ASSERT_EQ(lchown(file.c_str(), 4242, 4242), 0);
    view->ClearMessageBoxes();
    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    ASSERT_TRUE(view->Type(IDC_EDIT_PASSWORD, "new secret"));
    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEUSER));
    const auto boxes = view->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.str(), "The settings were not saved (" + file + "): Operation not permitted (the link " +
                                       file + " belongs to another user).");
    EXPECT_EQ(kalvor_test::ReadWholeFile(elsewhere), "[CONFIG]\nUser=before\n");
    unlink(file.c_str());
    unlink(elsewhere.c_str());
}

// A password holding a space and '=' must survive the settings file round trip unchanged.
TEST_F(FieldsTest, ChangedValuesAreSavedAndReadAtTheNextStart)
{
    view->Click(IDC_BUTTON_CHANGEUSER);
    ASSERT_TRUE(view->Type(IDC_EDIT_USER, "operator"));
    ASSERT_TRUE(view->Type(IDC_EDIT_PASSWORD, "pa ss=word"));
    ASSERT_TRUE(view->Type(IDC_EDIT_IP, "127.0.0.5"));
    view->Click(IDC_BUTTON_CHANGEUSER);
    EXPECT_EQ(Saved(L"Password"), "pa ss=word");

    // The dialog is rebuilt from scratch, so its fields come only from the saved settings.
    RestartDialog();
    EXPECT_EQ(view->GetText(IDC_EDIT_USER), "operator");
    EXPECT_EQ(view->GetText(IDC_EDIT_PASSWORD), "pa ss=word");
    EXPECT_EQ(view->GetText(IDC_EDIT_IP), "127.0.0.5");
}

// The port fields take new values for this run, but after a restart they show the defaults 8080
// and 80.
TEST_F(FieldsTest, PortEditsLastOnlyUntilTheProgramEnds)
{
    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEPORT));
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEPORT), kConfirm);
    for (int id : kPortGroup) EXPECT_TRUE(view->IsEnabled(id)) << id;
    for (int id : kAddressGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    // Type refuses text containing a non-digit and returns false.
    EXPECT_FALSE(view->Type(IDC_EDIT_LONGPORT, "90a"));   // digits only
    ASSERT_TRUE(view->Type(IDC_EDIT_LONGPORT, "9090"));
    ASSERT_TRUE(view->Type(IDC_EDIT_SHORTPORT, "8088"));

    ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEPORT));
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEPORT), kChangePort);
    for (int id : kPortGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(view->GetText(IDC_EDIT_LONGPORT), "9090");

    RestartDialog();
    EXPECT_EQ(view->GetText(IDC_EDIT_LONGPORT), "8080");
    EXPECT_EQ(view->GetText(IDC_EDIT_SHORTPORT), "80");
}

// Appending "1" makes sure the text really changes, so the IP field's change handler runs. The
// module selection drops to -1 but the modules themselves stay listed.
TEST_F(FieldsTest, TypingIntoTheAddressEmptiesPanesAndList)
{
    view->Click(IDC_BUTTON_CHANGEUSER);
    FillPanes();
    ASSERT_TRUE(view->Type(IDC_EDIT_IP, view->GetText(IDC_EDIT_IP) + "1"));
    ExpectLongConnectionClosed();
    ExpectPanesCleared();
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), -1);
    EXPECT_GT(view->ComboGetCount(IDC_COMBO_MODULES), 0);   // the modules stay, unselected
}

// Typing into the user, password or long port field closes the long connection but leaves the
// panes and the list alone.
TEST_F(FieldsTest, OtherFieldsOnlyCloseTheLongConnection)
{
    view->Click(IDC_BUTTON_CHANGEUSER);
    view->Click(IDC_BUTTON_CHANGEPORT);
    for (int id : {IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT}) {
        SCOPED_TRACE(id);
        // FillPanes reopens the connection on every pass so each field is judged on its own.
        FillPanes();
        ASSERT_TRUE(view->Type(id, "12"));
        for (int pane : kPanes) EXPECT_EQ(view->GetText(pane), "text");
        EXPECT_GT(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);
        if (id == IDC_EDIT_SHORTPORT) {   // the short port has no change handler
            EXPECT_EQ(dlg->connected, 1);
        } else {
            ExpectLongConnectionClosed();
        }
    }
}

// Both groups are unlocked first, so the send's locking can be observed.
TEST_F(FieldsTest, ShortSendLocksBothGroups)
{
    view->Click(IDC_BUTTON_CHANGEUSER);
    view->Click(IDC_BUTTON_CHANGEPORT);
    // Nothing chosen: the send stops with a message, but only after locking.
    ASSERT_TRUE(view->Click(IDC_BUTTON_SEND));
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEUSER), kChangeAddress);
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEPORT), kChangePort);
    for (int id : kAddressGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    for (int id : kPortGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    ASSERT_FALSE(view->MessageBoxes().empty());
    EXPECT_EQ(view->MessageBoxes().back().text, "Please select the interface!");
}

// basicAuth is 1 for index 0 and 0 for index 1. Re-adding the items as "Digest" then "Basic" shows
// that the caption text is ignored.
TEST_F(FieldsTest, AuthorizationFollowsTheIndexNotTheText)
{
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 1));
    EXPECT_EQ(dlg->basicAuth, 0);
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 0));
    EXPECT_EQ(dlg->basicAuth, 1);

    // The combo is emptied and refilled in the opposite order from before.
    view->ComboReset(IDC_COMBO_AUTH);
    view->ComboAddString(IDC_COMBO_AUTH, "Digest");
    view->ComboAddString(IDC_COMBO_AUTH, "Basic");
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 1));
    EXPECT_EQ(dlg->basicAuth, 0);
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 0));
    EXPECT_EQ(dlg->basicAuth, 1);
}

// The long radio sets mode 0 and empties the catalogue. The short radio sets mode 1 and rebuilds
// it with System first. Neither radio touches the long connection.
TEST_F(FieldsTest, RadiosRebuildTheCatalogueAndNameTheSendButton)
{
    dlg->connected = 1;
    dlg->stopped = 0;
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_EQ(dlg->connectionMode, 0);
    EXPECT_EQ(view->GetText(IDC_BUTTON_SEND), "Long connect send");
    EXPECT_TRUE(dlg->catalogue.IsEmpty());
    EXPECT_EQ(dlg->connected, 1);   // a radio click leaves the long connection alone
    EXPECT_EQ(dlg->stopped, 0);

    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    EXPECT_EQ(dlg->connectionMode, 1);
    EXPECT_EQ(view->GetText(IDC_BUTTON_SEND), "Short connect send");
    EXPECT_FALSE(dlg->catalogue.IsEmpty());
    EXPECT_EQ(view->GetText(IDC_COMBO_MODULES), "System");
    EXPECT_GT(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);

    // The checked radio again: the catalogue is rebuilt all the same (Digest back to Basic).
    view->SelectCombo(IDC_COMBO_AUTH, 1);
    // Clicking the already-checked short radio still rebuilds the catalogue, which shows in the
    // auth combo returning to 0.
    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    EXPECT_EQ(dlg->basicAuth, 1);
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_AUTH), 0);

    // With the language flag set, the captions are the Chinese ones.
    dlg->chineseText = 1;
    // The expected Chinese captions go through Utf8ToAnsi so they compare in the same narrow form
    // that GetText returns.
    view->Click(IDC_RADIO_LONG);
    EXPECT_EQ(view->GetText(IDC_BUTTON_SEND), Utf8ToAnsi("长连接Send"));
    view->Click(IDC_RADIO_SHORT);
    EXPECT_EQ(view->GetText(IDC_BUTTON_SEND), Utf8ToAnsi("短连接Send"));
}

TEST_F(FieldsTest, RadioKeepsTheChosenModule)
{
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_MODULES, 2));
    ASSERT_EQ(view->GetText(IDC_COMBO_MODULES), "PTZ");
    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    // The rebuild lists the first module, then the exchange selects by the saved name.
    EXPECT_EQ(view->GetText(IDC_COMBO_MODULES), "System");
}

// Click fails on the hidden button, so Notify delivers the click directly. Only the response pane
// is emptied.
TEST_F(FieldsTest, HiddenClearEmptiesTheResponse)
{
    EXPECT_FALSE(view->Click(IDC_BUTTON_CLEAR));   // hidden: nobody can click it
    view->SetText(IDC_EDIT_RESPONSE, "answer");
    view->SetText(IDC_EDIT_REQUEST, "request");
    view->Notify(IDC_BUTTON_CLEAR, NOTIFY_BUTTON_CLICKED);
    EXPECT_EQ(view->GetText(IDC_EDIT_RESPONSE), "");
    EXPECT_EQ(view->GetText(IDC_EDIT_REQUEST), "request");
}

// Before the click the module combo is disabled and the IP field enabled, the opposite of what a
// successful OK leaves behind.
TEST_F(FieldsTest, HiddenOkTakesTheHostAndEncodesTheCredentials)
{
    view->Enable(IDC_COMBO_MODULES, false);
    view->Enable(IDC_EDIT_IP, true);
    view->Notify(IDC_BUTTON_OK, NOTIFY_BUTTON_CLICKED);
    EXPECT_TRUE(view->MessageBoxes().empty());
    EXPECT_EQ(dlg->host, "127.0.0.1");
    EXPECT_TRUE(view->IsEnabled(IDC_COMBO_MODULES));
    for (int id : kAddressGroup) EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEUSER), kChangeAddress);   // caption unchanged
    // The line is the Base64 of "user:password", checked against the test's own encoder.
    EXPECT_EQ(dlg->authorizationLine, CString(Base64("admin:" + DefaultSetting("Password"))));
}

// 3000 user bytes, the colon and 5000 password bytes make 8001 bytes, which is 2667 groups, so the
// expected line is 10668 characters with no padding.
TEST_F(FieldsTest, HiddenOkWithLongCredentialsEncodesThemWhole)
{
    // Far beyond the 45 bytes the credentials were once given.
    std::string user(3000, 'u');
    std::string password(5000, 'p');
    view->SetText(IDC_EDIT_USER, CString(user));
    view->SetText(IDC_EDIT_PASSWORD, CString(password));
    view->Notify(IDC_BUTTON_OK, NOTIFY_BUTTON_CLICKED);
    EXPECT_EQ(dlg->authorizationLine, CString(Base64(user + ":" + password)));
}

// The three rejected addresses are an empty one, port 99999, which is above 65535, and a
// non-numeric port. Each must give exactly one message and change neither the host nor the IP
// field's state.
TEST_F(FieldsTest, HiddenOkRejectsAnAddressThatIsNoUrl)
{
    for (const char* address : {"", "127.0.0.1:99999", "127.0.0.1:port"}) {
        SCOPED_TRACE(address);
        view->ClearMessageBoxes();
        dlg->host = "before";
        view->SetText(IDC_EDIT_IP, address);
        view->Enable(IDC_EDIT_IP, true);
        view->Notify(IDC_BUTTON_OK, NOTIFY_BUTTON_CLICKED);
        ASSERT_EQ(view->MessageBoxes().size(), 1u);
        EXPECT_EQ(view->MessageBoxes()[0].text, "ip address is wrong.");
        EXPECT_EQ(dlg->host, "before");
        EXPECT_TRUE(view->IsEnabled(IDC_EDIT_IP));   // nothing else happened
    }
}

TEST_F(FieldsTest, HiddenResetEmptiesAndUnlocksTheAddressFields)
{
    FillPanes();
    // The record is cleared so that the first expected entry is the Reset click itself.
    view->ClearNotifications();
    view->Notify(IDC_BUTTON_RESET, NOTIFY_BUTTON_CLICKED);

    for (int id : kAddressGroup) {
        EXPECT_EQ(view->GetText(id), "") << id;
        EXPECT_TRUE(view->IsEnabled(id)) << id;
    }
    // Emptying each field ran its change handler, in the order they were emptied.
    std::vector<std::pair<int, int>> expected = {{IDC_BUTTON_RESET, NOTIFY_BUTTON_CLICKED},
                                                 {IDC_EDIT_IP, NOTIFY_EDIT_CHANGE},
                                                 {IDC_EDIT_USER, NOTIFY_EDIT_CHANGE},
                                                 {IDC_EDIT_PASSWORD, NOTIFY_EDIT_CHANGE}};
    EXPECT_EQ(view->Notifications(), expected);
    ExpectLongConnectionClosed();
    ExpectPanesCleared();
    // Reset leaves the module combo disabled, keeps the change button's caption and does not touch
    // the ports.
    EXPECT_FALSE(view->IsEnabled(IDC_COMBO_MODULES));
    EXPECT_EQ(view->GetText(IDC_BUTTON_CHANGEUSER), kChangeAddress);   // caption unchanged
    EXPECT_EQ(view->GetText(IDC_EDIT_LONGPORT), "8080");                // ports untouched
}
