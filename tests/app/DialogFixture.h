// Shared fixture of the dialog tests: a headless view, the main dialog on it,
// initialised as the window would initialise it, in a settings folder of the
// test's own.
//
// The per-user settings folder is settled once per process (on the first use
// of the settings), so every test process gets one fresh XDG_CONFIG_HOME
// before main runs (in its scratch home, support/ScratchHome.h), and each
// test starts with that folder's settings files removed. The shipped default
// settings file lies beside the test executable (app_tests.ini), as
// kalvor.ini lies beside the program.
//
// Use:
//   class MyTest : public DialogFixture {};
//   TEST_F(MyTest, X) { view->Click(IDC_BUTTON_CHANGEPORT); ... }
// To start with settings files, override BeforeInit() and write them there
// (WriteUserSettings / WriteLocalSettings), or write them in the test and
// call RestartDialog().
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/HeadlessDialogView.h"
#include "tests/support/ScratchHome.h"
#include "app/ZQR_KalvorDlg.h"
#include "app/resource.h"

namespace kalvor_test {

// Removes a folder tree; the settings folder of a test process only.
inline void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat info {};
            if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) RemoveTree(child);
            else unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// The process's per-user settings folder: XDG_CONFIG_HOME, which the
// scratch home points into its own folder before main.
inline const std::string& TestConfigHome()
{
    static const std::string home = ScratchHomeFolder() + "/XDG_CONFIG_HOME";
    return home;
}

inline bool TestConfigHomeReady()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    return !ScratchHomeFolder().empty() && config && TestConfigHome() == config;
}

inline std::string ExecutablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

inline std::string ExecutableFolder()
{
    std::string path = ExecutablePath();
    return path.substr(0, path.rfind('/'));
}

inline std::string ExecutableBaseName()
{
    std::string path = ExecutablePath();
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The per-user settings folder and its files, as the settings code names them.
inline std::string UserSettingsFolder() { return TestConfigHome() + "/ZQR"; }
inline std::string UserSettingsFile() { return UserSettingsFolder() + "/" + ExecutableBaseName() + ".ini"; }
inline std::string LocalSettingsFile() { return UserSettingsFolder() + "/" + ExecutableBaseName() + ".local.ini"; }
// The shipped default settings beside the executable.
inline std::string DefaultSettingsFile() { return ExecutableFolder() + "/" + ExecutableBaseName() + ".ini"; }

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The per-user folder exists before the first settings file is written.
inline void CreateDirectoryForSettings()
{
    mkdir(TestConfigHome().c_str(), 0700);
    mkdir(UserSettingsFolder().c_str(), 0700);
}

// Removes the settings files (*.ini) of the per-user folder; other files stay.
inline void RemoveUserSettings()
{
    std::string folder = UserSettingsFolder();
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
}

// The value of a key in the shipped default settings file ("" when missing).
inline std::string DefaultSetting(const std::string& key)
{
    std::ifstream in(DefaultSettingsFile());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    return std::string();
}

}  // namespace kalvor_test

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kalvor_test::TestConfigHomeReady());
        kalvor_test::CreateDirectoryForSettings();
        kalvor_test::RemoveUserSettings();
        BeforeInit();
        CreateDialog();
    }

    void TearDown() override
    {
        if (view) {
            EXPECT_TRUE(view->UnknownIds().empty()) << "the dialog used a control id the template lacks";
        }
        DestroyDialog();
    }

    // Write settings files here to have them read by the start-up.
    virtual void BeforeInit() {}

    // The view the dialog runs on; a test may stand in one that acts more like the window.
    virtual std::unique_ptr<kalvor::HeadlessDialogView> MakeView()
    {
        return std::make_unique<kalvor::HeadlessDialogView>();
    }

    // A fresh view and dialog, initialised (OnInitDialog) as the window does.
    void CreateDialog()
    {
        view = MakeView();
        dlg = std::make_unique<CZQR_KalvorDlg>(*view);
        view->SetSink(dlg.get());
        initResult = dlg->OnInitDialog();
    }

    // Window destruction (OnDestroy once), then the dialog and the view go.
    void DestroyDialog()
    {
        if (dlg && !destroyed) dlg->OnDestroy();
        if (view) view->SetSink(nullptr);
        dlg.reset();
        view.reset();
        destroyed = false;
    }

    // Closes the dialog and starts a new one, e.g. after writing settings.
    void RestartDialog()
    {
        DestroyDialog();
        CreateDialog();
    }

    // Runs OnDestroy now; TearDown will not run it again.
    void RunOnDestroy()
    {
        dlg->OnDestroy();
        destroyed = true;
    }

    static void WriteUserSettings(const std::string& content)
    {
        kalvor_test::WriteWholeFile(kalvor_test::UserSettingsFile(), content);
    }
    static void WriteLocalSettings(const std::string& content)
    {
        kalvor_test::WriteWholeFile(kalvor_test::LocalSettingsFile(), content);
    }

    std::unique_ptr<kalvor::HeadlessDialogView> view;   // declared first: outlives the dialog
    std::unique_ptr<CZQR_KalvorDlg> dlg;
    bool initResult = false;
    bool destroyed = false;
};
