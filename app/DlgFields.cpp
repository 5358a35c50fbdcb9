// Connection fields, transport radios, Send dispatch and the hidden buttons.
#include "ZQR_KalvorDlg.h"

void CZQR_KalvorDlg::OnBnClickedButtonChangeuser() {}
void CZQR_KalvorDlg::OnBnClickedButtonChangeport() {}
void CZQR_KalvorDlg::OnBnClickedRadioLong() {}
void CZQR_KalvorDlg::OnBnClickedRadioShort() {}
void CZQR_KalvorDlg::OnBnClickedButtonSend() {}
void CZQR_KalvorDlg::OnCbnSelchangeComboAuth() {}
void CZQR_KalvorDlg::OnEnChangeEditIp() {}
void CZQR_KalvorDlg::OnEnChangeEditUser() {}
void CZQR_KalvorDlg::OnEnChangeEditPassword() {}
void CZQR_KalvorDlg::OnEnChangeEditLongport() {}
void CZQR_KalvorDlg::OnBnClickedButtonClear() {}
void CZQR_KalvorDlg::OnBnClickedButtonOk() {}
void CZQR_KalvorDlg::OnBnClickedButtonReset() {}
