#include "WxDialogView.h"

#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "AnsiWxText.h"
#include "resource.h"

namespace kalvor {

namespace {

const int kCancelResult = 2;   // the result of the close box and Escape

// A drop-down list's template height includes its open list; its field is as
// tall as a single-line edit of the same font.
const double kComboFieldHeight = 14;

// Faces that carry the Chinese captions, the template's own first.
const char* const kCjkFaces[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC",
                                 "Droid Sans Fallback", "AR PL UMing CN"};

bool IsSingleLineKind(ControlKind kind)
{
    return kind != ControlKind::MultiLineEdit && kind != ControlKind::List;
}

}  // namespace

WxDialogView::WxDialogView(const DialogTemplate& dialogTemplate)
    : m_alive(std::make_shared<char>(0)), m_aliveToken(m_alive)
{
    m_dialog = new wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    BuildControls(dialogTemplate);

    // The close box and Escape end the modal run like the framework's cancel command.
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndDialog(kCancelResult); });
    m_dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            EndDialog(kCancelResult);
        else
            event.Skip();
    });
}

WxDialogView::~WxDialogView()
{
    m_sink = nullptr;
    m_alive.reset();   // calls still queued for this view find it gone
    m_dialog->DeletePendingEvents();
    m_dialog->Destroy();
}

// ---- building ----

wxFont WxDialogView::ChooseDialogFont(const DialogTemplate& dialogTemplate) const
{
    std::vector<wxString> faces;
    if (!dialogTemplate.fontFace.empty()) faces.push_back(wxString::FromUTF8(dialogTemplate.fontFace));
    for (const char* face : kCjkFaces) faces.emplace_back(face);
    const int points = dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 9;
    for (const wxString& face : faces) {
        if (!wxFontEnumerator::IsValidFacename(face)) continue;
        wxFont font(wxFontInfo(points).FaceName(face));
        if (font.IsOk()) return font;
    }
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

void WxDialogView::BuildControls(const DialogTemplate& dialogTemplate)
{
    wxFont font = ChooseDialogFont(dialogTemplate);
    const wxRect work = wxDisplay(0u).GetClientArea();
    m_scale = ComputeDialogScale(dialogTemplate.cx, dialogTemplate.cy, font.GetPointSize(), work.width, work.height,
                                 [&](int points) {
                                     wxFont sized = font;
                                     sized.SetPointSize(points);
                                     int width = 0, height = 0;
                                     m_dialog->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                                                             &width, &height, nullptr, nullptr, &sized);
                                     return FontMetrics{width / 52.0, double(height)};
                                 });
    font.SetPointSize(m_scale.fontPoints);
    m_dialog->SetFont(font);

    bool previousWasRadio = false;
    for (const ControlTemplate& c : dialogTemplate.controls) {
        const bool isRadio = c.kind == ControlKind::Radio;
        wxWindow* control = CreateControl(c, isRadio && (c.groupStart || !previousWasRadio));
        previousWasRadio = isRadio;
        control->SetFont(font);
        control->InvalidateBestSize();
        control->SetSize(PlaceControl(c, control));
        if (c.hidden) control->Hide();
        if (c.disabled) control->Disable();
        if (c.id != -1) {
            m_byId[c.id] = control;
            m_kinds[c.id] = c.kind;
        }
        m_controls.emplace_back(&c, control);
        BindNotifications(c, control);
    }
    m_dialog->SetClientSize(int(std::lround(dialogTemplate.cx * m_scale.x)),
                            int(std::lround(dialogTemplate.cy * m_scale.y)));
}

wxWindow* WxDialogView::CreateControl(const ControlTemplate& c, bool firstRadioOfGroup)
{
    const wxString caption = wxString::FromUTF8(c.caption);
    const int id = c.id == -1 ? wxID_ANY : c.id;
    switch (c.kind) {
    case ControlKind::Combo:
        return new wxChoice(m_dialog, id);
    case ControlKind::Edit: {
        long style = c.readOnly ? wxTE_READONLY : 0;
        // The password is a secret: it is never shown in the clear.
        if (c.id == IDC_EDIT_PASSWORD) style |= wxTE_PASSWORD;
        wxTextCtrl* edit = new wxTextCtrl(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize, style);
        if (c.digitsOnly) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        return edit;
    }
    case ControlKind::MultiLineEdit:
        return new wxTextCtrl(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP | (c.readOnly ? wxTE_READONLY : 0));
    case ControlKind::Button:
        // The template gives every button its width; no toolkit minimum on top.
        return new wxButton(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    case ControlKind::DefaultButton: {
        wxButton* button = new wxButton(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetDefault();
        return button;
    }
    case ControlKind::Radio: {
        wxRadioButton* radio =
            new wxRadioButton(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize, firstRadioOfGroup ? wxRB_GROUP : 0);
        if (c.checked) radio->SetValue(true);
        return radio;
    }
    case ControlKind::List: {
        wxListCtrl* list = new wxListCtrl(m_dialog, id, wxDefaultPosition, wxDefaultSize,
                                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
        list->SetLabel(caption);
        return list;
    }
    case ControlKind::Label:
        break;
    }
    return new wxStaticText(m_dialog, id, caption, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
}

// Panes and the list take their template rectangle as it is. Single-line
// controls are at least as tall as the toolkit needs to show their text,
// centred on the template rectangle's middle.
wxRect WxDialogView::PlaceControl(const ControlTemplate& c, wxWindow* control) const
{
    const double sx = m_scale.x, sy = m_scale.y;
    wxRect r;
    r.x = int(std::lround(c.x * sx));
    r.width = int(std::lround(c.cx * sx));
    if (!IsSingleLineKind(c.kind)) {
        r.y = int(std::lround(c.y * sy));
        r.height = int(std::lround(c.cy * sy));
        return r;
    }
    const double templateHeight = c.kind == ControlKind::Combo ? kComboFieldHeight : c.cy;
    r.height = std::max(int(std::lround(templateHeight * sy)), control->GetBestSize().y);
    r.y = int(std::lround((c.y + templateHeight / 2.0) * sy - r.height / 2.0));
    return r;
}

void WxDialogView::BindNotifications(const ControlTemplate& c, wxWindow* control)
{
    const int id = c.id;
    if (id == -1) return;
    switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        control->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { Raise(id, NOTIFY_BUTTON_CLICKED); });
        break;
    case ControlKind::Radio:
        control->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { Raise(id, NOTIFY_BUTTON_CLICKED); });
        break;
    case ControlKind::Combo:
        control->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent&) { Raise(id, NOTIFY_COMBO_SELCHANGE); });
        break;
    case ControlKind::Edit:
        // Text set by code is reported by SetText itself (ChangeValue raises no event).
        control->Bind(wxEVT_TEXT, [this, id](wxCommandEvent&) {
            if (!m_settingText) Raise(id, NOTIFY_EDIT_CHANGE);
        });
        break;
    case ControlKind::List:
        // The list's rows live in a child window, below the header window. A
        // left click there is reported once the list has updated its selection
        // and finished with the mouse.
        for (wxWindow* child : control->GetChildren()) {
            wxListCtrl* list = static_cast<wxListCtrl*>(control);
            child->Bind(wxEVT_LEFT_UP, [this, id, list, child](wxMouseEvent& event) {
                event.Skip();
                if (child != ListRowsWindow(list)) return;   // the header
                std::weak_ptr<char> alive = m_aliveToken;
                m_dialog->CallAfter([this, id, alive] {
                    if (!alive.expired()) Raise(id, NOTIFY_LIST_CLICK);
                });
            });
        }
        break;
    case ControlKind::MultiLineEdit:
    case ControlKind::Label:
        break;
    }
}

void WxDialogView::Raise(int id, int notification)
{
    if (m_sink) m_sink->OnNotify(id, notification);
}

// ---- access ----

wxWindow* WxDialogView::Control(int id) const
{
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

wxChoice* WxDialogView::Combo(int id) const { return dynamic_cast<wxChoice*>(Control(id)); }
wxListCtrl* WxDialogView::List(int id) const { return dynamic_cast<wxListCtrl*>(Control(id)); }
wxTextCtrl* WxDialogView::Edit(int id) const { return dynamic_cast<wxTextCtrl*>(Control(id)); }

int WxDialogView::ShowModal()
{
    if (m_endRequested) return m_endResult;   // ended while it was being initialised
    m_dialog->CentreOnScreen();
    m_endRequested = false;
    return m_dialog->ShowModal();
}

void WxDialogView::SetTextColour(int id, unsigned colorRef)
{
    if (wxWindow* control = Control(id))
        control->SetForegroundColour(wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF));
}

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
    wxWindow* control = Control(id);
    if (!control) return;
    if (wxTextCtrl* edit = dynamic_cast<wxTextCtrl*>(control)) {
        m_settingText = true;
        edit->ChangeValue(AnsiToWx(text));
        m_settingText = false;
        // A single-line edit reports the change before the setter returns.
        if (m_kinds[id] == ControlKind::Edit) Raise(id, NOTIFY_EDIT_CHANGE);
        return;
    }
    if (dynamic_cast<wxChoice*>(control)) return;   // a drop-down list has no text of its own
    control->SetLabel(AnsiToWx(text));
}

void WxDialogView::PostText(int id, const CString& text)
{
    bool schedule;
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        auto it = m_posted.find(id);
        schedule = it == m_posted.end();
        if (schedule)
            m_posted.emplace(id, text);
        else
            it->second = text;   // the newer text replaces one not yet shown
    }
    if (!schedule) return;
    std::weak_ptr<char> alive = m_aliveToken;
    m_dialog->CallAfter([this, id, alive] {
        if (!alive.expired()) ApplyPostedText(id);
    });
}

void WxDialogView::ApplyPostedText(int id)
{
    CString text;
    {
        std::lock_guard<std::mutex> guard(m_postedLock);
        auto it = m_posted.find(id);
        if (it == m_posted.end()) return;
        text = std::move(it->second);
        m_posted.erase(it);
    }
    SetText(id, text);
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
