// Connection fields, transport radios, Send dispatch and the hidden buttons.
//
// The address group (address, user name, password) and the port group are
// locked or unlocked; the state lives only in the controls and is told by the
// caption of the group's change button.
#include "ZQR_KalvorDlg.h"

#include <cerrno>
#include <string>

#include "ConnectionSettings.h"
#include "common/CodePageConversions.h"
#include "common/IniFile.h"
#include "platform/LastError.h"
#include "platform/SaveRefusal.h"
#include "platform/UrlParse.h"

namespace {

const char kChangeAddressCaption[] = "Change IP/username/password";
const char kChangePortCaption[] = "Change Port";
const char kConfirmCaption[] = "Change OK";

// Saves one field to the per-user settings; 0, or the reason it was not
// saved. A text that cannot be converted is not written at all, so that a
// saved value is never replaced by an empty one.
int SaveConfigValue(const ConfigSetting& setting, const CString& value)
{
    std::wstring wide;
    if (!value.IsEmpty() && !NarrowToWide(value.GetString(), -1, wide, CP_ACP)) return 0;
    if (GetUserIniFile().SetString(setting.key, wide.c_str(), kConfigSection)) return 0;
    const int error = GetLastError();
    return error != 0 ? error : EIO;
}

// What the user is told when the settings could not be saved: where, and
// why, naming what stood in the way where the save did (right after it).
CString NotSavedMessage(int error)
{
    std::string path;
    WideToNarrow(GetUserIniFile().GetPrimaryPath(), path, CP_ACP);
    const std::string reason =
        error == EWOULDBLOCK ? "another program kept the file locked" : kalvor::SaveFailureText(error);
    return CString("The settings were not saved (" + path + "): " + reason + ".");
}

}  // namespace

void CZQR_KalvorDlg::EnableAddressFields(bool enable)
{
    view.Enable(IDC_EDIT_IP, enable);
    view.Enable(IDC_EDIT_USER, enable);
    view.Enable(IDC_EDIT_PASSWORD, enable);
}

void CZQR_KalvorDlg::LockAddressFields()
{
    EnableAddressFields(false);
    view.Enable(IDC_EDIT_LONGPORT, false);
    view.Enable(IDC_EDIT_SHORTPORT, false);
    view.SetText(IDC_BUTTON_CHANGEUSER, kChangeAddressCaption);
    view.SetText(IDC_BUTTON_CHANGEPORT, kChangePortCaption);
}

void CZQR_KalvorDlg::EnableSetPanes(bool enable)
{
    view.Enable(IDC_EDIT_SET_REQUEST, enable);
    view.Enable(IDC_EDIT_SET_RESPONSE, enable);
    view.Enable(IDC_BUTTON_SET_SEND, enable);
}

void CZQR_KalvorDlg::OnBnClickedButtonChangeuser()
{
    if (view.GetText(IDC_BUTTON_CHANGEUSER) == kChangeAddressCaption) {
        EnableAddressFields(true);
        view.SetText(IDC_BUTTON_CHANGEUSER, kConfirmCaption);
        return;
    }
    CString user = view.GetText(IDC_EDIT_USER);
    CString password = view.GetText(IDC_EDIT_PASSWORD);
    CString address = view.GetText(IDC_EDIT_IP);
    // The first failure ends the save and is told (the rest would fail alike,
    // each after its own wait); the dialog goes on with the values in its fields.
    int error = SaveConfigValue(kUserSetting, user);
    if (error == 0) error = SaveConfigValue(kPasswordSetting, password);
    if (error == 0) error = SaveConfigValue(kAddressSetting, address);
    if (error != 0) view.MessageBox(NotSavedMessage(error));

    // The receiver leaves its loop on these flags; the socket stays as it is.
    connected = 0;
    stopped = 1;

    EnableAddressFields(false);
    view.SetText(IDC_BUTTON_CHANGEUSER, kChangeAddressCaption);
    InitInterfaceList();
}

void CZQR_KalvorDlg::OnBnClickedButtonChangeport()
{
    // The ports are never saved: they last until the program ends.
    bool unlock = view.GetText(IDC_BUTTON_CHANGEPORT) == kChangePortCaption;
    view.Enable(IDC_EDIT_LONGPORT, unlock);
    view.Enable(IDC_EDIT_SHORTPORT, unlock);
    view.SetText(IDC_BUTTON_CHANGEPORT, unlock ? kConfirmCaption : kChangePortCaption);
}

// The Send caption follows the language flag; the Chinese captions are
// written here in UTF-8 and shown in the ANSI code page.
void CZQR_KalvorDlg::OnBnClickedRadioLong()
{
    // A transport change rebuilds the catalogue; the long connection stays as it is.
    UpdateData(true);
    InitInterfaceList();
    UpdateData(false);
    view.SetText(IDC_BUTTON_SEND, chineseText ? Utf8ToAnsi("长连接Send") : CString("Long connect send"));
}

void CZQR_KalvorDlg::OnBnClickedRadioShort()
{
    UpdateData(true);
    InitInterfaceList();
    UpdateData(false);
    view.SetText(IDC_BUTTON_SEND, chineseText ? Utf8ToAnsi("短连接Send") : CString("Short connect send"));
}

void CZQR_KalvorDlg::OnBnClickedButtonSend()
{
    if (connectionMode != kLongConnection) ShortConnectSend();
    else OnBnClickedButtonSend3();
}

void CZQR_KalvorDlg::OnCbnSelchangeComboAuth()
{
    // The index decides, not the text: item 0 is "Basic".
    basicAuth = view.ComboGetCurSel(IDC_COMBO_AUTH) == 0 ? 1 : 0;
}

void CZQR_KalvorDlg::OnEnChangeEditIp()
{
    // Another device: nothing shown belongs to it any more.
    OnBnClickedButtonStopconnect();
    view.SetText(IDC_EDIT_REQUEST, "");
    view.SetText(IDC_EDIT_RESPONSE, "");
    view.SetText(IDC_EDIT_SET_REQUEST, "");
    view.SetText(IDC_EDIT_SET_RESPONSE, "");
    EnableSetPanes(false);
    view.ComboSetCurSel(IDC_COMBO_MODULES, -1);
    view.ListDeleteAllItems(IDC_LIST_INTERFACE);
}

void CZQR_KalvorDlg::OnEnChangeEditUser() { OnBnClickedButtonStopconnect(); }

void CZQR_KalvorDlg::OnEnChangeEditPassword() { OnBnClickedButtonStopconnect(); }

void CZQR_KalvorDlg::OnEnChangeEditLongport() { OnBnClickedButtonStopconnect(); }

void CZQR_KalvorDlg::OnBnClickedButtonClear() { view.SetText(IDC_EDIT_RESPONSE, ""); }

void CZQR_KalvorDlg::OnBnClickedButtonOk()
{
    kalvor::UrlParts url;
    if (!kalvor::ParseUrl(CString("http://") + view.GetText(IDC_EDIT_IP), url)) {
        view.MessageBox("ip address is wrong.");
        return;
    }
    host = url.server;

    view.Enable(IDC_COMBO_MODULES, true);
    EnableAddressFields(false);

    // "user:password" grows with its parts, so no length overruns it.
    CString credentials = view.GetText(IDC_EDIT_USER) + ":" + view.GetText(IDC_EDIT_PASSWORD);
    std::string encoded;
    Base64EncodeText(credentials.GetString(), encoded);
    authorizationLine = CString(std::move(encoded));
}

void CZQR_KalvorDlg::OnBnClickedButtonReset()
{
    // Emptying each field runs its change handler.
    view.SetText(IDC_EDIT_IP, "");
    view.SetText(IDC_EDIT_USER, "");
    view.SetText(IDC_EDIT_PASSWORD, "");
    view.Enable(IDC_COMBO_MODULES, false);
    EnableAddressFields(true);
    view.SetText(IDC_EDIT_REQUEST, "");
    view.SetText(IDC_EDIT_RESPONSE, "");
    view.SetText(IDC_EDIT_SET_REQUEST, "");
    view.SetText(IDC_EDIT_SET_RESPONSE, "");
    EnableSetPanes(false);
    view.ListDeleteAllItems(IDC_LIST_INTERFACE);
}
