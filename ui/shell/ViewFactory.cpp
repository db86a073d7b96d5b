#include "ui/shell/ViewFactory.h"

#include "ui/controls/ClrStatic.h"
#include "ui/controls/HintText.h"
#include "ui/controls/SoftKey.h"
#include "ui/controls/graphics/2DPushGraph.h"
#include "ui/controls/graphics/AmpliBar.h"
#include "ui/controls/graphics/AnalogMeter.h"
#include "ui/controls/graphics/BitmapDisplay.h"
#include "ui/controls/graphics/Decorate.h"
#include "ui/controls/graphics/ProgressBar.h"
#include "ui/controls/graphics/VertHistogram.h"
#include "ui/controls/menus/DisplayMenus.h"
#include "ui/controls/menus/MeasurementMenus.h"
#include "ui/controls/menus/StrSelMenu.h"
#include "ui/controls/menus/SystemSetupMenu.h"
#include "ui/controls/menus/WLMenus.h"
#include "ui/controls/popups/ChoicePopups.h"
#include "ui/controls/popups/MenuPopups.h"
#include "ui/controls/popups/ValueEditors.h"
#include "ui/controls/text/CodeLabel.h"
#include "ui/controls/text/DetectorDisplays.h"
#include "ui/controls/text/InstrumentDisplays.h"
#include "ui/controls/text/MathDisplays.h"
#include "ui/controls/text/NumericDisplay.h"
#include "ui/controls/text/PowerDisplay.h"
#include "ui/controls/text/ProgressInfo.h"
#include "ui/controls/text/RangeDisplay.h"
#include "ui/controls/text/ReadingDisplays.h"
#include "ui/controls/text/RefValDisplay.h"
#include "ui/controls/text/ResponsivityDisplay.h"
#include "ui/controls/text/StatusDisplays.h"
#include "ui/controls/text/UnitDisplays.h"
#include "ui/controls/text/WLDisplay.h"
#include "ui/controls/text/ZeroOffsetDisplay.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLRecords.h"

#include <iterator>
#include <type_traits>

namespace
{
// Text path: the text control's own creation, font, options 8 and 16.
template <class T> PMControl* MakeText(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new T;
    view.CreateChildControl(c, rec, rect);
    return c;
}

// Text path, then the record's alignment and border.
template <class T>
PMControl* MakeAlignedText(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new T;
    view.CreateChildControl(c, rec, rect);
    // Set after creation, so the record's alignment and border win over whatever the creation
    // left.
    c->SetAlignment(rec.alignment);
    c->SetBorder(rec.border);
    return c;
}

// Numeric path: the number's own creation, font, border, options 8 and 16.
template <class T> PMControl* MakeNumeric(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    // Number classes belong here and not in MakeText, because the view creates them through a
    // different method.
    auto* c = new T;
    view.CreateNumericChild(c, rec, rect);
    return c;
}

// The wavelength lists: a plain child window holding both, in the view's font at the
// record's size.
PMControl* MakeWLMenus(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new CWLMenus;
    // The fields are filled before the window exists, so they are already in place for messages
    // sent during creation.
    CPMView::FillInterface(*c, rec);
    c->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, &view,
              static_cast<UINT>(rec.GetId()));
    // Bit 16 of the options means hidden at the start. The window is created visible and hidden
    // afterwards; options of 18, which is 16 and 2, hide it as well.
    if (rec.options & 16) c->ShowWindow(SW_HIDE);
    // A size of 0 or less leaves the control with the font it has.
    if (rec.fontSize > 0)
    {
        LOGFONT lf = view.BaseFont();
        lf.lfHeight = rec.fontSize;
        CFont font;
        if (font.CreateFontIndirect(&lf)) c->SetFont(&font);
    }
    return c;
}

// The view's font at a record's size, for a menu and the items it makes.
template <class T> void SetViewFont(T* m, const CPMView& view, int fontSize)
{
    LOGFONT lf = view.BaseFont();
    // Only the height differs from the view's base font. A height of 0 asks GDI for its default
    // size, so a caller that wants to keep the control's own font must test the size first, as
    // MakeSystemSetup does.
    lf.lfHeight = fontSize;
    CFont font;
    if (font.CreateFontIndirect(&lf)) m->SetFont(&font);
}

// A menu record: colours, channel, its own creation with the title, option 16, and the
// view's font at the record's size for the string menus.
template <class T> PMControl* MakeMenu(CPMView& view, const CXMLMenu& rec, const CRect& rect)
{
    auto* m = new T;
    // The fields are copied one by one before Create, so that colours, type and channel are known
    // while the window is being made. A new field in the menu record has to be added here by hand
    // to reach the menu.
    m->m_foreColor = rec.foreColor;
    m->m_backColor = rec.backColor;
    m->m_hilightColor = rec.hilightColor;
    m->m_highlightColor = rec.highlightColor;
    m->m_disabledColor = rec.disabledColor;
    m->m_borderColor = rec.borderColor;
    m->m_controlId = rec.GetId();
    m->m_type = rec.type;
    m->m_channelParam = rec.channel;
    m->Create(rec.title.GetString(), rect, &view, static_cast<UINT>(rec.GetId()));
    if (rec.options & 16) m->ShowWindow(SW_HIDE);
    // Decided at compile time: menus derived from CStrSelMenu get the view's font, and for other
    // classes the call is not compiled at all. Unlike MakeSystemSetup, no test for a size of 0 is
    // made.
    if constexpr (std::is_base_of_v<CStrSelMenu, T>) SetViewFont(m, view, rec.fontSize);
    return m;
}

// The system set-up control: its window, then the view's font at the record's size for
// its topic list and panes.
PMControl* MakeSystemSetup(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    // Takes only the rectangle, the ID and the font size from the record. Its colours and options
    // are not read here, so option 16 does not hide this control.
    auto* m = new CSystemSetupMenu;
    m->Create(rect, &view, static_cast<UINT>(rec.GetId()));
    if (rec.fontSize > 0) SetViewFont(m, view, rec.fontSize);
    return m;
}

// Bar graph (plain or needle): its own window, the record's text, scale labels by option
// 2, the hold read-outs off (the needle's minimum stays as it is); option 16 hides it.
template <BOOL Needle>
PMControl* MakeAmpliBar(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    // The needle choice is a template argument because a table row holds a plain function pointer
    // with no room for extra data. Type 2 uses the plain form and type 64 the needle form of the
    // same class.
    auto* c = new CAmpliBar(Needle);
    c->Create(rect, &view, static_cast<UINT>(rec.GetId()));
    c->SetText(rec.text);
    // Any options value with bit 2 set turns the labels on: 2 and 18 do, 16 does not.
    c->SetScaleLabels((rec.options & 2) != 0, 3);
    c->ShowMax(FALSE);
    if (!Needle) c->ShowMin(FALSE);
    if (rec.options & 16) c->ShowWindow(SW_HIDE);
    return c;
}

// Decoration: a static window with the record's pen, at the bottom of the z-order.
PMControl* MakeDecorate(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new CDecorate;
    c->Create(L"", WS_CHILD | WS_VISIBLE, rect, &view, static_cast<UINT>(rec.GetId()));
    c->SetPenWidth(rec.penWidth);
    if (rec.options & 16) c->ShowWindow(SW_HIDE);
    // Siblings that cover the same area stay in front of the decoration. The move and size flags
    // make the four zeros ignored.
    c->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return c;
}

// Buffer level: its own window and the record's text; never created hidden.
PMControl* MakeBufferLevel(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new CBufferLevel;
    c->Create(rect, &view, static_cast<UINT>(rec.GetId()));
    c->SetText(rec.text);
    return c;
}

// Histogram and progress bar: the interface fields first (their creation reads them).
PMControl* MakeHistogram(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new CVertHistogram;
    CPMView::FillInterface(*c, rec);
    // The qualified name picks the Create of CWnd itself, whatever Create the histogram class
    // declares.
    c->CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, &view,
                    static_cast<UINT>(rec.GetId()));
    if (rec.options & 16) c->ShowWindow(SW_HIDE);
    return c;
}

PMControl* MakeProgressBar(CPMView& view, const CXMLControl& rec, const CRect& rect)
{
    auto* c = new CProgressBar;
    CPMView::FillInterface(*c, rec);
    c->Create(rect, &view, static_cast<UINT>(rec.GetId()));
    if (rec.options & 16) c->ShowWindow(SW_HIDE);
    return c;
}

// A pop-up record: the interface fields, the field's creation with no text, and the
// record's font size (not bold).
template <class T, class... Args>
PMControl* MakePopupWith(CPMView& view, const CXMLPopup& rec, const CRect& rect, Args... args)
{
    // Args are passed on to the constructor, for pop-ups that need more than the record to be
    // built. With none given, the class is built with its default constructor.
    auto* p = new T(args...);
    CPMView::FillInterface(*p, rec);
    p->Create(L"", rect, &view, static_cast<UINT>(rec.GetId()));
    // Comes after Create, when there is a window to receive the font.
    view.SetChildFont(p, rec.fontSize, FALSE);
    return p;
}
// Gives the table a function with exactly the three parameters a maker has, which the version with
// extra arguments does not offer directly.
template <class T> PMControl* MakePopup(CPMView& view, const CXMLPopup& rec, const CRect& rect)
{
    return MakePopupWith<T>(view, rec, rect);
}
// The reference prefix pop-ups of channel A and B differ only in their list's ID.
template <UINT ListId>
PMControl* MakeRefUnitsPopup(CPMView& view, const CXMLPopup& rec, const CRect& rect)
{
    // The list ID is fixed at compile time, so each ID gives a separate function that fits a table
    // row: 1151 for type 60 and 1152 for type 61.
    return MakePopupWith<CSetRefValUnitsPopup>(view, rec, rect, ListId);
}

// Control types, their classes and (once built) their makers.
ControlClassRow g_controls[] = {
    {0, "CClrStatic", &MakeAlignedText<CClrStatic>},
    {1, "CNumericDisplay", &MakeNumeric<CNumericDisplay>},
    {2, "CAmpliBar", &MakeAmpliBar<FALSE>},
    {3, "CDecorate", &MakeDecorate},
    {4, "CChanID", &MakeText<CChanID>},
    {5, "CFilterStat", &MakeText<CFilterStat>},
    {6, "CHoldStat", &MakeText<CHoldStat>},
    {7, "CTrigStat", &MakeText<CTrigStat>},
    {8, "CBufferLevel", &MakeBufferLevel},
    {9, "CPowerDisplay", &MakeNumeric<CPowerDisplay>},
    {10, "CPowerMaxDisplay", &MakeNumeric<CPowerMaxDisplay>},
    {11, "CPowerMinDisplay", &MakeNumeric<CPowerMinDisplay>},
    {12, "CPowerRgeDisplay", &MakeNumeric<CPowerRgeDisplay>},
    {13, "CPowerMeanDisplay", &MakeNumeric<CPowerMeanDisplay>},
    {14, "CPowerStDevDisplay", &MakeNumeric<CPowerStDevDisplay>},
    {15, "CDetectorPwrDisplay", &MakeNumeric<CDetectorPwrDisplay>},
    {16, "CFreqDisplay", &MakeNumeric<CFreqDisplay>},
    {17, "CUnitsDisplay", &MakeText<CUnitsDisplay>},
    {18, "CPMaxUnitDisplay", &MakeText<CPMaxUnitDisplay>},
    {19, "CPMinUnitDisplay", &MakeText<CPMinUnitDisplay>},
    {20, "CPRgeUnitDisplay", &MakeText<CPRgeUnitDisplay>},
    {21, "CPMeanUnitDisplay", &MakeText<CPMeanUnitDisplay>},
    {22, "CPStDevUnitDisplay", &MakeText<CPStDevUnitDisplay>},
    {23, "CDetectorPwrUnits", &MakeText<CDetectorPwrUnits>},
    {24, "CFreqUnitDisplay", &MakeText<CFreqUnitDisplay>},
    {30, "CModeDisplay", &MakeText<CModeDisplay>},
    {31, "CRangeDisplay", &MakeText<CRangeDisplay>},
    {32, "CWLDisplay", &MakeText<CWLDisplay>},
    {33, "CZeroOffsetDisplay", &MakeAlignedText<CZeroOffsetDisplay>},
    {34, "CSetMultiplier1Val", &MakeText<CSetMultiplier1Val>},
    {35, "CSetMultiplier2Val", &MakeText<CSetMultiplier2Val>},
    {37, "CSetOffset1Val", &MakeText<CSetOffset1Val>},
    {39, "CHintText", &MakeText<CHintText>},
    {40, "CStatsNumber", &MakeNumeric<CStatsNumber>},
    {41, "CStatUnits", &MakeAlignedText<CStatUnits>},
    {42, "CStatsType", &MakeText<CStatsType>},
    {43, "CMathNumber", &MakeNumeric<CMathNumber>},
    {44, "CMathUnits", &MakeText<CMathUnits>},
    {45, "CMathType", &MakeText<CMathType>},
    {54, "CSystemSetupMenu", &MakeSystemSetup},
    {58, "C2DPushGraph", &MakePushGraph},
    {59, "CSetRefVal", &MakeText<CSetRefVal>},
    {62, "CRefValDisplay", &MakeAlignedText<CRefValDisplay>},
    {63, "CRefUnitDisplay", &MakeAlignedText<CRefUnitDisplay>},
    {64, "CAmpliBar", &MakeAmpliBar<TRUE>},
    {72, "CWLMenus", &MakeWLMenus},
    {74, "CDetMdlDisplay", &MakeAlignedText<CDetMdlDisplay>},
    {75, "CDetDiaDisplay", &MakeAlignedText<CDetDiaDisplay>},
    {76, "CVertHistogram", &MakeHistogram},
    {77, "CAnalogMeter", &MakeAnalogMeter},
    {78, "CBeamSizeDisplay", &MakeText<CBeamSizeDisplay>},
    {79, "CResponsivityDisplay", &MakeAlignedText<CResponsivityDisplay>},
    {80, "CSerialNumberDisplay", &MakeAlignedText<CSerialNumberDisplay>},
    {81, "CDetTempDisplay", &MakeAlignedText<CDetTempDisplay>},
    {82, "CSetSamples", &MakeText<CSetSamples>},
    {83, "CSetDSRate", &MakeText<CSetDSRate>},
    {85, "CSetDSTime", &MakeText<CSetDSTime>},
    {87, "CProgressInfo", &MakeText<CProgressInfo>},
    {89, "CSetTrigDelay", &MakeText<CSetTrigDelay>},
    {93, "CBitmapDisplay", &MakeBitmapDisplay},
    {94, "CAttnStat", &MakeText<CAttnStat>},
    {95, "CProgressBar", &MakeProgressBar},
    {97, "CFwrVerDisplay", &MakeText<CFwrVerDisplay>},
    {98, "CInstrSNDisplay", &MakeText<CInstrSNDisplay>},
    {99, "CInstrCalDateDisplay", &MakeText<CInstrCalDateDisplay>},
    {100, "CDetAMdlDisplay", &MakeText<CDetAMdlDisplay>},
    {101, "CDetASNDisplay", &MakeText<CDetASNDisplay>},
    {102, "CDetACalDateDisplay", &MakeText<CDetACalDateDisplay>},
    {103, "CDetBMdlDisplay", &MakeText<CDetBMdlDisplay>},
    {104, "CDetBSNDisplay", &MakeText<CDetBSNDisplay>},
    {105, "CDetBCalDateDisplay", &MakeText<CDetBCalDateDisplay>},
};

// The rows share one maker but remain separate, so an override for one type leaves the other soft
// keys as they are.
SoftKeyClassRow g_softKeys[] = {
    {0, "CSoftKey", &MakeSoftKey},         {67, "CDigFiltKey", &MakeSoftKey},
    {68, "CSaveBufferKey", &MakeSoftKey},  {69, "CAnalFiltKey", &MakeSoftKey},
    {70, "CAnPlusDigKey", &MakeSoftKey},   {71, "CRangeModeKey", &MakeSoftKey},
    {92, "CSoftTriggerKey", &MakeSoftKey}, {96, "CDoNothingKey", &MakeSoftKey},
    {106, "CDSEnStateKey", &MakeSoftKey},  {107, "CStatsKey", &MakeSoftKey},
};

// The row with type -1 must stay last, because FindMenu takes the last row as its fallback. New
// menu types go above it.
MenuClassRow g_menus[] = {
    {47, "CRangeMenu", &MakeMenu<CRangeMenu>},
    {50, "CModeMenu", &MakeMenu<CModeMenu>},
    {52, "CAnalogFilterMenu", &MakeMenu<CAnalogFilterMenu>},
    {53, "CDigitalFilterMenu", &MakeMenu<CDigitalFilterMenu>},
    {55, "CColorSelectMenu", &MakeMenu<CColorSelectMenu>},
    {57, "CUnitsMenu", &MakeMenu<CUnitsMenu>},
    {65, "CMathSourceMenu", &MakeMenu<CMathSourceMenu>},
    {66, "CMathOperatorMenu", &MakeMenu<CMathOperatorMenu>},
    {73, "CDisplayModeMenu", &MakeMenu<CDisplayModeMenu>},
    {-1, "CPMenu", &MakeMenu<CPMenu>},
};

// Type numbers are unique within a table, not across tables: 47 is CSetRangePopup here and
// CRangeMenu among the menus. The kind of record therefore decides which table to search.
PopupClassRow g_popups[] = {
    {25, "CSetDSModePopup", &MakePopup<CSetDSModePopup>},
    {36, "CSetOffset1SignPopup", &MakePopup<CSetOffset1SignPopup>},
    {38, "CSetOffset1UnitsPopup", &MakePopup<CSetOffset1UnitsPopup>},
    {46, "CSetWLPopup", &MakePopup<CSetWLPopup>},
    {47, "CSetRangePopup", &MakePopup<CSetRangePopup>},
    {48, "CSetRgeTypePopup", &MakePopup<CSetRgeTypePopup>},
    {49, "CSetPrecTypePopup", &MakePopup<CSetPrecTypePopup>},
    {50, "CSetModePopup", &MakePopup<CSetModePopup>},
    {51, "CSetAttenPopup", &MakePopup<CSetAttenPopup>},
    {52, "CSetAnalogFilterPopup", &MakePopup<CSetAnalogFilterPopup>},
    {53, "CSetDigitalFilterPopup", &MakePopup<CSetDigitalFilterPopup>},
    {57, "CSetUnitsPopup", &MakePopup<CSetUnitsPopup>},
    {60, "CSetRefValUnitsPopup", &MakeRefUnitsPopup<1151>},
    {61, "CSetRefValUnitsPopup", &MakeRefUnitsPopup<1152>},
    {84, "CSetRateUnitsPopup", &MakePopup<CSetRateUnitsPopup>},
    {86, "CSetTimeUnitsPopup", &MakePopup<CSetTimeUnitsPopup>},
    {88, "CSetTrigEdgePopup", &MakePopup<CSetTrigEdgePopup>},
    {90, "CSetTrigStartPopup", &MakePopup<CSetTrigStartPopup>},
    {91, "CSetTrigStopPopup", &MakePopup<CSetTrigStopPopup>},
};

// Searches from the top, so with a duplicate type the first row wins, and returns null when none
// fits. The array size is deduced, so a table can grow without a count to keep in step. The result
// points into the table itself, which is what lets Override change a row.
template <class Row, std::size_t N> Row* Find(Row (&rows)[N], int type)
{
    for (Row& r : rows)
        if (r.type == type) return &r;
    return nullptr;
}
} // namespace

namespace view_factory
{
// Null for a type that is not in the table, such as 25, which is a pop-up. The caller must test
// before using the row.
const ControlClassRow* FindControl(int type)
{
    return Find(g_controls, type);
}
const SoftKeyClassRow* FindSoftKey(int type)
{
    return Find(g_softKeys, type);
}
// Unlike the other look-ups, never returns null: a type without a row gets the plain CPMenu row.
const MenuClassRow* FindMenu(int type)
{
    const MenuClassRow* r = Find(g_menus, type);
    // Type 47 returns its own row, while 999 is not found and gets the last one. The test for
    // negative types sends -1 and other negative numbers to that last row too.
    return r && type >= 0 ? r : &g_menus[std::size(g_menus) - 1];
}
// Null when the type has no row; there is no general pop-up to fall back on.
const PopupClassRow* FindPopup(int type)
{
    return Find(g_popups, type);
}

// With ControlTypeAt this lets a caller walk the control table from index 0 to the count less one.
// Soft keys, menus and pop-ups are not included.
int ControlTypeCount()
{
    return static_cast<int>(std::size(g_controls));
}
// The index is a position in the table, not a type number. The two agree up to 24, but index 25
// gives type 30 because the numbers have gaps. An index below 0 or past the end gives -1.
int ControlTypeAt(int index)
{
    return index >= 0 && index < ControlTypeCount() ? g_controls[index].type : -1;
}

// Swaps the maker of one row and returns the old one, which the caller needs in order to restore
// it later. An unknown type changes nothing and returns null. The new maker is stored as given,
// null included.
template <class Row, std::size_t N, class Maker>
Maker Override(Row (&rows)[N], int type, Maker maker)
{
    Row* r = Find(rows, type);
    if (!r) return nullptr;
    Maker old = r->make;
    r->make = maker;
    return old;
}

// The change lasts until another override of the same type, since the table lives as long as the
// program.
ControlMaker OverrideControlMaker(int type, ControlMaker maker)
{
    return Override(g_controls, type, maker);
}
SoftKeyMaker OverrideSoftKeyMaker(int type, SoftKeyMaker maker)
{
    return Override(g_softKeys, type, maker);
}
// Needs an exact match and does not use FindMenu's fallback, so an unknown type returns null and
// leaves the plain menu alone. Overriding -1 replaces the maker of the fallback row and so affects
// all menu types that have no row of their own.
MenuMaker OverrideMenuMaker(int type, MenuMaker maker)
{
    return Override(g_menus, type, maker);
}
// Types 60 and 61 build the same class but are separate rows, so replacing one maker does not
// touch the other.
PopupMaker OverridePopupMaker(int type, PopupMaker maker)
{
    return Override(g_popups, type, maker);
}
} // namespace view_factory
