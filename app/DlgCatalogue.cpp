// The interface catalogue: built-in entries and request files, listed by module.
#include "ZQR_KalvorDlg.h"

void CZQR_KalvorDlg::AddInterface(int, CString, CString, CString, int, int) {}
void CZQR_KalvorDlg::InitInterfaceList() {}
void CZQR_KalvorDlg::OnCbnSelchangeComboModules() {}
void CZQR_KalvorDlg::FindSubFolders(CString) {}
void CZQR_KalvorDlg::FindXmlFiles(CString) {}
CString GetModulePath() { return CString(); }
