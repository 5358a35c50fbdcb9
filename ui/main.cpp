// The program's entry point: starts the window toolkit, then the application
// object, whose start-up runs the main dialog; the process ends when it closes.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "MainDialogRunner.h"
#include "app/ZQR_KalvorApp.h"

namespace {

const int kExitNoDisplay = 3;

class KalvorWxApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("kalvor");
        SetAppDisplayName("Kalvor");
        return true;
    }

    int OnRun() override
    {
        theApp.runner = &kalvor::RunMainDialog;
        theApp.InitInstance();
        return 0;
    }
};

bool HaveDisplay()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(KalvorWxApp);

int main(int argc, char** argv)
{
    // The ANSI code page of the dialog's texts is the locale's character set.
    setlocale(LC_CTYPE, "");
    if (!HaveDisplay()) {
        fprintf(stderr, "kalvor: no display available (DISPLAY is not set); the program needs a graphical session.\n");
        return kExitNoDisplay;
    }
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "kalvor: cannot open the display \"%s\".\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return kExitNoDisplay;
    }
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        result = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
