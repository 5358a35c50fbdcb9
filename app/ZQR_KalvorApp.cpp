// The application object: runs the main dialog modally and reports success,
// after which the process ends.
#include "ZQR_KalvorApp.h"

CZQR_KalvorApp theApp;

bool CZQR_KalvorApp::InitInstance()
{
    // The window layer builds the dialog on its view, makes it the main
    // window, runs it until it is closed and destroys it. How the run ended
    // does not matter: closing the dialog is the normal way to quit.
    if (runner) runner();
    return true;
}
