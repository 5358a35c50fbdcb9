// A settings save that fails, in the real window: the person is told that
// the settings were not saved and why, and the window keeps answering while
// another process keeps the settings file locked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "tests/support/LockHolder.h"
#include "common/CodePageConversions.h"
#include "common/IniFile.h"
#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace kalvor {
namespace {

// Reads the message a message box shows and presses OK.
class ReadMessage : public wxExpectModalBase<wxMessageDialog, ReadMessage> {
public:
    explicit ReadMessage(wxString* message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        *m_message = box->GetMessage();
        return wxID_OK;
    }

private:
    wxString* m_message;
};

// A toolkit assertion (an expected dialog that did not show) fails the test
// instead of waiting for a person in a dialog of its own.
void FailOnAssertion(const wxString& file, int line, const wxString&, const wxString& condition,
                     const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line) << condition.utf8_string() << ": " << message.utf8_string();
}

std::string SettingsFile()
{
    std::string path;
    WideToNarrow(GetUserIniFile().GetPrimaryPath(), path, CP_ACP);
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsSaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHandler = wxSetAssertHandler(FailOnAssertion);
        dialog.reset(new CZQR_KalvorDlg(view));
        view.SetSink(dialog.get());
        ASSERT_TRUE(dialog->OnInitDialog());
        file = SettingsFile();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << kBefore;
    }
    void TearDown() override
    {
        dialog->OnDestroy();
        view.SetSink(nullptr);
        dialog.reset();
        ::chmod(file.c_str(), 0600);
        ::unlink(file.c_str());
        wxSetAssertHandler(previousHandler);
    }

    // What a person does: a click on the change button of the address group.
    void ClickChange()
    {
        wxWindow* button = view.Control(IDC_BUTTON_CHANGEUSER);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // Unlocks the fields, types a new password and confirms; the message box
    // that the confirmation shows, if any.
    wxString ChangePassword()
    {
        ClickChange();
        EXPECT_EQ(view.GetText(IDC_BUTTON_CHANGEUSER), "Change OK");
        view.SetText(IDC_EDIT_PASSWORD, "new secret");
        wxString message;
        wxTEST_DIALOG(ClickChange(), ReadMessage(&message));
        return message;
    }

    static constexpr const char* kBefore = "[CONFIG]\nUser=before\n";
    wxAssertHandler_t previousHandler = nullptr;
    WxDialogView view;
    std::unique_ptr<CZQR_KalvorDlg> dialog;
    std::string file;
};

TEST_F(SettingsSaveFailureTest, AReadOnlyFileIsTold)
{
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const wxString message = ChangePassword();
    EXPECT_EQ(message.utf8_string(), "The settings were not saved (" + file + "): Permission denied.");
    EXPECT_EQ(ReadAll(file), kBefore);
}

TEST_F(SettingsSaveFailureTest, ALockKeptByAnotherProcessIsToldAndTheWindowKeepsAnswering)
{
    kalvortest::LockHolder holder(file);
    ASSERT_TRUE(holder.Held());
    const auto start = std::chrono::steady_clock::now();
    const wxString message = ChangePassword();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));   // the lock is waited for 3 s
    EXPECT_EQ(message.utf8_string(), "The settings were not saved (" + file + "): another program kept the file locked.");
    EXPECT_EQ(ReadAll(file), kBefore);

    // The lock is still kept: the window handles what is queued for it and
    // what a person does.
    bool queuedRan = false;
    wxTheApp->CallAfter([&] { queuedRan = true; });
    EXPECT_TRUE(PumpUntil([&] { return queuedRan; }));
    ClickChange();
    EXPECT_EQ(view.GetText(IDC_BUTTON_CHANGEUSER), "Change OK");
    EXPECT_TRUE(view.IsEnabled(IDC_EDIT_PASSWORD));

    // Once the other process lets go, the same confirmation saves.
    holder.Release();
    ClickChange();
    EXPECT_EQ(view.GetText(IDC_BUTTON_CHANGEUSER), "Change IP/username/password");
    EXPECT_NE(ReadAll(file).find("Password=new secret"), std::string::npos);
}

}  // namespace
}  // namespace kalvor
