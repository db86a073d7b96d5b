/*
 * Creates one view window per record of the screen description, keeps one of them in the frame's
 * pane and refreshes it from a worker thread. OnCreate loads the description, keeps its schemes,
 * builds the views and then starts the thread, which sleeps on a semaphore until
 * SignalDisplayUpdate releases it. SwitchView moves the pane control ID from the old view to the
 * new one and stores the new index, which the thread reads through GetCurrentView. SetColorScheme
 * sends a message, so that SetScheme runs on the window's own thread.
 */
#include "ui/shell/MainFrame.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "datamap/Version.h"
#include "instrument/FPGAInterface.h"
#include "ui/shell/IdentityFile.h"
#include "ui/shell/PMView.h"
#include "ui/shell/XMLReader.h"

namespace
{
constexpr int kHomeView = 101;
constexpr int kKeepsPriorityView = 109;
constexpr int kReferenceView = 111;
constexpr int kLowPriority = 254;

struct HintRow
{
    int view;
    const wchar_t* text;
};
// Views with a hint of their own; 101 and 111 go by the channel count.
const HintRow kHints[] = {
    {110, L"New firmware detected. Download?"},
    {112, L"Hint: Press Start Stats to clear and start statistics"},
    {116, L"Hint: Use arrow keys to select wavelength"},
};

// Display-update threads of frames that ended (tests): they live for the process.
std::vector<CWinThread*>& ParkedDisplayThreads()
{
    // Allocated on the heap and never deleted, so no static destructor runs on the list at process
    // exit.
    static auto* threads = new std::vector<CWinThread*>;
    return *threads;
}

CString HintFor(int view, int analogChan)
{
    if (view == kHomeView)
    {
        if (analogChan == 2) return L"Hint:Press left/right arrow key to switch channels";
        if (analogChan == 1) return L"Hint: Press Setup to enter measurement setup";
        return L"Hint:No analog boards found";
    }
    // The hint names the reference keys as their labels read.
    if (view == kReferenceView)
        return analogChan == 2 ? L"Hint: Press Store A or Store B to use the latest reading"
                               : L"Hint: Press Store A to use the latest reading";
    for (const HintRow& h : kHints)
        if (h.view == view) return h.text;
    return L" ";
}
} // namespace

CMainFrame* GetMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The instrument never ends its frame; tests do. Other threads find no frame from now
    // on; the display-update thread stays parked on a semaphore no one releases any more.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    if (m_displayThread)
    {
        // Until the thread is blocked on the semaphore it may still be inside a view's Refresh,
        // and the views are deleted below.
        while (platform::kernel::WaitingThreads(m_displaySemaphore) < 1)
            Sleep(0);
        ParkedDisplayThreads().push_back(m_displayThread);
    }
    if (m_hWnd) DestroyWindow();
    for (CPMView* v : m_views)
        delete v;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return TRUE;
}

void CMainFrame::ReportStartupError(const CQuorException& e)
{
    CString text = e.GetErrorMessage();
    OutputDebugString(text.GetString());
    MessageBox(text.GetString(), L"ERROR", MB_OK);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    auto reader = std::make_unique<CXMLReader>();
    if (CFrameWnd::OnCreate(cs) == -1) return -1;

    CDataManager* dm = CDataManager::GetInstance();
    dm->SetAnalogChan(AnalogChannelsFromIdentityFile());

    try
    {
        reader->LoadXML(kScreenFile);
        if (reader->GetViews().empty())
            throw CQuorException(L"CMainFrame", L"OnCreate", L"No view in the screen description");
    }
    catch (const CQuorException& e)
    {
        ReportStartupError(e);
        return -1;
    }

    // Views ask GetSchemeColor for their colours while they are created, so the tables must be in
    // place before the loop; the shared pointers keep them alive after the reader is gone.
    m_schemeTables = reader->GetSchemes().Tables();
    m_schemeNames = reader->GetSchemes().Names();

    for (const auto& record : reader->GetViews())
    {
        auto* view = new CPMView;
        // Listed before Create, so a view whose creation fails is still deleted by the destructor.
        m_views.push_back(view);
        try
        {
            view->SetPriority(record->GetPriority());
            if (!view->Create(record.get(), WS_CHILD | WS_VISIBLE | WS_BORDER, this, nullptr))
                throw CQuorException(
                    L"CMainFrame", L"OnCreate",
                    CString::Formatted(L"Failed to create view %d", record->GetId()));
        }
        catch (const CQuorException& e)
        {
            ReportStartupError(e);
            return -1;
        }
    }

    // The pane ID makes the frame's layout size this view; SetDlgCtrlID returns the ID it had,
    // which is kept so that SwitchView can give it back.
    m_currentViewOwnId = m_views[0]->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    m_previousView = -1;
    m_currentIndex = 0;

    // The count starts at zero with a maximum of one, so the thread blocks until the first signal.
    // The semaphore must exist before the thread that waits on it.
    m_displaySemaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    m_displayThread = AfxBeginThread(&CMainFrame::DisplayThreadProc, this, THREAD_PRIORITY_NORMAL);
    if (m_displayThread) m_displayThread->SetThreadPriority(THREAD_PRIORITY_NORMAL);

    reader.reset();


    CString banner;
    banner.Format(L"\n__________________________________________________\n x174 App "
                  L"Version:%d.%d.%d.%d %s %s\n",
                  kVersionMajor, kVersionMinor, kVersionBuild, 0, BuildDateText(), BuildTimeText());
    OutputDebugString(banner.GetString());
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PM_SETSCHEME) return CFrameWnd::WindowProc(msg, wParam, lParam);
    SetScheme(static_cast<int>(wParam));
    return 0;
}

// SendMessage returns only after the scheme message has been handled, so a caller on another
// thread waits for the window's thread.
void CMainFrame::SetColorScheme(int n)
{
    // Recolouring writes the controls' colours: it runs on the user-interface thread.
    if (m_hWnd) ::SendMessage(m_hWnd, WM_PM_SETSCHEME, static_cast<WPARAM>(n), 0);
}

void CMainFrame::OnSetFocus(CWnd*)
{
    if (CPMView* v = GetCurrentView()) v->SetFocus();
}

CPMView* CMainFrame::GetCurrentView() const
{
    int i = m_currentIndex.load();
    return i >= 0 && i < static_cast<int>(m_views.size()) ? m_views[static_cast<size_t>(i)]
                                                          : nullptr;
}

// With view 100 shown and 105 requested, 105 takes the pane ID, 100 gets its own ID back,
// m_currentViewOwnId becomes 105 and m_previousView 100. An unknown number leaves the shown view
// in place but still records it as the previous one.
int CMainFrame::SwitchView(int viewNumber)
{
    CFPGAInterface::GetInstance();
    CDataManager* dm = CDataManager::GetInstance();
    // The priority drops to 254 for the switch, except for view 109, and the shown view's own
    // priority is set at the end.
    if (viewNumber != kKeepsPriorityView) dm->SetMeasPriority(kLowPriority);
    // The hint is chosen from the number asked for, before 101 is replaced by the measurement
    // view's number.
    dm->SetHintText(HintFor(viewNumber, dm->GetAnalogChan()));
    if (viewNumber == kHomeView) viewNumber = dm->GetMeasView();

    int found = -1;
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i]->GetViewID() == viewNumber)
        {
            found = static_cast<int>(i);
            break;
        }

    CPMView* current = GetCurrentView();
    if (found >= 0 && found == m_currentIndex.load())
    {
        // Already shown: swapping IDs with itself would lose the pane ID.
        current->SetFocus();
    }
    else
    {
        m_previousView = m_currentViewOwnId;
        if (found >= 0)
        {
            CPMView* next = m_views[static_cast<size_t>(found)];
            int kept = next->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
            current->SetDlgCtrlID(m_currentViewOwnId);
            m_currentViewOwnId = kept;
            current->ShowWindow(SW_HIDE);
            next->ShowWindow(SW_SHOW);
            m_currentIndex = found;
            next->SetFocus();
            RecalcLayout();
        }
    }
    CPMView* shown = GetCurrentView();
    dm->SetMeasPriority(shown->GetPriority());
    return shown->GetViewID();
}

void CMainFrame::SwitchToPreviousView()
{
    // The switch records the view being left, so a second call returns to it.
    SwitchView(m_previousView);
}

COLORREF CMainFrame::GetSchemeColor(int colorIndex) const
{
    const int scheme = GetSchemeIndex();
    // An index out of range gives 0, which is black.
    if (scheme < 0 || scheme >= static_cast<int>(m_schemeTables.size())) return 0;
    if (colorIndex < 0 || colorIndex >= kSchemeColors) return 0;
    return (*m_schemeTables[static_cast<size_t>(scheme)])[static_cast<size_t>(colorIndex)];
}

void CMainFrame::SetScheme(int n)
{
    if (n < 0 || n >= static_cast<int>(m_schemeTables.size()) || n == m_schemeIndex) return;
    // Stored before the loop, because the views read the new index back through GetSchemeColor.
    m_schemeIndex.store(n, std::memory_order_relaxed);
    for (CPMView* v : m_views)
        v->ApplyColorScheme();
    CDataManager::GetInstance()->SetSettingsChanged(1);
}

void CMainFrame::GetSchemeNames(std::vector<CString>& out) const
{
    out = m_schemeNames;
}

void CMainFrame::SignalDisplayUpdate()
{
    // A release while one is pending fails: updates never queue up.
    ReleaseSemaphore(m_displaySemaphore, 1, nullptr);
}

UINT CMainFrame::DisplayThreadProc(LPVOID param)
{
    auto* frame = static_cast<CMainFrame*>(param);
    CFPGAInterface::GetInstance();
    CDataManager::GetInstance();
    for (;;)
    {
        WaitForSingleObject(frame->m_displaySemaphore, INFINITE);
        // The current view is fetched anew after each wake-up, so a switch takes effect at the
        // next signal.
        if (CPMView* v = frame->GetCurrentView()) v->Refresh(FALSE);
    }
}
