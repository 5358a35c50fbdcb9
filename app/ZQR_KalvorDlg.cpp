// Dialog core: construction, message map, data exchange, initialisation and
// destruction of the main dialog.
#include "ZQR_KalvorDlg.h"

#include <cstdint>
#include <string>

#include "ConnectionSettings.h"
#include "common/CodePageConversions.h"
#include "common/IniFile.h"
#include "platform/Log.h"
#include "common/Version.h"

using kalvor::NOTIFY_BUTTON_CLICKED;
using kalvor::NOTIFY_COMBO_SELCHANGE;
using kalvor::NOTIFY_EDIT_CHANGE;
using kalvor::NOTIFY_LIST_CLICK;

namespace {

// The framework's cancel command: the close box and the Escape key.
const int kCancelCommandId = 2;

// One connection field's value from the settings, in the ANSI code page.
CString ReadConfigValue(const ConfigSetting& setting)
{
    std::wstring value = GetUserIniFile().GetString(setting.key, setting.programDefault, kConfigSection);
    std::string text;
    WideToNarrow(value, text, CP_ACP);
    return CString(std::move(text));
}

}  // namespace

CZQR_KalvorDlg::CZQR_KalvorDlg(kalvor::IDialogView& v) : view(v)
{
    base64Codec.SetMaxLineLength(0);   // credentials and passwords are one line
}

CZQR_KalvorDlg::~CZQR_KalvorDlg()
{
    // A dialog that is destroyed without its window having been destroyed
    // (OnDestroy) must still not leave a receiver thread running on freed
    // members, nor an open socket or a buffer behind.
    if (receiverThread.joinable() || longSocket >= 0) OnBnClickedButtonStopconnect();
    delete[] fileBuffer;
    fileBuffer = nullptr;
}

// ---- message map ----

bool CZQR_KalvorDlg::Dispatch(int controlId, int notification)
{
    // The entries in the order of the message map; the first match handles it.
    struct Entry {
        int controlId;
        int notification;
        void (CZQR_KalvorDlg::*handler)();
    };
    static const Entry kMessageMap[] = {
        {IDC_BUTTON_CLEAR, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonClear},
        {IDC_BUTTON_SEND, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonSend},
        {IDC_COMBO_MODULES, NOTIFY_COMBO_SELCHANGE, &CZQR_KalvorDlg::OnCbnSelchangeComboModules},
        {IDC_COMBO_AUTH, NOTIFY_COMBO_SELCHANGE, &CZQR_KalvorDlg::OnCbnSelchangeComboAuth},
        {IDC_LIST_INTERFACE, NOTIFY_LIST_CLICK, &CZQR_KalvorDlg::OnNMClickListInterface},
        {IDC_BUTTON_OK, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonOk},
        {IDC_BUTTON_SET_SEND, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::SendSetRequest},
        {IDC_BUTTON_RESET, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonReset},
        {IDC_EDIT_IP, NOTIFY_EDIT_CHANGE, &CZQR_KalvorDlg::OnEnChangeEditIp},
        {IDC_BUTTON_STARTCONNECT, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonStartconnect},
        {IDC_BUTTON_STOPCONNECT, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonStopconnect},
        {IDC_BUTTON_SELECTPROTOCOL, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonSelectprotocol},
        {IDC_RADIO_LONG, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedRadioLong},
        {IDC_RADIO_SHORT, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedRadioShort},
        {IDC_BUTTON_CHANGEUSER, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonChangeuser},
        {IDC_BUTTON_CHANGEPORT, NOTIFY_BUTTON_CLICKED, &CZQR_KalvorDlg::OnBnClickedButtonChangeport},
        {IDC_EDIT_USER, NOTIFY_EDIT_CHANGE, &CZQR_KalvorDlg::OnEnChangeEditUser},
        {IDC_EDIT_LONGPORT, NOTIFY_EDIT_CHANGE, &CZQR_KalvorDlg::OnEnChangeEditLongport},
        {IDC_EDIT_PASSWORD, NOTIFY_EDIT_CHANGE, &CZQR_KalvorDlg::OnEnChangeEditPassword},
    };
    for (const Entry& entry : kMessageMap) {
        if (entry.controlId == controlId && entry.notification == notification) {
            (this->*entry.handler)();
            return true;
        }
    }
    // The framework's own handling: its cancel command ends the modal run.
    if (controlId == kCancelCommandId && notification == NOTIFY_BUTTON_CLICKED) {
        view.EndDialog(kCancelCommandId);
        return true;
    }
    return false;
}

// ---- data exchange ----

void CZQR_KalvorDlg::DoDataExchange(bool saveAndValidate)
{
    // IDC_STATIC_CURRENT, IDC_LIST_INTERFACE, IDC_EDIT_RESPONSE,
    // IDC_COMBO_MODULES and IDC_COMBO_AUTH need no binding: the view reaches
    // them by id. What moves is the radio group's index and the module
    // combo's text.
    if (saveAndValidate) {
        if (view.GetCheck(IDC_RADIO_LONG)) connectionMode = kLongConnection;
        else if (view.GetCheck(IDC_RADIO_SHORT)) connectionMode = kShortConnection;
        else connectionMode = kNoConnectionMode;
        moduleName = view.GetText(IDC_COMBO_MODULES);
        return;
    }
    view.SetCheck(IDC_RADIO_LONG, connectionMode == kLongConnection);
    view.SetCheck(IDC_RADIO_SHORT, connectionMode == kShortConnection);
    // Select the first item whose text begins with moduleName, ignoring case;
    // when none does, the selection stays as it is.
    int count = view.ComboGetCount(IDC_COMBO_MODULES);
    int length = moduleName.GetLength();
    for (int i = 0; i < count; ++i) {
        CString item = view.ComboGetItemText(IDC_COMBO_MODULES, i);
        if (item.GetLength() >= length && item.Left(length).CompareNoCase(moduleName) == 0) {
            view.ComboSetCurSel(IDC_COMBO_MODULES, i);
            break;
        }
    }
}

// ---- initialisation ----

bool CZQR_KalvorDlg::OnInitDialog()
{
    // The first exchange towards the controls: the short connection is checked.
    DoDataExchange(false);

    // The title carries the program's product version ("Kalvor V" alone without one).
    std::string version;
    VersionToString(GetModuleVersion(nullptr, true), version);
    view.SetTitle(CString("Kalvor V") + CString(version));

    // Authorization and module combos and the catalogue.
    InitInterfaceList();

    // The interface list: grid lines, full-row select, one column.
    view.ListSetExtendedStyle(IDC_LIST_INTERFACE, kalvor::LIST_GRIDLINES | kalvor::LIST_FULLROWSELECT);
    view.ListInsertColumn(IDC_LIST_INTERFACE, 0, "Interface Name", 290);

    // Nothing to send as a Set request yet.
    EnableSetPanes(false);

    // The connection fields from the settings. The password has no default
    // in the program: with no value in the per-user settings it comes from
    // the default settings shipped beside the program, or stays empty.
    // Each field's change handler runs as its text is set.
    CString user = ReadConfigValue(kUserSetting);
    CString password = ReadConfigValue(kPasswordSetting);
    CString address = ReadConfigValue(kAddressSetting);
    CString longPort = ReadConfigValue(kLongPortSetting);
    CString shortPort = ReadConfigValue(kShortPortSetting);
    view.SetText(IDC_EDIT_USER, user);
    view.SetText(IDC_EDIT_PASSWORD, password);
    view.SetText(IDC_EDIT_IP, address);
    view.SetText(IDC_EDIT_LONGPORT, longPort);
    view.SetText(IDC_EDIT_SHORTPORT, shortPort);

    // The request pane takes any length.
    view.EditSetLimitText(IDC_EDIT_REQUEST, 0);

    // The hidden port field keeps the default it has always been given; no
    // handler reads it, the two visible port fields are the ones used.
    view.SetText(IDC_EDIT_PORT, "8080");

    // English captions.
    chineseText = 0;
    view.SetText(IDC_BUTTON_STARTCONNECT, "Connect");
    view.SetText(IDC_BUTTON_STOPCONNECT, "Disconnect");
    view.SetText(IDC_BUTTON_SELECTPROTOCOL, "Select Protocol");
    view.SetText(IDC_BUTTON_SEND, "Short connect send");
    view.SetText(IDC_RADIO_LONG, "Long connect");
    view.SetText(IDC_RADIO_SHORT, "Short connect");

    // Filling the address emptied the module selection and the list: restore both.
    DoDataExchange(false);
    view.ComboSetCurSel(IDC_COMBO_AUTH, 0);
    view.ComboSetCurSel(IDC_COMBO_MODULES, 0);
    OnCbnSelchangeComboModules();

    // True: the window puts the focus on the first control.
    return true;
}

// ---- destruction ----

void CZQR_KalvorDlg::OnDestroy()
{
    // The window's own destruction is the view's; here the buffer and the
    // long connection go.
    delete[] fileBuffer;
    fileBuffer = nullptr;
    OnBnClickedButtonStopconnect();
}

// ---- control colours ----

void CZQR_KalvorDlg::OnCtlColor(kalvor::CtlColorRequest& request)
{
    // The current-interface label and its text in blue on the dialog's background.
    if (request.isStatic &&
        (request.controlId == IDC_STATIC_CURRENT_LABEL || request.controlId == IDC_STATIC_CURRENT)) {
        request.handled = true;
        request.transparentBackground = true;
        request.textColor = 0x00FF0000;   // red 0, green 0, blue 255
        request.nullBrush = true;
        return;
    }
    request.handled = false;   // the window's default colours
}
