/*
 * Builds a screen's children from its record, then keeps them refreshed, coloured and focused
 * through the PMControl interface. Create makes the window first, since the children need it as
 * their parent, then CreateChildren fills the lists that the later methods walk and the destructor
 * frees. Refresh holds a lock because several threads call it, and reports a child's
 * CQuorException instead of letting it end the pass. Gaining the focus forces a refresh and hands
 * the focus to a menu, a pop-up or a control, in that order; WindowProc turns private messages
 * into focus moves and view switches.
 */
#include "ui/shell/PMView.h"

#include "datamap/QuorException.h"
#include "platform/kernel/Debug.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/menus/PMenu.h"
#include "ui/controls/text/NumericDisplay.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/ViewFactory.h"
#include "ui/shell/XMLRecords.h"

#include <algorithm>
#include <atomic>

namespace
{
constexpr int kMathNumberType = 43;
// One visit counter for every math-number control of every view.
std::atomic<unsigned> g_mathVisits{0};

CQuorException ViewError(const wchar_t* function, const CString& message)
{
    return CQuorException(L"CPMView", function, message);
}

CRect RectOf(int x, int y, int width, int height)
{
    return CRect(x, y, x + width, y + height);
}
} // namespace

CWnd* WindowOf(PMControl* ctl)
{
    return dynamic_cast<CWnd*>(ctl);
}

CPMView::CPMView() : m_bkColor(GetSysColor(COLOR_WINDOW))
{
    InitializeCriticalSection(&m_zeroLock);
}

CPMView::~CPMView()
{
    auto drop = [](std::vector<PMControl*>& list)
    {
        for (PMControl* c : list)
            delete c;
        list.clear();
    };
    drop(m_controls);
    drop(m_softKeys);
    drop(m_menus);
    drop(m_popups);
    // The shown keys are not deleted here; ownership lies with the four lists above.
    m_shownSoftKeys.clear();
    DeleteCriticalSection(&m_zeroLock);
}

void CPMView::SetPriority(int priority)
{
    // A value out of range leaves the priority as it was, 254 unless set before.
    if (priority >= 1 && priority <= 254) m_priority = priority;
}

BOOL CPMView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr,
                                       GetSysColorBrush(COLOR_WINDOW), nullptr);
    return TRUE;
}

BOOL CPMView::Create(const CXMLView* record, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_baseFont = LOGFONT{};
    m_baseFont.lfHeight = 18;
    // The copy stops one character short of the array, and the cleared struct supplies the
    // terminator.
    wcsncpy(m_baseFont.lfFaceName, L"Arial", sizeof(m_baseFont.lfFaceName) / sizeof(wchar_t) - 1);

    // The ID doubles as the window's control ID, which the frame swaps with the pane ID; m_viewId
    // stays fixed, so lookups by number still work.
    m_viewId = record->GetId();
    CString name = record->GetName();
    if (!CWnd::Create(nullptr, name.GetString(), style, CRect(0, 0, 0, 0), parent,
                      static_cast<UINT>(m_viewId), context))
        return FALSE;
    m_bkColorIndex = record->backColor;
    m_bkColor = GetColor(m_bkColorIndex);
    CreateChildren(*record);
    ApplyColorScheme();
    return TRUE;
}

namespace
{
// Control and pop-up records carry the same interface fields.
template <class Record> void FillInterfaceFrom(PMControl& ctl, const Record& r)
{
    ctl.m_element = r.element;
    ctl.m_channel = r.channel;
    ctl.m_foreColor = r.foreColor;
    ctl.m_backColor = r.backColor;
    ctl.m_hilightColor = r.hilightColor;
    ctl.m_highlightColor = r.highlightColor;
    ctl.m_disabledColor = r.disabledColor;
    ctl.m_borderColor = r.borderColor;
    ctl.m_controlId = r.GetId();
    ctl.m_type = r.type;
    ctl.m_tabOrder = r.tabOrder;
}
} // namespace

void CPMView::FillInterface(PMControl& ctl, const CXMLControl& r) { FillInterfaceFrom(ctl, r); }

void CPMView::FillInterface(PMControl& ctl, const CXMLPopup& r) { FillInterfaceFrom(ctl, r); }

// An exception leaves the children listed so far in place, where the destructor finds them; the
// frame reports it and gives up its creation.
void CPMView::CreateChildren(const CXMLView& record)
{
    for (const auto& rec : record.controls)
    {
        const ControlClassRow* row = view_factory::FindControl(rec->type);
        if (!row || !row->make) throw ViewError(L"Create", L"Invalid Control Type");
        PMControl* ctl = row->make(*this, *rec, RectOf(rec->x, rec->y, rec->width, rec->height));
        if (!ctl) throw ViewError(L"Create", L"Invalid Control Type");
        // Filled only after make returns, so code that runs inside make can't rely on this call
        // having set the fields.
        FillInterface(*ctl, *rec);
        m_controls.push_back(ctl);
    }
    // Copied, because the frame lets go of its reader and the records once the views are built.
    for (const auto& kc : record.keyCommands)
        m_keyCommands.push_back(std::make_unique<CKeyCommand>(*kc));
    for (const auto& rec : record.softKeys)
    {
        const SoftKeyClassRow* row = view_factory::FindSoftKey(rec->type);
        PMControl* key = row && row->make ? row->make(*this, *rec) : nullptr;
        if (!key) throw ViewError(L"Create", L"Invalid Softkey Type - m_type");
        m_softKeys.push_back(key);
    }
    for (const auto& rec : record.menus)
    {
        const MenuClassRow* row = view_factory::FindMenu(rec->type);
        PMControl* menu =
            row->make ? row->make(*this, *rec, RectOf(rec->x, rec->y, rec->width, rec->height))
                      : nullptr;
        if (!menu)
            throw ViewError(L"Create",
                            CString::Formatted(L"Menu type %d has no class yet", rec->type));
        m_menus.push_back(menu);
    }
    // Walked backwards, so the first pop-up of the record ends up last in m_popups, the one
    // OnSetFocus picks.
    for (auto it = record.popups.rbegin(); it != record.popups.rend(); ++it)
    {
        const CXMLPopup& rec = **it;
        const PopupClassRow* row = view_factory::FindPopup(rec.type);
        if (!row) continue; // a type with no pop-up class is skipped
        PMControl* popup = row->make
                               ? row->make(*this, rec, RectOf(rec.x, rec.y, rec.width, rec.height))
                               : nullptr;
        if (!popup)
            throw ViewError(L"Create",
                            CString::Formatted(L"Popup type %d has no class yet", rec.type));
        m_popups.push_back(popup);
    }
    ArrangeTabOrder();
}

void CPMView::ArrangeTabOrder()
{
    // The arrow keys follow the z-order: the children with a tab order are put one after
    // the other in it, lowest first, whatever order their creation left them in.
    std::vector<PMControl*> ordered;
    for (PMControl* c : m_controls)
        if (c->m_tabOrder >= 0) ordered.push_back(c);
    // m_popups is in reverse record order; walking it backwards restores that order, and the
    // stable sort keeps it for equal tab orders, with controls ahead of pop-ups.
    for (auto it = m_popups.rbegin(); it != m_popups.rend(); ++it)
        if ((*it)->m_tabOrder >= 0) ordered.push_back(*it);
    std::stable_sort(ordered.begin(), ordered.end(), [](const PMControl* a, const PMControl* b)
                     { return a->m_tabOrder < b->m_tabOrder; });
    CWnd* previous = nullptr;
    for (PMControl* c : ordered)
    {
        CWnd* w = WindowOf(c);
        if (!w) continue;
        // SetWindowPos puts the window directly behind the previous one: tab orders 5, 2 and 9 end
        // up as 2, 5, 9 in the z-order.
        if (previous)
            w->SetWindowPos(previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = w;
    }
}

void CPMView::CreateChildControl(CClrStatic* child, const CXMLControl& rec, const CRect& rect)
{
    // The window has to exist before SetChildFont, which reads the child's current font.
    child->Create(rec.text.GetString(), rect, this, static_cast<UINT>(rec.GetId()));
    SetChildFont(child, rec.fontSize, (rec.options & 4) != 0);
    ApplyTextOptions(child, rec);
}

void CPMView::CreateNumericChild(CNumericDisplay* child, const CXMLControl& rec, const CRect& rect)
{
    child->Create(rect, this, static_cast<UINT>(rec.GetId()));
    SetChildFont(child, rec.fontSize, (rec.options & 4) != 0);
    child->SetBorder(rec.border);
    ApplyTextOptions(child, rec);
}

void CPMView::ApplyTextOptions(CClrStatic* child, const CXMLControl& rec)
{
    // The options are bits: 20 is 16 + 4, a bold child that starts hidden, while 8 takes the
    // background from hilightColor if that is a valid scheme index.
    if ((rec.options & 8) && rec.hilightColor >= 0 && rec.hilightColor < kSchemeColors)
        child->SetBkColor(GetColor(rec.hilightColor));
    if (rec.options & 16) child->ShowWindow(SW_HIDE);
}

void CPMView::SetChildFont(CClrStatic* child, int fontHeight, BOOL bold)
{
    if (!child) return;
    child->SetFontHeight(fontHeight);
    if (fontHeight == 0)
    {
        child->SetAutoFit(TRUE);
        return;
    }
    child->SetAutoFit(FALSE);
    LOGFONT lf{};
    // Starting from the child's own font changes only height and weight; weight 0 leaves the
    // choice to the font mapper.
    child->GetFont()->GetLogFont(&lf);
    lf.lfHeight = fontHeight;
    lf.lfWeight = bold ? 700 : 0;
    CFont font;
    if (font.CreateFontIndirect(&lf)) child->SetFont(&font);
}

COLORREF CPMView::GetColor(int colorIndex) const
{
    CMainFrame* frame = GetMainFrame();
    // Without a frame the system window colour is used.
    return frame ? frame->GetSchemeColor(colorIndex) : GetSysColor(COLOR_WINDOW);
}

template <class F> void CPMView::Guarded(PMControl* child, F&& fn)
{
    // One failing child must not stop the others.
    try
    {
        // Only CQuorException is caught; another type of exception ends the pass.
        fn();
    }
    catch (const CQuorException& e)
    {
        CString line = e.GetErrorMessage();
        if (child) line.AppendFormat(L" (control %d, view %d)", child->m_controlId, m_viewId);
        OutputDebugString(line.GetString());
    }
}

void CPMView::Refresh(BOOL bForce)
{
    // The mutex is recursive, so a refresh started from within a child's SetValue on the same
    // thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_refreshLock);
    for (PMControl* c : m_controls)
    {
        // Math-number controls are updated on every third visit, counted over all views, forced
        // passes included: a lone one is updated on passes 3, 6 and 9.
        if (c->m_type == kMathNumberType && (g_mathVisits.fetch_add(1) + 1) % 3 != 0) continue;
        Guarded(c, [&] { c->SetValue(bForce); });
    }
    for (PMControl* p : m_popups)
        Guarded(p, [&] { p->SetValue(bForce); });
    // Menus are left out of this pass; OnSetFocus refreshes them.
    for (PMControl* k : m_softKeys)
        Guarded(k, [&] { k->SetValue(bForce); });
}

void CPMView::ApplyColorScheme()
{
    // An index outside the scheme keeps the present background.
    if (m_bkColorIndex >= 0 && m_bkColorIndex < kSchemeColors) m_bkColor = GetColor(m_bkColorIndex);
    for (PMControl* c : m_controls)
        c->ApplyColorScheme(*this);
    for (PMControl* k : m_softKeys)
        k->ApplyColorScheme(*this);
    for (PMControl* m : m_menus)
        m->ApplyColorScheme(*this);
    for (PMControl* p : m_popups)
        p->ApplyColorScheme(*this);
    if (m_hWnd) Invalidate();
}

void CPMView::SetMenuFocus(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_menus.size()))
        throw ViewError(L"SetMenuFocus",
                        CString::Formatted(L"Value %d of parameter nIndex out of range!", nIndex));
    m_focusedMenu = nIndex;
    if (CWnd* w = WindowOf(m_menus[static_cast<size_t>(nIndex)])) w->SetFocus();
}

int CPMView::GetNextMenuIndex() const
{
    int n = static_cast<int>(m_menus.size());
    // Both neighbours wrap round: with three menus, 2 is followed by 0 and 0 is preceded by 2.
    return m_focusedMenu + 1 >= n ? 0 : m_focusedMenu + 1;
}

int CPMView::GetPrevMenuIndex() const
{
    return m_focusedMenu <= 0 ? static_cast<int>(m_menus.size()) - 1 : m_focusedMenu - 1;
}

void CPMView::OnPaint()
{
    // CPaintDC also validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, m_bkColor);
}

void CPMView::OnSetFocus(CWnd*)
{
    Refresh(TRUE);
    if (!m_menus.empty())
    {
        for (PMControl* m : m_menus)
            Guarded(m,
                    [&]
                    {
                        m->SetValue(TRUE);
                        // SaveSel comes after SetValue, so it sees the menu as just refreshed.
                        if (auto* menu = dynamic_cast<CPMenu*>(m)) menu->SaveSel();
                    });
        m_focusedMenu = 0;
        SetMenuFocus(0);
        return;
    }
    if (!m_popups.empty())
    {
        if (CWnd* w = WindowOf(m_popups.back())) w->SetFocus();
        return;
    }
    PMControl* first = nullptr;
    // The lowest tab order wins and negative ones take no part; the strict comparison lets the
    // earlier control win a tie.
    for (PMControl* c : m_controls)
        if (c->m_tabOrder >= 0 && (!first || c->m_tabOrder < first->m_tabOrder)) first = c;
    if (first) first->TakeFocus();
}

LRESULT CPMView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PM_MOVEFOCUS:
        // With no menus GetPrevMenuIndex would give -1, which SetMenuFocus rejects with an
        // exception.
        if (m_menus.empty()) return 0; // no menu to move to
        SetMenuFocus(static_cast<LONG>(lParam) >= 1 ? GetNextMenuIndex() : GetPrevMenuIndex());
        return 0;
    case WM_PM_SHOW:
        OnShowElement(wParam, lParam);
        return 0;
    case WM_PM_EDITFOCUS:
        OnEditFocus(wParam, lParam);
        return 0;
    case WM_PM_SWITCHVIEW:
        // View 0 means no switch; the frame is reached as the parent, and under a different parent
        // the request is ignored.
        if (wParam != 0)
            if (CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParent()))
                frame->SwitchView(static_cast<int>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(msg, wParam, lParam);
    }
}
