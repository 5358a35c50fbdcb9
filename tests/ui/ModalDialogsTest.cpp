// The view's modal helpers, answered by the toolkit's dialog test hook in
// place of a person.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "tests/support/ScratchHome.h"
#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"

namespace kalvor {
namespace {

// Reads what a message box shows and presses its OK button.
class ReadMessageBox : public wxExpectModalBase<wxMessageDialog, ReadMessageBox> {
public:
    ReadMessageBox(wxString* message, wxString* caption, long* style)
        : m_message(message), m_caption(caption), m_style(style) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        *m_message = box->GetMessage();
        *m_caption = box->GetTitle();
        *m_style = box->GetMessageDialogStyle();
        return wxID_OK;
    }

private:
    wxString* m_message;
    wxString* m_caption;
    long* m_style;
};

// Reads the filter a file dialog offers and answers with a path or cancels.
class AnswerFileDialog : public wxExpectModalBase<wxFileDialog, AnswerFileDialog> {
public:
    AnswerFileDialog(wxString* wildcard, const wxString& path, int result)
        : m_wildcard(wildcard), m_path(path), m_result(result) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *m_wildcard = dialog->GetWildcard();
        dialog->SetPath(m_path);
        // The chooser takes the path over once it has looked at the folder.
        PumpUntil([&] { return dialog->GetPath() == m_path; }, std::chrono::seconds(10));
        return m_result;
    }

private:
    wxString* m_wildcard;
    wxString m_path;
    int m_result;
};

TEST(ModalDialogsTest, MessageBoxShowsTextAndCaptionWithAnOkButton)
{
    WxDialogView view;
    wxString message, caption;
    long style = 0;
    wxTEST_DIALOG(view.MessageBox("ip address is wrong."), ReadMessageBox(&message, &caption, &style));
    EXPECT_EQ(message, "ip address is wrong.");
    EXPECT_FALSE(caption.empty());   // the program's name when the dialog names none
    EXPECT_TRUE(style & wxOK);
    EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));

    wxTEST_DIALOG(view.MessageBox("\xe8\xbf\x9e\xe6\x8e\xa5", "Kalvor"), ReadMessageBox(&message, &caption, &style));
    EXPECT_EQ(message.utf8_string(), "\xe8\xbf\x9e\xe6\x8e\xa5");
    EXPECT_EQ(caption, "Kalvor");
}

TEST(ModalDialogsTest, FileOpenDialogGivesThePickedPathOrNothing)
{
    WxDialogView view;
    // A real file: the toolkit's chooser only hands out paths that exist. It
    // lies in a folder of the test's own, since the chooser lists and reads
    // every entry of the folder it is shown (of the folders above, it reads
    // only their .hidden lists).
    const std::string folder = kalvor_test::ScratchHomeFolder() + "/requests";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/request.xml";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Remove {
        std::string folder, file;
        ~Remove()
        {
            unlink(file.c_str());
            rmdir(folder.c_str());
        }
    } remove{folder, file};   // also when an assertion ends the test early
    wxString wildcard;
    CString path = "unchanged";
    bool picked = false;
    wxTEST_DIALOG(picked = view.FileOpenDialog("XML Files (*.xml)|*.xml||", path),
                  AnswerFileDialog(&wildcard, file, wxID_OK));
    EXPECT_TRUE(picked);
    EXPECT_EQ(path, file.c_str());
    EXPECT_EQ(wildcard, "XML Files (*.xml)|*.xml");

    path = "unchanged";
    wxTEST_DIALOG(picked = view.FileOpenDialog("XML Files (*.xml)|*.xml||", path),
                  AnswerFileDialog(&wildcard, file, wxID_CANCEL));
    EXPECT_FALSE(picked);
    EXPECT_EQ(path, "unchanged");
}

}  // namespace
}  // namespace kalvor
