// Control ids of the main dialog (template 102).
#pragma once

// Id of the dialog template; every IDC_ value below names a control inside this one dialog.
#define IDD_ZQR_KALVOR_DIALOG        102

// Control ids are numbered from 1000 and must stay distinct within the dialog, since each one is
// how code finds its control.
#define IDC_COMBO_MODULES            1000
#define IDC_EDIT_RESPONSE            1001
#define IDC_BUTTON_SEND              1002
#define IDC_BUTTON_CLEAR             1003
#define IDC_LIST_INTERFACE           1004
#define IDC_STATIC_CURRENT_LABEL     1005
#define IDC_STATIC_CURRENT           1006
#define IDC_EDIT_IP                  1007
#define IDC_EDIT_REQUEST             1008
#define IDC_EDIT_SET_REQUEST         1009
#define IDC_BUTTON_SET_SEND          1010
#define IDC_EDIT_SET_RESPONSE        1011
#define IDC_BUTTON_OK                1012
#define IDC_BUTTON_RESET             1013
#define IDC_STATIC_CORRESPOND_LABEL  1014
#define IDC_STATIC_CORRESPOND        1015
#define IDC_EDIT_USER                1016
#define IDC_EDIT_PASSWORD            1017
#define IDC_BUTTON_STARTCONNECT      1018
#define IDC_BUTTON_STOPCONNECT       1019
#define IDC_COMBO_AUTH               1020
#define IDC_BUTTON_SELECTPROTOCOL    1021
#define IDC_EDIT_PORT                1022
// The two radio buttons are not adjacent ids (1023 and 1026), so any code that iterates a range
// between them would also cover 1024 and 1025.
#define IDC_RADIO_LONG               1023
#define IDC_EDIT_LONGPORT            1024
#define IDC_BUTTON_CHANGEUSER        1025
#define IDC_RADIO_SHORT              1026
// The ids skip 1027 and 1029.
#define IDC_EDIT_SHORTPORT           1028
#define IDC_BUTTON_CHANGEPORT        1030
