// Runs the window tests inside an initialised window toolkit. Listing the
// tests (which the build does, without a display) needs no toolkit.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "");
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // HOME and the per-user folders already point into the process's scratch
    // home (ScratchHome.cpp): neither the settings of the person running the
    // tests nor their desktop's resources, fonts, input methods and icons
    // reach the tests, and what the toolkit keeps of its own (the file
    // chooser's recently used list) lands there too.

    // The file chooser keeps its own settings; in tests they stay in memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);

    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "window tests: cannot open the display; run them under an X server (xvfb-run).\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
