#include "ZQR_KalvorApp.h"

CZQR_KalvorApp theApp;

bool CZQR_KalvorApp::InitInstance()
{
    if (runner) runner();   // the modal run's result is not used
    return true;
}
