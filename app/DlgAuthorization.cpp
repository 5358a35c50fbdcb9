// Basic and Digest Authorization lines.
#include "ZQR_KalvorDlg.h"

int CZQR_KalvorDlg::Base64EncodeText(const char*, std::string&) { return 0; }
CString CZQR_KalvorDlg::GetBasicAuthHeader(CString, CString) { return CString(); }
void CZQR_KalvorDlg::GetCnonce(char*) {}
CString CZQR_KalvorDlg::GetDigestAuthHeader(CString) { return CString(); }
void CZQR_KalvorDlg::HttpDigest(const std::string&, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&, char* response) { if (response) *response = 0; }
