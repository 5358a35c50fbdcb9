// The dialog view's control operations: text, state, combo boxes, the list
// view, edits and the modal helpers, each on the native control of an id.
#include "WxDialogView.h"

#include <new>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "AnsiWxText.h"
#include "app/DisplayText.h"
#include "platform/Log.h"

namespace kalvor {

namespace {
// Delay between a post and its display: short for a person, long enough
// for the window to handle input and repaint between two large texts.
const int kPostedTextDelayMs = 15;
}  // namespace

// ---- text ----

CString WxDialogView::GetText(int id) const
{
    wxWindow* control = Control(id);
    if (!control) return CString();
    if (wxTextCtrl* edit = dynamic_cast<wxTextCtrl*>(control)) return WxToAnsi(edit->GetValue());
    if (wxChoice* combo = dynamic_cast<wxChoice*>(control)) return WxToAnsi(combo->GetStringSelection());
    return WxToAnsi(control->GetLabel());
}

void WxDialogView::SetText(int id, const CString& text)
{
    // A text posted before this one and not yet shown is older: it must not
    // come up afterwards over it (such as the last event of a long connection
    // that was closed before a short-connection answer was shown).
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        m_posted.erase(id);
    }
    ShowText(id, text);
}

void WxDialogView::ShowText(int id, const CString& text)
{
    wxWindow* control = Control(id);
    if (!control) return;
    if (wxTextCtrl* edit = dynamic_cast<wxTextCtrl*>(control)) {
        wxString value;
        try {
            value = AnsiToWx(text);
            // Answers shown with every line feed preceded by a carriage return
            // hold CR CR LF where the device sent CR LF; a read-only pane shows
            // that as one line break, as the native edit control does, instead
            // of the toolkit's two.
            if (edit->IsMultiLine() && !edit->IsEditable()) value.Replace("\r\r\n", "\r\n");
        } catch (const std::bad_alloc&) {
            // A text too large for the memory left costs that text, not the program.
            const size_t bytes = static_cast<size_t>(text.GetLength());
            KALVOR_LOG(LOG_ERROR, "not enough memory to show a text of %zu bytes in control %d", bytes, id);
            value = AnsiToWx(NotEnoughMemoryText(bytes));
        }
        m_settingText = true;
        edit->ChangeValue(value);
        m_settingText = false;
        // A single-line edit reports the change before the setter returns.
        if (m_kinds[id] == ControlKind::Edit) Raise(id, NOTIFY_EDIT_CHANGE);
        return;
    }
    if (dynamic_cast<wxChoice*>(control)) return;   // a drop-down list has no text of its own
    control->SetLabel(AnsiToWx(text));
}

void WxDialogView::PostText(int id, CString text)
{
    bool schedule;
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        schedule = m_posted.empty();   // otherwise a timer start is already on its way
        m_posted[id] = std::move(text);   // the newer text replaces one not yet shown
    }
    if (!schedule) return;
    std::weak_ptr<char> alive = m_aliveToken;
    m_dialog->CallAfter([this, alive] {
        if (!alive.expired()) StartPostedTextTimer();
    });
}

// Posted texts are shown from a timer, not from the queued call itself: the
// toolkit runs queued calls in a loop for as long as new ones arrive, and a
// receiver that posts faster than a large text can be laid out would keep the
// window from ever handling a key press or repainting.
void WxDialogView::StartPostedTextTimer()
{
    if (!m_postedTimer->IsRunning()) m_postedTimer->StartOnce(kPostedTextDelayMs);
}

void WxDialogView::ApplyPostedTexts()
{
    std::map<int, CString> texts;
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        texts.swap(m_posted);
    }
    for (auto& entry : texts) ShowText(entry.first, entry.second);
}

// ---- state ----

void WxDialogView::Enable(int id, bool enable)
{
    if (wxWindow* control = Control(id)) control->Enable(enable);
}

bool WxDialogView::IsEnabled(int id) const
{
    wxWindow* control = Control(id);
    return control && control->IsThisEnabled();
}

void WxDialogView::SetCheck(int id, bool checked)
{
    if (wxRadioButton* radio = dynamic_cast<wxRadioButton*>(Control(id))) radio->SetValue(checked);
}

bool WxDialogView::GetCheck(int id) const
{
    wxRadioButton* radio = dynamic_cast<wxRadioButton*>(Control(id));
    return radio && radio->GetValue();
}

void WxDialogView::SetFocus(int id)
{
    if (wxWindow* control = Control(id)) control->SetFocus();
}

void WxDialogView::SetTitle(const CString& title) { m_dialog->SetTitle(AnsiToWx(title)); }

CString WxDialogView::GetTitle() const { return WxToAnsi(m_dialog->GetTitle()); }

// ---- combo boxes ----

void WxDialogView::ComboReset(int id)
{
    if (wxChoice* combo = Combo(id)) combo->Clear();
}

int WxDialogView::ComboAddString(int id, const CString& text)
{
    wxChoice* combo = Combo(id);
    return combo ? combo->Append(AnsiToWx(text)) : -1;
}

int WxDialogView::ComboGetCount(int id) const
{
    wxChoice* combo = Combo(id);
    return combo ? int(combo->GetCount()) : 0;
}

CString WxDialogView::ComboGetItemText(int id, int index) const
{
    wxChoice* combo = Combo(id);
    if (!combo || index < 0 || index >= int(combo->GetCount())) return CString();
    return WxToAnsi(combo->GetString(unsigned(index)));
}

void WxDialogView::ComboSetItemData(int id, int index, long data)
{
    wxChoice* combo = Combo(id);
    if (!combo || index < 0 || index >= int(combo->GetCount())) return;
    combo->SetClientData(unsigned(index), reinterpret_cast<void*>(static_cast<intptr_t>(data)));
}

static long ComboItemData(wxChoice* combo, int index)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(combo->GetClientData(unsigned(index))));
}

long WxDialogView::ComboGetItemData(int id, int index) const
{
    wxChoice* combo = Combo(id);
    if (!combo || index < 0 || index >= int(combo->GetCount())) return -1;
    return ComboItemData(combo, index);
}

void WxDialogView::ComboSetCurSel(int id, int index)
{
    wxChoice* combo = Combo(id);
    if (!combo) return;
    combo->SetSelection(index >= 0 && index < int(combo->GetCount()) ? index : wxNOT_FOUND);
}

int WxDialogView::ComboGetCurSel(int id) const
{
    wxChoice* combo = Combo(id);
    return combo ? combo->GetSelection() : -1;
}

// ---- the list view ----

void WxDialogView::ListSetExtendedStyle(int id, unsigned styles)
{
    wxListCtrl* list = List(id);
    if (!list) return;
    // The report view always selects whole rows; grid lines are the rules.
    const long rules = wxLC_HRULES | wxLC_VRULES;
    const long wanted = (styles & LIST_GRIDLINES) ? rules : 0;
    if ((list->GetWindowStyleFlag() & rules) != wanted)
        list->SetWindowStyleFlag((list->GetWindowStyleFlag() & ~rules) | wanted);
}

void WxDialogView::ListInsertColumn(int id, int column, const CString& heading, int widthPixels)
{
    wxListCtrl* list = List(id);
    if (!list) return;
    if (m_implicitColumn.erase(id) && list->GetColumnCount() == 1) {
        // Items came first: their column becomes the one asked for.
        wxListItem item;
        item.SetText(AnsiToWx(heading));
        item.SetAlign(wxLIST_FORMAT_LEFT);
        item.SetWidth(widthPixels);
        list->SetColumn(0, item);
        return;
    }
    if (column < 0 || column > list->GetColumnCount()) column = list->GetColumnCount();
    list->InsertColumn(column, AnsiToWx(heading), wxLIST_FORMAT_LEFT, widthPixels);
}

int WxDialogView::ListInsertItem(int id, int index, const CString& text)
{
    wxListCtrl* list = List(id);
    if (!list || index < 0) return -1;
    if (list->GetColumnCount() == 0) {
        // A report view keeps items before it has columns; this one needs a
        // column to hold them, which the first inserted column then replaces.
        list->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, list->GetClientSize().x);
        m_implicitColumn.insert(id);
    }
    if (index > list->GetItemCount()) index = list->GetItemCount();
    return int(list->InsertItem(index, AnsiToWx(text)));
}

void WxDialogView::ListDeleteAllItems(int id)
{
    if (wxListCtrl* list = List(id)) list->DeleteAllItems();
}

int WxDialogView::ListGetItemCount(int id) const
{
    wxListCtrl* list = List(id);
    return list ? list->GetItemCount() : 0;
}

CString WxDialogView::ListGetItemText(int id, int item) const
{
    wxListCtrl* list = List(id);
    if (!list || item < 0 || item >= list->GetItemCount()) return CString();
    return WxToAnsi(list->GetItemText(item));
}

int WxDialogView::ListGetSelectedItem(int id) const
{
    wxListCtrl* list = List(id);
    return list ? int(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

// ---- edits ----

void WxDialogView::EditSetLimitText(int id, int limit)
{
    // Multi-line edits in this toolkit take text of any length, the largest
    // limit there is; single-line edits take the limit (0: none).
    wxTextCtrl* edit = Edit(id);
    if (edit && !edit->IsMultiLine()) edit->SetMaxLength(limit > 0 ? unsigned(limit) : 0);
}

// ---- modal helpers ----

void WxDialogView::MessageBox(const CString& text, const CString& caption)
{
    const wxString title = caption.IsEmpty() ? wxTheApp->GetAppDisplayName() : AnsiToWx(caption);
    wxMessageDialog box(m_dialog, AnsiToWx(text), title, wxOK);
    box.ShowModal();
}

bool WxDialogView::FileOpenDialog(const CString& filter, CString& path)
{
    wxFileDialog picker(m_dialog, "Open", wxString(), wxString(), ToWxFileFilter(filter),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (picker.ShowModal() != wxID_OK) return false;
    path = WxToAnsi(picker.GetPath());
    return true;
}

void WxDialogView::EndDialog(int result)
{
    if (m_dialog->IsModal()) {
        m_dialog->EndModal(result);
        return;
    }
    m_endRequested = true;
    m_endResult = result;
}

wxWindow* ListRowsWindow(wxListCtrl* list)
{
    wxWindow* rows = nullptr;
    for (wxWindow* child : list->GetChildren())
        if (!rows || child->GetPosition().y > rows->GetPosition().y) rows = child;
    return rows;
}

wxString ToWxFileFilter(const CString& filter)
{
    wxArrayString parts = wxSplit(AnsiToWx(filter), '|', '\0');
    wxString out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;   // the closing "||"
        wxString pattern = parts[i + 1];
        pattern.Replace("*.*", "*");
        if (!out.empty()) out += '|';
        out += parts[i] + '|' + pattern;
    }
    return out.empty() ? wxString("All files (*)|*") : out;
}

}  // namespace kalvor
