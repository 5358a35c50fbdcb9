// The dialog view's window: the template's controls built into native
// controls, laid out from the dialog font, and their events turned into the
// notifications of the dialog's message map.
#include "WxDialogView.h"

#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/valtext.h>

#include "AnsiWxText.h"
#include "app/resource.h"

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
    : m_template(dialogTemplate), m_alive(std::make_shared<char>(0)), m_aliveToken(m_alive)
{
    m_dialog = new wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX);
    BuildControls(m_template);
    m_postedTimer = std::make_unique<wxTimer>(m_dialog);
    m_dialog->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ApplyPostedTexts(); }, m_postedTimer->GetId());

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
    m_postedTimer.reset();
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
                m_pendingListClick = id;
                std::weak_ptr<char> alive = m_aliveToken;
                m_dialog->CallAfter([this, alive] {
                    if (!alive.expired()) RaisePendingListClick();
                });
            });
        }
        break;
    case ControlKind::MultiLineEdit: {
        // Enter starts a new line with CR LF, as in the native edit control:
        // the request text is cut into head and body at its first empty line
        // "\r\n\r\n", and a line the engineer adds must end the same way.
        wxTextCtrl* edit = static_cast<wxTextCtrl*>(control);
        edit->Bind(wxEVT_KEY_DOWN, [edit](wxKeyEvent& event) {
            const int key = event.GetKeyCode();
            const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
            if (enter && !event.HasAnyModifiers() && edit->IsEditable())
                edit->WriteText("\r\n");
            else
                event.Skip();
        });
        break;
    }
    case ControlKind::Label:
        break;
    }
}

void WxDialogView::Raise(int id, int notification)
{
    // A list click waits for the toolkit's idle time, while a click on a
    // button already queued behind it is handled at once: the row the user
    // picked first must be taken first, or Send would send the row before.
    RaisePendingListClick();
    if (m_sink) m_sink->OnNotify(id, notification);
}

void WxDialogView::RaisePendingListClick()
{
    const int id = m_pendingListClick;
    if (id == -1) return;
    m_pendingListClick = -1;
    if (m_sink) m_sink->OnNotify(id, NOTIFY_LIST_CLICK);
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
    // Once the window is up, the focus goes where a native dialog puts it.
    std::weak_ptr<char> alive = m_aliveToken;
    m_dialog->CallAfter([this, alive] {
        if (!alive.expired()) FocusFirstControl();
    });
    return m_dialog->ShowModal();
}

// The first control in template order that takes input, as the native dialog
// manager chooses at start-up; of a radio group only the checked button. The
// toolkit's own choice would be the checked radio button, where an arrow key
// would switch the connection mode.
void WxDialogView::FocusFirstControl()
{
    for (const auto& entry : m_controls) {
        const ControlTemplate& c = *entry.first;
        wxWindow* control = entry.second;
        if (c.kind == ControlKind::Label || c.id == -1) continue;
        if (!control->IsShown() || !control->IsEnabled() || !control->CanAcceptFocus()) continue;
        if (c.kind == ControlKind::Radio && !static_cast<wxRadioButton*>(control)->GetValue()) continue;
        control->SetFocus();
        return;
    }
}

void WxDialogView::SetTextColour(int id, unsigned colorRef)
{
    if (wxWindow* control = Control(id))
        control->SetForegroundColour(wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF));
}

}  // namespace kalvor
