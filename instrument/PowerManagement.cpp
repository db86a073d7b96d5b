#include "instrument/PowerManagement.h"

#include "platform/kernel/NamedSingleton.h"
#include "datamap/DataManager.h"
#include "instrument/Housekeeping.h"
#include "platform/kernel/Kernel.h"
#include "ui/shell/ViewMessages.h"


namespace
{
// Interrupts without activity before dimming or sleeping, by index; index 4 is never.
constexpr DWORD kTimeTable[] = {14400000, 28800000, 43200000, 86400000};
constexpr int kTimeTableSize = sizeof(kTimeTable) / sizeof(kTimeTable[0]);
static_assert(kTimeTable[1] % kTimeTable[0] == 0 && kTimeTable[2] % kTimeTable[0] == 0 &&
              kTimeTable[3] % kTimeTable[0] == 0);
// Brightness by dim-level index; 8 is dark.
constexpr int kDimLevels[] = {7, 5, 3, 1, 8};
constexpr int kDimLevelOther = 1;
constexpr int kDark = 8;
constexpr int kMaxBrightness = 7;

std::atomic<CPowerManagement*> g_instance{nullptr};

// Set while the thread holds the command executive's lock and so must not wait for
// the user-interface thread.
thread_local int t_postOnly = 0;

struct CPostOnly
{
    CPostOnly() { ++t_postOnly; }
    ~CPostOnly() { --t_postOnly; }
    CPostOnly(const CPostOnly&) = delete;
    CPostOnly& operator=(const CPostOnly&) = delete;
};

// The data manager never changes once made.
CDataManager* DM()
{
    static CDataManager* const dm = CDataManager::GetInstance();
    return dm;
}

// Read on every interrupt: the element itself, found once.
T_PWR_MGMT_STATE State()
{
    static CElementObject<T_PWR_MGMT_STATE>* const state =
        DM()->LookupAs<T_PWR_MGMT_STATE>(2, CString(L"PWRMGMTSTATE"));
    return state ? state->GetValue() : DM()->GetPwrMgmtState();
}
void SetState(T_PWR_MGMT_STATE s)
{
    DM()->SetPwrMgmtState(s);
}

// The battery or the mains set, chosen on every call.
int BacklightPowerIndex()
{
    return DM()->IsOnBattery() ? DM()->GetBatBacklightPower() : DM()->GetACBacklightPower();
}
int ShutdownIndex()
{
    return DM()->IsOnBattery() ? DM()->GetBatShutdown() : DM()->GetACShutdown();
}
int BacklightLevelIndex()
{
    return DM()->IsOnBattery() ? DM()->GetBatBacklightLevel() : DM()->GetACBacklightLevel();
}
} // namespace

CPowerManagement* CPowerManagement::GetInstance()
{
    // Called on every interrupt: once made, no lock is taken.
    return GetNamedSingleton(g_instance, L"CPowerManagement", [] { return new CPowerManagement(); });
}

DWORD CPowerManagement::TimeTableEntry(int index)
{
    return index >= 0 && index < kTimeTableSize ? kTimeTable[index] : 0;
}

int CPowerManagement::DimLevelEntry(int index)
{
    return index >= 0 && index < static_cast<int>(sizeof(kDimLevels) / sizeof(kDimLevels[0]))
               ? kDimLevels[index]
               : kDimLevelOther;
}

void CPowerManagement::Tick()
{
    const DWORD counter = m_counter.fetch_add(1, std::memory_order_relaxed) + 1;
    const T_PWR_MGMT_STATE state = State();
    if (state == PWR_MGMT_ASLEEP)
    {
        if (counter - m_sleepMark.load(std::memory_order_relaxed) == kSleepToOff) PowerOff(0);
        return;
    }
    // Off is left only by activity: no dimming or sleeping over it.
    if (state == PWR_MGMT_OFF) return;
    // Every time is a multiple of the shortest, so only then can one be due.
    if (counter % kTimeTable[0] != 0) return;

    const int p = BacklightPowerIndex();
    const int s = ShutdownIndex();
    if (DWORD period = TimeTableEntry(p); period && counter % period == 0) Dim(p);
    // The measurement thread never waits for the user-interface thread.
    if (DWORD period = TimeTableEntry(s); period && counter % period == 0) EnterSleep(FALSE);
}

void CPowerManagement::Dim(int index)
{
    if (index < 0 || index > kNever) return;
    const int level = BacklightLevelIndex();
    if (level == m_lastDimLevel.load(std::memory_order_relaxed)) return;
    SetState(PWR_MGMT_DIMMED);
    const int b = DimLevelEntry(level);
    if (b < DM()->GetCurrBrightness() || b > kMaxBrightness)
    {
        DM()->SetCurrBrightness(b);
        if (b > kMaxBrightness) DM()->SetBacklightOn(FALSE);
    }
    m_dimmed.store(TRUE, std::memory_order_relaxed);
    m_lastDimLevel.store(level, std::memory_order_relaxed);
}

void CPowerManagement::Sleep()
{
    EnterSleep(t_postOnly == 0 ? TRUE : FALSE);
}

void CPowerManagement::EnterSleep(BOOL wait)
{
    m_sleepMark.store(m_counter.load(std::memory_order_relaxed), std::memory_order_relaxed);
    SetState(PWR_MGMT_ASLEEP);
    SwitchView(kStandbyView, wait);
}

void CPowerManagement::PowerOff(int index)
{
    if (index < 0 || index >= kNever || State() == PWR_MGMT_OFF) return;
    SetState(PWR_MGMT_OFF);
    DM()->SetCurrBrightness(kDark);
    DM()->SetBacklightOn(FALSE);
    CHousekeeping::Trigger();
}

void CPowerManagement::OnActivity()
{
    m_counter.store(0, std::memory_order_relaxed);
    m_sleepMark.store(0, std::memory_order_relaxed);
    const T_PWR_MGMT_STATE state = State();
    if (state == PWR_MGMT_OFF || state == PWR_MGMT_ASLEEP) Wake();
    if (m_dimmed.load(std::memory_order_relaxed))
    {
        const int current = DM()->GetCurrBrightness();
        const int dflt = DM()->GetDfltBrightness();
        if (dflt > current || current == kDark) DM()->SetCurrBrightness(dflt);
        SetState(PWR_MGMT_ON);
        DM()->SetBacklightOn(TRUE);
        m_dimmed.store(FALSE, std::memory_order_relaxed);
        m_lastDimLevel.store(0, std::memory_order_relaxed);
    }
}

void CPowerManagement::Wake()
{
    DM()->SetCurrBrightness(DM()->GetDfltBrightness());
    SetState(PWR_MGMT_ON);
    SwitchView(kMeasurementView, t_postOnly == 0 ? TRUE : FALSE);
    DM()->SetBacklightOn(TRUE);
}

void CPowerManagement::OnRemoteActivity()
{
    CPostOnly postOnly;
    GetInstance()->OnActivity();
}

void CPowerManagement::SwitchView(int view, BOOL wait)
{
    if (wait)
        SendSwitchView(view);
    else
        PostSwitchView(view);
}
