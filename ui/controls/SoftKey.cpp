/*
 * Builds soft keys from records and keeps label, colours and two command lists for each.
 * MakeSoftKey picks the class by type number, adds the commands, fills the common fields, creates
 * the window, and then applies font, label and options. State 1 shows the highlight colour, and a
 * disabled key shows a blank while its label is kept.
 */
#include "ui/controls/SoftKey.h"

#include "ui/controls/SoftKeys.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

namespace
{
bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}
} // namespace

CSoftKey::CSoftKey(int controlId) : m_highlight(GetSysColor(COLOR_GRAYTEXT))
{
    m_controlId = controlId;
}

COLORREF CSoftKey::SchemeColor(int index, COLORREF fallback) const
{
    if (!InScheme(index)) return fallback;
    if (const auto* view = dynamic_cast<const CPMView*>(GetParent())) return view->GetColor(index);
    return fallback;
}

BOOL CSoftKey::Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id)
{
    BOOL ok = CClrStatic::Create(text, rect, parent, id);
    SetAlignment(2);
    SetBorder(TRUE);
    m_label = text ? CString(text) : CString(L" ");
    if (InScheme(m_foreColor))
    {
        COLORREF fore = SchemeColor(m_foreColor, GetTextColor());
        // The border takes the text colour; a soft key does not use a border colour index of its
        // own.
        SetBorderColor(fore);
        SetTextColor(fore);
    }
    if (InScheme(m_backColor)) SetBkColor(SchemeColor(m_backColor, GetBkColor()));
    return ok;
}

void CSoftKey::SetKeyCode(int k)
{
    m_keyCode = k;
    m_commands0.SetKeyCode(k);
    m_commands1.SetKeyCode(k);
}

void CSoftKey::SetEnabled(BOOL b)
{
    m_enabled = b;
    m_commands0.SetEnabled(b);
    m_commands1.SetEnabled(b);
    CClrStatic::SetText(b ? m_label : CString(L" "));
}

void CSoftKey::SetState(int state, BOOL force)
{
    // Only TRUE itself forces; any other non-zero value counts as not forced.
    if (state == m_state && force != TRUE) return;
    m_state = state;
    if (state == 1)
        SetBkColor(m_highlight);
    else if (InScheme(m_backColor))
        SetBkColor(SchemeColor(m_backColor, GetBkColor()));
}

void CSoftKey::AddCommand(int target, int param, unsigned int code, int state)
{
    (state ? m_commands1 : m_commands0).AddCommand(code, target, param);
}

void CSoftKey::SetText(CString label)
{
    m_label = label;
    // While the key is disabled the new label is only stored, and SetEnabled(TRUE) shows it later.
    if (m_enabled) CClrStatic::SetText(label);
}

void CSoftKey::ApplyColorScheme(const CPMView& view)
{
    if (InScheme(m_backColor)) SetBkColor(view.GetColor(m_backColor));
    if (InScheme(m_foreColor))
    {
        SetTextColor(view.GetColor(m_foreColor));
        SetBorderColor(view.GetColor(m_foreColor));
    }
    if (InScheme(m_hilightColor)) m_highlight = view.GetColor(m_hilightColor);
    // Forced because the state itself has not changed: a key in state 1 would otherwise keep the
    // plain background set above.
    SetState(m_state, TRUE);
}

namespace
{
CSoftKey* NewSoftKey(int type, int id)
{
    switch (type)
    {
    case 0:
        return new CSoftKey(id);
    case 67:
        return new CDigFiltKey(id);
    case 68:
        return new CSaveBufferKey(id);
    case 69:
        return new CAnalFiltKey(id);
    case 70:
        return new CAnPlusDigKey(id);
    case 71:
        return new CRangeModeKey(id);
    case 92:
        return new CSoftTriggerKey(id);
    case 96:
        return new CDoNothingKey(id);
    case 106:
        return new CDSEnStateKey(id);
    case 107:
        return new CStatsKey(id);
    default:
        return nullptr;
    }
}
} // namespace

PMControl* MakeSoftKey(CPMView& view, const CXMLSoftKey& rec)
{
    CSoftKey* key = NewSoftKey(rec.type, rec.GetId());
    // A type without a soft key class gives null, not an error.
    if (!key) return nullptr;
    key->SetKeyCode(rec.GetKeyCode());
    for (const VCmdStruct& s : rec.Steps(0))
        key->AddCommand(s.target, s.param, s.code, 0);
    for (const VCmdStruct& s : rec.Steps(1))
        key->AddCommand(s.target, s.param, s.code, 1);
    // Has to precede Create, which reads the colour indices.
    CPMView::FillInterface(*key, rec);
    key->Create(rec.text.GetString(), CRect(rec.x, rec.y, rec.x + rec.width, rec.y + rec.height),
                &view, static_cast<UINT>(rec.GetId()));
    view.SetChildFont(key, rec.fontSize, FALSE);
    key->SetText(rec.text);
    key->SetGroup(rec.group);
    // Comes after SetText so that the real label is stored before the display is blanked. The bits
    // are independent: options 24 is 16 + 8, disabled and highlighted.
    if (rec.options & 16) key->SetEnabled(FALSE);
    if (rec.options & 8) key->SetState(1, FALSE);
    key->SetEditKey((rec.options & 32) != 0);
    return key;
}
