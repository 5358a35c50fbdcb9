// The application object: starts the main dialog and ends the process when it closes.
#pragma once

#include "view/DialogView.h"

class CZQR_KalvorDlg;

namespace kalvor {
// Runs a dialog modally in the window system: builds the real view for
// template 102, constructs the dialog on it, initialises it, runs until the
// dialog ends, destroys it. Set by the window layer before InitInstance.
using ModalDialogRunner = int (*)();
}

class CZQR_KalvorApp {
public:
    CZQR_KalvorApp() = default;
    // Runs the main dialog through the registered runner; TRUE (true) always.
    bool InitInstance();

    kalvor::ModalDialogRunner runner = nullptr;
};

extern CZQR_KalvorApp theApp;
