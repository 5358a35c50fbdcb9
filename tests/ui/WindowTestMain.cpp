// Runs the window tests inside an initialised window toolkit. Listing the
// tests (which the build does, without a display) needs no toolkit.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "");
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    // Settings of the person running the tests stay out of them, and what the
    // toolkit keeps of its own (the file chooser's recently used list) lands
    // in the scratch folder too, not in the home folder.
    char folder[] = "/tmp/kalvor-ui-test-XXXXXX";
    if (mkdtemp(folder)) {
        setenv("XDG_CONFIG_HOME", folder, 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(name, (std::string(folder) + "/" + name).c_str(), 1);
    }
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
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    if (system(cleanup.c_str()) != 0) fprintf(stderr, "window tests: could not remove %s\n", folder);
    return result;
}
