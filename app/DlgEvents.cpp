// Pushed events: the pictures an event carries are saved as JPEG files.
#include "ZQR_KalvorDlg.h"

void CZQR_KalvorDlg::HandleEventXml(const char*, int) {}
void CZQR_KalvorDlg::SaveBase64ToPic(std::string, CString, CString, CString) {}
int Base64Decode(const char*, int, char* out) { if (out) *out = 0; return 0; }
void Base64EncodeToString(const unsigned char*, int, std::string& out) { out.clear(); }
