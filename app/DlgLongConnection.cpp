// The long connection: one kept-open TCP connection and its receiver thread.
#include "ZQR_KalvorDlg.h"

void CZQR_KalvorDlg::OnBnClickedButtonStartconnect() {}
void CZQR_KalvorDlg::OnBnClickedButtonStopconnect() {}
void CZQR_KalvorDlg::OnBnClickedButtonSend3() {}
void CZQR_KalvorDlg::recvProc() {}
bool CZQR_KalvorDlg::GetAcceptHttp(HttpMessageSplitter&) { return false; }
int CZQR_KalvorDlg::RecvData(char*, int) { return -1; }
unsigned RecvThreadStart(void*) { return 0; }
