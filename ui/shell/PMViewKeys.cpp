// The view's keys and key commands.
#include "ui/shell/PMView.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"
#include "instrument/FPGAInterface.h"
#include "instrument/FwrDownload.h"
#include "instrument/LookupTable.h"
#include "instrument/PowerManagement.h"
#include "platform/gui/WinThread.h"
#include "platform/kernel/Debug.h"
#include "remote/CommandExecutive.h"
#include "remote/commands/FlashCommands.h"
#include "ui/controls/ClrStatic.h"
#include "ui/controls/SoftKey.h"
#include "ui/controls/graphics/AmpliBar.h"
#include "ui/controls/graphics/AnalogMeter.h"
#include "ui/controls/graphics/VertHistogram.h"
#include "ui/controls/menus/IntEditMenu.h"
#include "ui/shell/MainFrame.h"
#include "ui/shell/XMLRecords.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
// Key-command codes.
enum : unsigned int
{
    // ExecuteKeyCommand matches these values in its switch. A step whose code has no case there
    // falls to the default and does nothing.
    kShow = 0x8001,
    kHighlight = 0x8003,
    kChangeView = 0x8005,
    kSwapChannel = 0x8006,
    kToggleKey = 0x8007,
    kState = 0x8009,
    kReset = 0x800B,
    kPrevious = 0x800D,
    kEditControl = 0x800F,
    kDownload = 0x8011,
    kFilterMode = 0x8012,
    kRangeMode = 0x8013,
    kMathDisp = 0x8014,
    kSaveBuffer = 0x8017,
    kSoftTrigger = 0x8018,
    kClearStats = 0x8019,
    kStoreRefA = 0x801A,
    kStoreRefB = 0x801B,
    kStandby = 0x801C,
    kZoom = 0x801D,
    kGroup = 0x801E,
};

constexpr int kFrontPanel = 2;
// Used twice in SelectSoftKeyGroup: as the number of keys switched on when a group has no marked
// keys, and as the limit on keys handled in one page turn.
constexpr int kPageKeys = 4;

BOOL NoShell(const wchar_t* program)
{
    // No system shell to hand over to on this platform.
    OutputDebugString((CString(L"No system shell: ") + program).GetString());
    return FALSE;
}
// Never holds null: it starts as NoShell, and SetShellStarter turns a null argument into NoShell.
// The End key can therefore call it without a test.
std::atomic<CPMView::ShellStarter> g_shellStarter{&NoShell};

// The image writers' thread objects live for the process (user-interface thread only).
std::vector<CWinThread*>& ImageWriters()
{
    static auto* writers = new std::vector<CWinThread*>;
    return *writers;
}

void Submit(const CString& line)
{
    CCommandExecutive::GetInstance()->Submit(line, kFrontPanel);
}

// SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored, so only the z-order changes.
void Raise(CSoftKey* key)
{
    key->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
void Lower(CSoftKey* key)
{
    key->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
} // namespace

// Returns the previous starter so that a caller can put it back later. Passing null restores
// NoShell.
CPMView::ShellStarter CPMView::SetShellStarter(ShellStarter fn)
{
    return g_shellStarter.exchange(fn ? fn : &NoShell);
}

// Key click and activity are reported in any power state, but commands run only when the state
// read on entry is PWR_MGMT_ON. The key is then posted to the parent window in either case, except
// for the arrow keys while on, which return early after moving the focus.
void CPMView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CDataManager* dm = CDataManager::GetInstance();
    CFPGAInterface::GetInstance()->KeyClick();
    // Read before OnActivity, so a key pressed in another state counts as activity but runs no
    // command, even if that call changes the state.
    const int state = dm->GetPwrMgmtState();
    CPowerManagement::GetInstance()->OnActivity();
    const int ch = dm->GetChannel(3);

    if (state == PWR_MGMT_ON)
    {
        // Twelve codes, F1 to F12. They are looked up among the soft keys, while other codes are
        // looked up in m_keyCommands.
        if (nChar >= VK_F1 && nChar <= VK_F1 + 11)
        {
            for (PMControl* c : m_softKeys)
            {
                auto* key = dynamic_cast<CSoftKey*>(c);
                if (key && key->GetKeyCode() == static_cast<int>(nChar) && key->IsEnabled())
                {
                    ExecuteKeyCommand(key->GetCommands());
                    // Only the first enabled key with this code runs. Its commands may enable
                    // another key with the same code, as a page turn in SelectSoftKeyGroup does,
                    // and going on would run that one too on a single press.
                    break;
                }
            }
        }
        else
        {
            // A step may switch views, not add or drop key commands: the list stays.
            for (const auto& kc : m_keyCommands)
                if (kc->GetKeyCode() == static_cast<int>(nChar)) ExecuteKeyCommand(kc.get());
        }

        // Runs in addition to the commands above, so a code that also has an entry in
        // m_keyCommands does both.
        switch (nChar)
        {
        case VK_RIGHT:
        case VK_DOWN:
        case VK_LEFT:
        case VK_UP:
        {
            // TRUE asks GetNextDlgTabItem for the previous tab stop, so left and up step
            // backwards, right and down forwards.
            BOOL back = nChar == VK_LEFT || nChar == VK_UP;
            if (CWnd* next = GetNextDlgTabItem(CWnd::GetFocus(), back)) next->SetFocus();
            return;
        }
        case VK_END:
            g_shellStarter.load()(L"explorer.exe");
            // This only posts the quit request. The handler carries on and still passes the key to
            // the parent.
            PostQuitMessage(0);
            break;
        case VK_RETURN:
            // Accept goes to each menu of the view, not just to the one with the focus.
            for (PMControl* m : m_menus)
                if (auto* menu = dynamic_cast<CPMenu*>(m)) menu->Apply(MENU_ACCEPT);
            break;
        case 'H':
            Submit(CString::Formatted(L"PM:RUN %d", dm->GetRun() ? 0 : 1));
            break;
        case 'Z':
            ZeroKey(ch);
            break;
        default:
            break;
        }
    }

    // Rebuilds the message parameter from its parts: the repeat count in the low word, the flags
    // in the high word. A count of 1 with flags 0x14D gives 0x014D0001.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_KEYDOWN, nChar,
                            static_cast<LPARAM>((nRepCnt & 0xFFFF) | ((nFlags & 0xFFFF) << 16)));
}

void CPMView::ZeroKey(int ch)
{
    CDataManager* dm = CDataManager::GetInstance();
    EnterCriticalSection(&m_zeroLock);
    dm->SetMeasPriority(254);
    if (dm->GetZeroOffsetEnable(ch) == 1)
    {
        dm->SetZeroOffsetEnable(ch, 0);
        dm->SetZeroOffset(ch, 0.0f);
    }
    else if (dm->GetDetPresent(ch) == 1)
    {
        dm->TakeZeroOffset(ch);
        dm->SetZeroOffsetEnable(ch, 1);
    }
    ::Sleep(250);
    CMainFrame* frame = GetMainFrame();
    CPMView* shown = frame ? frame->GetCurrentView() : nullptr;
    dm->SetMeasPriority(shown ? shown->GetPriority() : m_priority);
    LeaveCriticalSection(&m_zeroLock);
}

void CPMView::StoreReference(int ch)
{
    CDataManager* dm = CDataManager::GetInstance();
    int priority = dm->GetMeasPriority();
    dm->SetMeasPriority(75);
    ::Sleep(250);
    float value = dm->GetLMV(ch);
    dm->SetMeasPriority(priority);

    if (static_cast<double>(value) >= static_cast<double>(FLT_MAX)) value = 0.0f;
    dm->SetRefValue(ch, value);
    enumUnitType units = dm->GetUnits(ch);
    dm->SetRefUnits(ch, units);

    int index = CDataManager::kNoPrefix;
    // Down to the pico prefix at most, as the reference command takes it.
    if (std::fabs(value) > FLT_MIN && CDataManager::IsUnitPrefixable(units))
        index = CDataManager::ScaleToPrefix(value, 1);
    dm->SetRefValueScaled(ch, value);
    dm->SetRefUnitPrefixIndex(ch, index);
}

// Wraps the request in a one-step list so that showing an element by message follows the same path
// as showing it by key: wParam is the control ID, lParam the show flag.
void CPMView::OnShowElement(WPARAM wParam, LPARAM lParam)
{
    CKeyCommand list;
    list.AddCommand(kShow, static_cast<int>(wParam), static_cast<int>(lParam));
    ExecuteKeyCommand(&list);
}

BOOL CPMView::ExecuteKeyCommand(CKeyCommand* list)
{
    if (!list) return TRUE;
    CDataManager* dm = CDataManager::GetInstance();
    for (int i = 0; i < list->GetCount(); ++i)
    {
        const VCmdStruct step = list->GetCommand(i);
        const int ch = dm->GetChannel(3);
        CWnd* child = GetDlgItem(step.target);
        switch (step.code)
        {
        case kShow:
            if (auto* key = dynamic_cast<CSoftKey*>(child))
            {
                key->SetEnabled(step.param != 0);
                if (step.param != 0)
                    Raise(key);
                else
                    Lower(key);
            }
            else if (child)
                child->ShowWindow(step.param);
            break;
        case kHighlight:
            if (auto* text = dynamic_cast<CClrStatic*>(child))
            {
                int index = step.param != 0 ? text->m_hilightColor : text->m_backColor;
                if (index >= 0 && index < kSchemeColors) text->SetBkColor(GetColor(index));
            }
            break;
        case kChangeView:
            if (CMainFrame* frame = GetMainFrame()) frame->SwitchView(step.target);
            break;
        case kSwapChannel:
        {
            dm->SetCurrentChannel(dm->GetChannel(4));
            Refresh(TRUE);
            CMainFrame* frame = GetMainFrame();
            if (CPMView* shown = frame ? frame->GetCurrentView() : nullptr)
                shown->SendMessage(WM_PM_SWITCHVIEW, 101, 0);
            dm->SetSettingsChanged(1);
            break;
        }
        case kToggleKey:
            if (auto* bar = dynamic_cast<CAmpliBar*>(child))
                bar->ToggleOption(step.param);
            else if (auto* meter = dynamic_cast<CAnalogMeter*>(child))
                meter->ShowRefNeedle(step.param);
            break;
        case kReset:
            if (auto* bar = dynamic_cast<CAmpliBar*>(child))
                bar->ResetMinMax();
            else if (auto* histogram = dynamic_cast<CVertHistogram*>(child))
                histogram->Reset();
            else if (auto* meter = dynamic_cast<CAnalogMeter*>(child))
                meter->CaptureRefNeedle();
            break;
        case kZoom:
            if (auto* meter = dynamic_cast<CAnalogMeter*>(child)) meter->Zoom(step.param);
            break;
        case kEditControl:
            if (auto* menu = dynamic_cast<CIntEditMenu*>(CWnd::GetFocus())) menu->EditCurSel();
            break;
        case kState:
            if (auto* key = dynamic_cast<CSoftKey*>(child)) key->SetState(step.param, FALSE);
            break;
        case kPrevious:
            if (CMainFrame* frame = GetMainFrame()) frame->SwitchToPreviousView();
            break;
        case kDownload:
            if (step.param == 0)
            {
                dm->SetHintText(L" ");
                if (CMainFrame* frame = GetMainFrame()) frame->SwitchToPreviousView();
            }
            else if (step.param == 1)
            {
                // The download object runs its own thread and ends with it.
                try
                {
                    CFwrDownload::Start();
                }
                catch (const CQuorException& e)
                {
                    OutputDebugString(e.GetErrorMessage().GetString());
                }
            }
            else if (step.param == 2 || step.param == 3)
            {
                CWinThread* writer = AfxBeginThread(step.param == 2
                                                        ? &flashimage::OSDownloadThread
                                                        : &flashimage::BootDownloadThread,
                                                    nullptr, THREAD_PRIORITY_NORMAL);
                if (writer) ImageWriters().push_back(writer);
            }
            break;
        case kFilterMode:
            Submit(CString::Formatted(L"PM:CHAN %d", ch + 1));
            Submit(CString::Formatted(L"FILTER %d", step.param));
            break;
        case kRangeMode:
            Submit(CString::Formatted(L"PM:CHAN %d", ch + 1));
            Submit(CString::Formatted(L"AUTORANGE %d", step.param));
            break;
        case kMathDisp:
            dm->SetMathDisp(step.param);
            break;
        case kSaveBuffer:
            if (CDataStore* store = dm->GetDataStore(ch)) store->Save();
            break;
        case kSoftTrigger:
        {
            int trig = dm->GetTrigState(ch);
            if (trig == 0)
            {
                if (CLookupTable* table = CLookupTable::GetInstance(ch)) table->ResetStatistics();
                dm->SetTrigState(ch, TRIGGER_STATE_TRIGGERED);
            }
            else if (trig == 1)
                dm->SetTrigState(ch, TRIGGER_STATE_ARMED);
            break;
        }
        case kClearStats:
            if (CDataStore* store = dm->GetDataStore(ch))
            {
                if (store->IsPartlyFilled())
                    store->Stop();
                else
                {
                    store->SetRecording(0);
                    store->Clear();
                    store->SetRecording(1);
                }
            }
            break;
        case kStoreRefA:
            StoreReference(0);
            break;
        case kStoreRefB:
            StoreReference(1);
            break;
        case kStandby:
            CPowerManagement::GetInstance()->Sleep();
            break;
        case kGroup:
            if (dynamic_cast<CSoftKey*>(child)) SelectSoftKeyGroup(step.param);
            break;
        default: // TOGGLE, TOGGLEHI, ENABLE, COLOR, STATDISP, message numbers, others
            break;
        }
    }
    return TRUE;
}

void CPMView::OnEditFocus(WPARAM, LPARAM lParam)
{
    for (PMControl* c : m_softKeys)
        if (auto* key = dynamic_cast<CSoftKey*>(c); key && key->IsEditKey())
            key->SetEnabled(lParam != 0);
}

// With a group of 1 or more, shows that group's keys; otherwise replaces enabled keys by others
// that share their key code. The shown-in-group marks remember the page between calls, and
// m_shownSoftKeys holds the keys of the current group, on both pages.
void CPMView::SelectSoftKeyGroup(int group)
{
    auto keyAt = [](PMControl* c) { return dynamic_cast<CSoftKey*>(c); };
    std::vector<CSoftKey*> all;
    for (PMControl* c : m_softKeys)
        if (CSoftKey* k = keyAt(c)) all.push_back(k);
    std::vector<CSoftKey*> shown;
    for (PMControl* c : m_shownSoftKeys)
        if (CSoftKey* k = keyAt(c)) shown.push_back(k);

    if (group >= 1)
    {
        // The first shown key stands for the whole set. An empty set gives 0, which cannot equal a
        // requested group here.
        int current = shown.empty() ? 0 : shown.front()->GetGroup();
        if (current == group) return;
        shown.clear();
        for (CSoftKey* k : all)
        {
            if (k->GetGroup() == group)
                shown.push_back(k);
            else
                k->SetEnabled(FALSE);
        }
        bool anyMarked = false;
        // Marks from an earlier visit bring the same page back.
        for (CSoftKey* k : shown)
            if (k->IsShownInGroup())
            {
                anyMarked = true;
                k->SetEnabled(TRUE);
                Raise(k);
            }
        // First visit: of six keys, the first four are enabled, marked and raised, and the last
        // two are disabled, unmarked and lowered.
        if (!anyMarked)
            for (size_t i = 0; i < shown.size(); ++i)
            {
                CSoftKey* k = shown[i];
                bool on = i < static_cast<size_t>(kPageKeys);
                k->SetEnabled(on);
                k->SetShownInGroup(on);
                if (on)
                    Raise(k);
                else
                    Lower(k);
            }
    }
    else
    {
        // With no set recorded yet, the first enabled key decides the group, and enabled keys of
        // other groups are disabled.
        if (shown.empty())
        {
            int g = 0;
            for (CSoftKey* k : all)
            {
                if (!k->IsEnabled()) continue;
                if (g == 0) g = k->GetGroup();
                if (k->GetGroup() == g)
                    shown.push_back(k);
                else
                    k->SetEnabled(FALSE);
            }
        }
        int n = 0;
        // Stopping after four enabled keys keeps a full page from being turned back. With keys 0
        // to 3 on and 4 to 7 sharing their codes, the loop ends at key 3 and does not reach keys 4
        // to 7, which it has just enabled.
        for (size_t i = 0; i < shown.size() && n < kPageKeys; ++i)
        {
            CSoftKey* k = shown[i];
            if (!k->IsEnabled()) continue;
            ++n;
            CSoftKey* partner = nullptr;
            // Looks for the partner after the key first, then from the start, so three keys with
            // one code take turns: first, second, third, first again.
            for (size_t j = i + 1; j < shown.size() && !partner; ++j)
                if (shown[j]->GetKeyCode() == k->GetKeyCode()) partner = shown[j];
            for (size_t j = 0; j < i && !partner; ++j)
                if (shown[j]->GetKeyCode() == k->GetKeyCode()) partner = shown[j];
            if (partner)
            {
                k->SetEnabled(FALSE);
                k->SetShownInGroup(FALSE);
                Lower(k);
                partner->SetEnabled(TRUE);
                partner->SetShownInGroup(TRUE);
                Raise(partner);
            }
            else
                k->SetShownInGroup(TRUE);
        }
    }
    m_shownSoftKeys.assign(shown.begin(), shown.end());
}
