// The dialog's view of its window: every control is reached by its id, the
// way the dialog logic was written against the window framework. Two views
// implement it: HeadlessDialogView (tests) and the wxWidgets window (ui/).
#pragma once

#include "platform/CString.h"

namespace kalvor {

// Notification codes that arrive through the dialog's message map.
enum Notification {
    NOTIFY_BUTTON_CLICKED = 0,   // button or radio clicked
    NOTIFY_EDIT_CHANGE = 0x0300, // single-line edit text changed
    NOTIFY_COMBO_SELCHANGE = 1,  // combo selection changed
    NOTIFY_LIST_CLICK = -2,      // list view clicked
};

// List-view extended styles.
enum ListExtendedStyle { LIST_GRIDLINES = 0x1, LIST_FULLROWSELECT = 0x20 };

// Whoever receives the notifications of the controls: the dialog's message map.
class INotificationSink {
public:
    virtual void OnNotify(int controlId, int notification) = 0;

protected:
    ~INotificationSink() = default;
};

// A control-colour request (the two blue labels).
struct CtlColorRequest {
    int controlId = 0;
    bool isStatic = false;
    // answer
    bool handled = false;
    bool transparentBackground = false;
    unsigned textColor = 0;   // 0x00BBGGRR
    bool nullBrush = false;
};

class IDialogView {
public:
    virtual ~IDialogView() = default;

    // Text of any control, in the ANSI code page. Setting a single-line edit's
    // text raises its NOTIFY_EDIT_CHANGE at once, before SetText returns.
    virtual CString GetText(int id) const = 0;
    virtual void SetText(int id, const CString& text) = 0;
    // From the receiver thread: replaces a pane's text without waiting for the
    // user-interface thread; a newer text may replace one not yet shown, and
    // so does a later SetText.
    virtual void PostText(int id, CString text) = 0;

    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool GetCheck(int id) const = 0;
    virtual void SetFocus(int id) = 0;
    virtual void SetTitle(const CString& title) = 0;
    virtual CString GetTitle() const = 0;

    // Combo boxes (drop-down lists). No selection is -1.
    virtual void ComboReset(int id) = 0;
    virtual int ComboAddString(int id, const CString& text) = 0;
    virtual int ComboGetCount(int id) const = 0;
    virtual CString ComboGetItemText(int id, int index) const = 0;
    virtual void ComboSetItemData(int id, int index, long data) = 0;
    virtual long ComboGetItemData(int id, int index) const = 0;
    virtual void ComboSetCurSel(int id, int index) = 0;
    virtual int ComboGetCurSel(int id) const = 0;

    // The report-style list view (one column in this dialog).
    virtual void ListSetExtendedStyle(int id, unsigned styles) = 0;
    virtual void ListInsertColumn(int id, int column, const CString& heading, int widthPixels) = 0;
    virtual int ListInsertItem(int id, int index, const CString& text) = 0;
    virtual void ListDeleteAllItems(int id) = 0;
    virtual int ListGetItemCount(int id) const = 0;
    virtual CString ListGetItemText(int id, int item) const = 0;
    virtual int ListGetSelectedItem(int id) const = 0;   // first selected, -1 when none

    // Edit controls: 0 = the largest limit the control allows.
    virtual void EditSetLimitText(int id, int limit) = 0;

    // Modal message box with an OK button.
    virtual void MessageBox(const CString& text, const CString& caption = CString()) = 0;
    // File-open dialog; true and the full path when the user picked a file.
    virtual bool FileOpenDialog(const CString& filter, CString& path) = 0;

    // Ends the modal run (the close box, Escape).
    virtual void EndDialog(int result) = 0;
};

}  // namespace kalvor
