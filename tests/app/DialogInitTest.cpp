// Start-up, message map, data exchange, control colours and destruction of
// the main dialog, driven through the headless view.
#include <cstdio>
#include <string>
#include <utility>

#include "DialogFixture.h"
#include "app/ConnectionSettings.h"
#include "common/IniFile.h"
#include "tests/LiveHeapBytes.h"
#include "app/ZQR_KalvorApp.h"
#include "tests/support/ScratchHome.h"

using namespace kalvor;
using kalvor_test::DefaultSetting;

namespace {

// The five connection edits that start-up fills and leaves disabled; the tests loop over them to
// check the lock, while the separate port field is checked on its own.
const int kConnectionFields[] = {IDC_EDIT_IP, IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_LONGPORT, IDC_EDIT_SHORTPORT};

// Adds nothing to the fixture, so each test starts with no per-user settings files and the fields
// take their values from the shipped file beside the executable.
class DialogInitTest : public DialogFixture {};

}  // namespace

TEST_F(DialogInitTest, WithoutSettingsTheFieldsShowTheDefaultsLocked)
{
    EXPECT_TRUE(initResult);
    // The expected password is read from the shipped file, not written here, so the test follows
    // that file as long as it holds six digits.
    std::string defaultPassword = DefaultSetting("Password");
    ASSERT_EQ(defaultPassword.size(), 6u) << "the shipped settings hold a six-digit default password";
    EXPECT_EQ(defaultPassword.find_first_not_of("0123456789"), std::string::npos);

    EXPECT_EQ(view->GetText(IDC_EDIT_USER), "admin");
    EXPECT_EQ(view->GetText(IDC_EDIT_PASSWORD), CString(defaultPassword));
    EXPECT_EQ(view->GetText(IDC_EDIT_IP), "127.0.0.1");
    EXPECT_EQ(view->GetText(IDC_EDIT_LONGPORT), "8080");
    EXPECT_EQ(view->GetText(IDC_EDIT_SHORTPORT), "80");
    for (int id : kConnectionFields) EXPECT_FALSE(view->IsEnabled(id)) << id;
    // The port field holds the same 8080 as the long port but stays hidden.
    EXPECT_EQ(view->GetText(IDC_EDIT_PORT), "8080");
    EXPECT_FALSE(view->IsVisible(IDC_EDIT_PORT));

    // Start-up writes nothing.
    EXPECT_FALSE(std::ifstream(kalvor_test::UserSettingsFile()).good());
}

TEST_F(DialogInitTest, TitleCaptionsAndPanes)
{
    EXPECT_EQ(view->GetTitle(), "Kalvor V3.0.0.15");
    EXPECT_EQ(dlg->chineseText, 0);

    // Every caption is compared as an exact string, including the one for the clear button.
    const std::pair<int, const char*> captions[] = {
        {IDC_BUTTON_STARTCONNECT, "Connect"},     {IDC_BUTTON_STOPCONNECT, "Disconnect"},
        {IDC_BUTTON_SELECTPROTOCOL, "Select Protocol"}, {IDC_BUTTON_SEND, "Short connect send"},
        {IDC_RADIO_LONG, "Long connect"},         {IDC_RADIO_SHORT, "Short connect"},
        {IDC_BUTTON_CLEAR, "清除"},                {IDC_BUTTON_CHANGEUSER, "Change IP/username/password"},
        {IDC_BUTTON_CHANGEPORT, "Change Port"},   {IDC_BUTTON_SET_SEND, "Send"},
    };
    for (const auto& c : captions) EXPECT_EQ(view->GetText(c.first), c.second) << c.first;

    EXPECT_TRUE(view->GetCheck(IDC_RADIO_SHORT));
    EXPECT_FALSE(view->GetCheck(IDC_RADIO_LONG));
    // The checked short radio reads back as index 1; the data exchange test below shows long as 0
    // and no check as -1.
    EXPECT_EQ(dlg->connectionMode, 1);

    for (int id : {IDC_EDIT_SET_REQUEST, IDC_EDIT_SET_RESPONSE, IDC_BUTTON_SET_SEND}) EXPECT_FALSE(view->IsEnabled(id));
    EXPECT_EQ(view->GetLimitText(IDC_EDIT_REQUEST), 0);

    // Exactly these two style bits, no others, and one column of width 290.
    EXPECT_EQ(view->ListGetExtendedStyle(IDC_LIST_INTERFACE), unsigned(LIST_GRIDLINES | LIST_FULLROWSELECT));
    ASSERT_EQ(view->ListGetColumns(IDC_LIST_INTERFACE).size(), 1u);
    EXPECT_EQ(view->ListGetColumns(IDC_LIST_INTERFACE)[0], std::make_pair(CString("Interface Name"), 290));

    // No connection and no thread at start-up.
    EXPECT_EQ(dlg->connected, 0);
    // The same idle state that the destruction test relies on: nothing open to close and no
    // receiver thread to join.
    EXPECT_EQ(dlg->stopped, 1);
    EXPECT_FALSE(dlg->receiverThread.joinable());
}

// Start-up runs the address change handler, which clears the module selection and the list, yet
// afterwards module 0 is selected and its list is filled again.
TEST_F(DialogInitTest, FirstModuleIsListedAlthoughTheAddressEmptiedItOnTheWay)
{
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_AUTH), 0);
    EXPECT_EQ(view->ComboGetItems(IDC_COMBO_AUTH), (std::vector<CString>{"Basic", "Digest"}));
    // Matches the auth combo selection 0, which is Basic.
    EXPECT_EQ(dlg->basicAuth, 1);
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(view->GetText(IDC_COMBO_MODULES), "System");

    // The list holds exactly the catalogue entries of module 0, in catalogue order.
    std::vector<CString> expected;
    for (const API_INTERFACE& entry : dlg->catalogue)
        if (entry.moduleId == 0) expected.push_back(entry.interfaceName);
    // Guards against a vacuous pass: an empty module 0 would make the list comparison trivially
    // equal.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(view->ListGetItems(IDC_LIST_INTERFACE), expected);
}

TEST_F(DialogInitTest, FillingTheFieldsRunsTheirChangeHandlersInOrder)
{
    // Watch the start-up from the side: after the address handler ran, the
    // module combo had no selection and the list was empty.
    struct Watcher : INotificationSink {
        // The watcher stands in as the view's sink and records which edits reported a change, and
        // in what order.
        HeadlessDialogView* view = nullptr;
        CZQR_KalvorDlg* dlg = nullptr;
        std::vector<int> edits;
        // Sentinels of 99 remain if the address handler never reports a change.
        int modulesAfterAddress = 99;
        int itemsAfterAddress = 99;
        void OnNotify(int id, int notification) override
        {
            // The dialog handles the notification first, so the values read below are those left
            // after its handler ran.
            dlg->OnNotify(id, notification);
            if (notification != NOTIFY_EDIT_CHANGE) return;
            edits.push_back(id);
            if (id == IDC_EDIT_IP) {
                modulesAfterAddress = view->ComboGetCurSel(IDC_COMBO_MODULES);
                itemsAfterAddress = view->ListGetItemCount(IDC_LIST_INTERFACE);
            }
        }
    } watcher;
    // A view and dialog of the test's own, because the sink must be set before OnInitDialog,
    // whereas the fixture sets the dialog itself as the sink.
    HeadlessDialogView fresh;
    CZQR_KalvorDlg freshDlg(fresh);
    watcher.view = &fresh;
    watcher.dlg = &freshDlg;
    fresh.SetSink(&watcher);
    freshDlg.OnInitDialog();

    EXPECT_EQ(watcher.edits, (std::vector<int>{IDC_EDIT_USER, IDC_EDIT_PASSWORD, IDC_EDIT_IP, IDC_EDIT_LONGPORT,
                                               IDC_EDIT_SHORTPORT, IDC_EDIT_PORT}));
    // -1 means no selection: after the address handler ran, neither a module nor any list item
    // remained.
    EXPECT_EQ(watcher.modulesAfterAddress, -1);
    EXPECT_EQ(watcher.itemsAfterAddress, 0);
    EXPECT_EQ(fresh.ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_GT(fresh.ListGetItemCount(IDC_LIST_INTERFACE), 0);
    // This dialog is not the fixture's, so its destruction must be run here.
    freshDlg.OnDestroy();
}

class DialogWithSettingsTest : public DialogFixture {
protected:
    // SetUp calls this before CreateDialog, so both files exist when start-up reads them.
    void BeforeInit() override
    {
        WriteUserSettings("[CONFIG]\nUser=operator\nPassword=s3cret\nIP=127.0.0.2\nLongPort)=9000\nShortPort)=8081\n");
        // A non-empty local value wins; an empty one is ignored.
        WriteLocalSettings("[CONFIG]\nIP=127.0.0.9\nUser=\n");
    }
};

TEST_F(DialogWithSettingsTest, FieldsComeFromTheSettingsAndTheLocalOverride)
{
    EXPECT_EQ(view->GetText(IDC_EDIT_USER), "operator");
    EXPECT_EQ(view->GetText(IDC_EDIT_PASSWORD), "s3cret");
    EXPECT_EQ(view->GetText(IDC_EDIT_IP), "127.0.0.9");
    EXPECT_EQ(view->GetText(IDC_EDIT_LONGPORT), "9000");
    EXPECT_EQ(view->GetText(IDC_EDIT_SHORTPORT), "8081");
    // Values from settings do not unlock the fields.
    for (int id : kConnectionFields) EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_GT(view->ListGetItemCount(IDC_LIST_INTERFACE), 0);
}

TEST_F(DialogInitTest, EmptyUserValuesFallBackToTheShippedDefaults)
{
    // These files are written after the fixture's dialog already started, so RestartDialog builds
    // a new one that reads them.
    WriteUserSettings("[CONFIG]\nUser=\nPassword=\nIP=\n");
    RestartDialog();
    // An empty per-user value falls back to the shipped file's value, not to the program's own.
    EXPECT_EQ(view->GetText(IDC_EDIT_USER), CString(DefaultSetting("User")));
    EXPECT_EQ(view->GetText(IDC_EDIT_PASSWORD), CString(DefaultSetting("Password")));
    EXPECT_EQ(view->GetText(IDC_EDIT_IP), CString(DefaultSetting("IP")));
}

// Runs in a copy of this executable in a folder without shipped settings
// (started by the test below): the fields show what the program holds itself.
TEST_F(DialogInitTest, DISABLED_FieldsWithoutShippedDefaults)
{
    // Runs only in the child process started by the test below; it compares each field with the
    // value its ConfigSetting holds itself.
    const std::pair<int, const ConfigSetting&> fields[] = {{IDC_EDIT_USER, kUserSetting},
                                                           {IDC_EDIT_PASSWORD, kPasswordSetting},
                                                           {IDC_EDIT_IP, kAddressSetting},
                                                           {IDC_EDIT_LONGPORT, kLongPortSetting},
                                                           {IDC_EDIT_SHORTPORT, kShortPortSetting}};
    for (const auto& field : fields) {
        const std::wstring value = field.second.programDefault;
        // The wide value is narrowed character by character, which keeps only ASCII values intact.
        EXPECT_EQ(view->GetText(field.first), CString(std::string(value.begin(), value.end()))) << field.first;
    }
}

TEST(DialogWithoutShippedDefaults, ThePasswordIsEmpty)
{
    // The program holds no password of its own. The shipped file beside the
    // test executable stays in place: other test processes read it meanwhile.
    const std::string folder = kalvor_test::MakeTempFolder("kalvor-noshipped");
    ASSERT_FALSE(folder.empty());
    // The copy's base name is app_tests, so it looks for app_tests.ini in the temporary folder,
    // where no such file exists.
    const std::string copy = folder + "/app_tests";
    const std::string command = "cp '" + kalvor_test::ExecutablePath() + "' '" + copy + "' && cd '" + folder +
                                "' && ./app_tests --gtest_also_run_disabled_tests"
                                " --gtest_filter=DialogInitTest.DISABLED_FieldsWithoutShippedDefaults 2>&1";
    std::string output;
    if (FILE* child = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, child)) > 0) output.append(block, n);
        // pclose returns 0 only when the child exited with status 0.
        EXPECT_EQ(pclose(child), 0) << output;
    } else {
        ADD_FAILURE() << "cannot start " << command;
    }
    // The folder is removed before the output is checked; the EXPECT checks do not stop the test,
    // so the removal runs on failure too.
    kalvor_test::RemoveTree(folder);
    // A filter that matched no test would still let the child exit with 0, so the output must
    // report one passed test.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST_F(DialogInitTest, DataExchangeMovesTheRadioIndexAndTheModuleText)
{
    view->SetCheck(IDC_RADIO_SHORT, false);
    dlg->UpdateData(true);
    // With neither radio checked, the index is -1.
    EXPECT_EQ(dlg->connectionMode, -1);
    view->SetCheck(IDC_RADIO_LONG, true);
    dlg->UpdateData(true);
    EXPECT_EQ(dlg->connectionMode, 0);
    // The module name is read back as the combo's text.
    EXPECT_EQ(dlg->moduleName, "System");

    // Towards the controls: the first item that begins with the text, ignoring case.
    struct Case {
        const char* moduleName;
        const char* selected;
    } cases[] = {
        {"sma", "Smart commands"}, {"S", "System"}, {"PTZ", "PTZ"}, {"sCHEDULE", "Schedule"},
        {"nothing like it", "Schedule"},   // no match: the selection stays
        {"", "System"},                    // the empty text begins every item
    };
    // Set before the loop so that the final check sees the short radio checked by
    // UpdateData(false).
    dlg->connectionMode = 1;
    for (const Case& c : cases) {
        dlg->moduleName = c.moduleName;
        dlg->UpdateData(false);
        EXPECT_EQ(view->GetText(IDC_COMBO_MODULES), c.selected) << c.moduleName;
    }
    EXPECT_TRUE(view->GetCheck(IDC_RADIO_SHORT));
    EXPECT_FALSE(view->GetCheck(IDC_RADIO_LONG));
}

TEST_F(DialogInitTest, MessageMapRoutesOnlyItsEntries)
{
    // Dispatch returns true only for pairs of control id and notification that have a message map
    // entry.
    EXPECT_TRUE(dlg->Dispatch(IDC_BUTTON_CLEAR, NOTIFY_BUTTON_CLICKED));
    EXPECT_TRUE(dlg->Dispatch(IDC_COMBO_AUTH, NOTIFY_COMBO_SELCHANGE));
    EXPECT_TRUE(dlg->Dispatch(IDC_EDIT_PASSWORD, NOTIFY_EDIT_CHANGE));
    // No handler: the short port, the unread port field, a click on an edit, labels.
    EXPECT_FALSE(dlg->Dispatch(IDC_EDIT_SHORTPORT, NOTIFY_EDIT_CHANGE));
    EXPECT_FALSE(dlg->Dispatch(IDC_EDIT_PORT, NOTIFY_EDIT_CHANGE));
    EXPECT_FALSE(dlg->Dispatch(IDC_EDIT_IP, NOTIFY_BUTTON_CLICKED));
    EXPECT_FALSE(dlg->Dispatch(IDC_STATIC_CURRENT, NOTIFY_BUTTON_CLICKED));
    // None of these dispatches ends the dialog, not even the clear button's.
    EXPECT_FALSE(view->Ended());
}

TEST_F(DialogInitTest, EscapeAndTheCloseBoxEndTheDialog)
{
    // Id 2 is the cancel command, and the dialog ends with it as its result.
    view->Notify(2, NOTIFY_BUTTON_CLICKED);   // the window's cancel command
    EXPECT_TRUE(view->Ended());
    EXPECT_EQ(view->EndResult(), 2);
}

TEST_F(DialogInitTest, OnlyTheTwoCurrentInterfaceLabelsAreBlue)
{
    struct Case {
        int id;
        bool isStatic;
        bool handled;
    } cases[] = {
        {IDC_STATIC_CURRENT_LABEL, true, true}, {IDC_STATIC_CURRENT, true, true},
        {IDC_STATIC_CORRESPOND, true, false},   {IDC_EDIT_IP, false, false},
        {IDC_STATIC_CURRENT, false, false},
    };
    for (const Case& c : cases) {
        CtlColorRequest request;
        request.controlId = c.id;
        request.isStatic = c.isStatic;
        dlg->OnCtlColor(request);
        EXPECT_EQ(request.handled, c.handled) << c.id;
        if (c.handled) {
            EXPECT_TRUE(request.transparentBackground);
            EXPECT_EQ(request.textColor, 0x00FF0000u);
            EXPECT_TRUE(request.nullBrush);
        }
    }
}

TEST_F(DialogInitTest, DestroyReleasesTheFileBufferOnce)
{
    // The buffer is value-initialised; OnDestroy releases it and sets the pointer to null.
    dlg->fileBuffer = new char[17]();
    // RunOnDestroy marks the dialog destroyed, so TearDown does not call OnDestroy a third time.
    RunOnDestroy();
    EXPECT_EQ(dlg->fileBuffer, nullptr);
    dlg->OnDestroy();   // a second destruction finds nothing to release
    EXPECT_EQ(dlg->fileBuffer, nullptr);
    // Nothing was open: nothing to close or wait for.
    EXPECT_EQ(dlg->connected, 0);
    EXPECT_EQ(dlg->stopped, 1);
    EXPECT_FALSE(dlg->receiverThread.joinable());
}

TEST_F(DialogInitTest, DialogDestroyedWithoutItsWindowStillFreesItsBuffer)
{
    // A buffer far larger than all else the dialog holds, so that the bytes
    // released show whether it went too. (Under the address sanitizer a
    // double release fails the run as well.)
    const size_t size = 32u << 20;
    dlg->fileBuffer = new char[size]();
    // The sink is cleared before the dialog goes, so the view no longer refers to the released
    // dialog.
    view->SetSink(nullptr);
    // Measured after the allocation, so the drop in live bytes across reset includes the buffer
    // only if the destructor frees it without OnDestroy.
    const size_t held = kalvor_test::LiveHeapBytes();
    dlg.reset();
    EXPECT_GE(held - kalvor_test::LiveHeapBytes(), size);
}

TEST(ApplicationTest, RunsTheDialogOnceAndAlwaysSucceeds)
{
    // Static, so the lambda needs no capture to count runs.
    static int runs = 0;
    // The runner is saved here and restored at the end, so other tests in this process see the
    // application unchanged.
    kalvor::ModalDialogRunner saved = theApp.runner;
    theApp.runner = [] { ++runs; return 2; };   // ended by the cancel command
    EXPECT_TRUE(theApp.InitInstance());
    EXPECT_EQ(runs, 1);
    // Even with no runner, InitInstance still returns true.
    theApp.runner = nullptr;   // no window system: nothing to run
    EXPECT_TRUE(theApp.InitInstance());
    theApp.runner = saved;
}
