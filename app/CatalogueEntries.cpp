// The built-in catalogue entries and their request bodies.
#include "ZQR_KalvorDlg.h"

void CZQR_KalvorDlg::AddBuiltInInterfaces() {}
