// Dialog core: construction, message map, data exchange, initialisation and destruction.
#include "ZQR_KalvorDlg.h"

CZQR_KalvorDlg::CZQR_KalvorDlg(kalvor::IDialogView& v) : view(v) { base64Codec.SetMaxLineLength(0); }
CZQR_KalvorDlg::~CZQR_KalvorDlg() {}
bool CZQR_KalvorDlg::OnInitDialog() { return true; }
void CZQR_KalvorDlg::OnDestroy() {}
void CZQR_KalvorDlg::OnCtlColor(kalvor::CtlColorRequest&) {}
void CZQR_KalvorDlg::DoDataExchange(bool) {}
bool CZQR_KalvorDlg::Dispatch(int, int) { return false; }
