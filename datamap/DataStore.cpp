#include "datamap/DataStore.h"

#include "datamap/DataManager.h"
#include "datamap/MeasurementFile.h"
#include "datamap/ModeUnitTables.h"
#include "datamap/QuorException.h"
#include "instrument/DetectorData.h"

#include <cfloat>
#include <cmath>

namespace
{
std::atomic<CDataStore::FileWriter> g_fileWriter{&CMeasurementFile::SaveStore};

// The texts held until the first start with a detector; each index is the same one that TakeHeader
// fills.
const wchar_t* const kHeaderPrefixes[CDataStore::kHeaderLines] = {
    L"Detector Model: ",    L"Detector SN: ", L"Meter Model: ",    L"Wavelength: ",
    L"Attenuator Status: ", L"Range Mode: ",  L"Store Interval: ", L"Analog Filter: ",
    L"Digital Filter: ",    L"Mode: ",        L"Responsivity: ",
};

const wchar_t* const kAnalogFilterNames[] = {L"None", L"250kHz", L"12.5kHz", L"1kHz", L"5Hz"};

// Indexed by mode minus 1, since mode 0 has no entry here.
const wchar_t* const kModeNames[] = {
    L"CW Continuous", L"CW Single",        L"CW Integrate", L"Pk-Pk Continuous",
    L"Pk-Pk Single",  L"Pulse Continuous", L"Pulse Single", L"RMS",
};

// Holds the critical section for a scope, so early returns release it too. The same thread may
// enter again, which Stop relies on.
class CLock
{
public:
    explicit CLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CLock() { LeaveCriticalSection(m_cs); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// Relaxed access makes each single value whole but gives no order between values; a consistent set
// needs the lock.
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

void CDataStore::SetFileWriter(FileWriter writer)
{
    g_fileWriter.store(writer);
}

CDataStore::CDataStore(int channel, CDataManager* owner) : m_channel(channel), m_owner(owner)
{
    for (int i = 0; i < kHeaderLines; ++i)
        m_header[i] = kHeaderPrefixes[i];
    InitializeCriticalSection(&m_lock);
    // Starts at 0 so that the thread sleeps until the first request; the maximum of 1 lets one
    // request wait while a save is running.
    m_hSaveSemaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    if (m_hSaveSemaphore)
        m_hSaveThread = CreateThread(nullptr, 0, &CDataStore::SaveThreadProc, this, 0, nullptr);
    if (!m_hSaveThread)
    {
        // The destructor does not run when a constructor throws, so what was already created is
        // released here.
        if (m_hSaveSemaphore) CloseHandle(m_hSaveSemaphore);
        DeleteCriticalSection(&m_lock);
        throw CQuorException(L"CDataStore", L"CDataStore()", L"Failed to create Save Thread");
    }
    SetThreadPriority(m_hSaveThread, THREAD_PRIORITY_NORMAL);
}

CDataStore::~CDataStore()
{
    // The device never destroys a store; a test-made one ends its save thread here.
    m_quit.store(true);
    // The quit flag is set first, so the woken thread sees it. If a save request is already
    // pending this release fails, but that request wakes the thread just the same, and it quits
    // without saving.
    ReleaseSemaphore(m_hSaveSemaphore, 1, nullptr);
    // The thread uses the semaphore and this object, so it must have ended before they go.
    WaitForSingleObject(m_hSaveThread, INFINITE);
    CloseHandle(m_hSaveThread);
    CloseHandle(m_hSaveSemaphore);
    DeleteCriticalSection(&m_lock);
}

CDataManager* CDataStore::GetOwner() const
{
    return m_owner ? m_owner : CDataManager::GetInstance();
}

DWORD CDataStore::SaveThreadProc(LPVOID param)
{
    auto* self = static_cast<CDataStore*>(param);
    for (;;)
    {
        WaitForSingleObject(self->m_hSaveSemaphore, INFINITE);
        if (self->m_quit.load()) return 0;
        self->SaveToFile();
    }
}

void CDataStore::SaveToFile()
{
    if (auto writer = g_fileWriter.load()) writer(*this);
}

void CDataStore::RequestSave()
{
    ReleaseSemaphore(m_hSaveSemaphore, 1, nullptr);
}

// Runs under the lock from the reading counter to the last position update. The counter also
// advances while not recording and is not reset by Clear, so with an interval of 3 the first
// sample after a start can be the first, second or third reading.
void CDataStore::AddSample(float x)
{
    CLock lock(&m_lock);
    ++m_readingCounter;
    if (m_readingCounter % m_interval.load(kRelaxed) != 0) return;
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected along with FLT_MAX.
    if (!m_recording.load(kRelaxed) || !(x < FLT_MAX)) return;
    // A stop of an empty store leaves no position to write.
    const unsigned int cap = m_capacity.load(kRelaxed);
    if (cap == 0) return;
    const bool ring = m_continuous.load(kRelaxed) != 0;
    unsigned int count = m_count.load(kRelaxed);
    unsigned int write = m_write.load(kRelaxed);
    // A full fill-once store ends its recording here and drops the reading; a ring goes on and
    // overwrites.
    if (!ring && (count >= cap || write >= cap))
    {
        m_recording.store(0, kRelaxed);
        return;
    }
    m_newData.store(1, kRelaxed);
    if (count < cap) m_count.store(++count, kRelaxed);
    // The capacity can have shrunk under a ring (a smaller size, a switch from a full
    // fill-once store): keep every position inside it.
    if (write >= cap) write %= cap;
    m_samples[write].store(x, kRelaxed);
    ++write;
    if (ring)
    {
        // A full ring's oldest sample is the one the next sample overwrites.
        write %= cap;
        // With a capacity of 4, the fifth sample goes to slot 0 and both write and oldest become
        // 1, so reading from oldest gives slots 1, 2, 3, 0.
        if (count >= cap) m_oldest.store(write, kRelaxed);
    }
    m_write.store(write, kRelaxed);
    if (!ring && count == cap) m_recording.store(0, kRelaxed);
}

void CDataStore::SetRecording(int on)
{
    CDataManager* dm = nullptr;
    {
        CLock lock(&m_lock);
        // A stop, or a start while already started, only stores the flag; capacity, units and
        // header keep what the last start took.
        if (on == 0 || on == m_recording.load(kRelaxed))
        {
            m_recording.store(on, kRelaxed);
            return;
        }
        // Undoes the shrinking done by Stop: a store stopped at 120 of 10000 gets its 10000 back
        // and goes on filling from slot 120.
        m_capacity.store(m_size.load(kRelaxed), kRelaxed);
        dm = GetOwner();
        m_units.store(dm->GetUnits(m_channel), kRelaxed);
    }
    if (!dm->GetDetectorData(m_channel))
    {
        std::lock_guard text(m_textLock);
        m_header[0] = L"No Detector";
        m_header[1] = L"No Detector";
        return;
    }
    // The header is taken before the flag is set, so no sample of this recording is added ahead of
    // it.
    TakeHeader(dm);
    m_recording.store(on, kRelaxed);
}

void CDataStore::TakeHeader(CDataManager* dm)
{
    const int ch = m_channel;
    CDetectorData* det = dm->GetDetectorData(ch);
    const int wl = dm->GetWL(ch);
    const int att = dm->GetAttenuator(ch);
    const int filter = dm->GetAnalogFilter(ch);
    const int mode = dm->GetMode(ch);
    CString lines[kHeaderLines];
    lines[0] = CString(L"Detector Model: ") + det->GetModel();
    lines[1] = CString(L"Detector SN: ") + det->GetSerNumber();
    lines[2].Format(L"IDN: %s", dm->GetIdentity());
    lines[3].Format(L"Wavelength: %d", wl);
    lines[4] = att != 0 ? L"Attenuator Status: On" : L"Attenuator Status: Off";
    lines[5] = dm->GetRangeMode(ch) != RANGEMODE_MANUAL ? L"Range Mode: Auto" : L"Range Mode: Manual";
    lines[6].Format(L"Store Interval: %d", GetStoreInterval());
    lines[7] = CString(L"Analog Filter: ") +
               (filter >= I2C_FILTER_NONE && filter <= I2C_FILTER_5HZ ? kAnalogFilterNames[filter] : L"Unknown");
    lines[8].Format(L"Digital Filter: %d", dm->GetDigitalFilter(ch));
    lines[9] = CString(L"Mode: ") + (IsMeasurementMode(mode) ? kModeNames[mode - MODE_CW_CONTINUOUS] : L"Invalid");
    const double resp = det->GetResponsivity(static_cast<short>(wl), att != 0 ? TRUE : FALSE);
    lines[10].Format(L"Responsivity: %E", resp);
    std::lock_guard text(m_textLock);
    for (int i = 0; i < kHeaderLines; ++i)
        m_header[i] = lines[i];
}

void CDataStore::SetSize(unsigned int n)
{
    CLock lock(&m_lock);
    m_size.store(n == 0 ? kDefaultSize : (n > kMaxSamples ? kMaxSamples : n), kRelaxed);
}

void CDataStore::SetStoreInterval(unsigned int n)
{
    CLock lock(&m_lock);
    // AddSample divides by the interval, so it must not become 0.
    m_interval.store(n == 0 ? 1 : n, kRelaxed);
}

BOOL CDataStore::IsPartlyFilled() const
{
    const unsigned int count = GetCount();
    return count > 0 && count < GetCapacity();
}

WORD CDataStore::GetPercentFull() const
{
    const unsigned int cap = GetCapacity();
    if (cap == 0) return 0;
    // Rounds down: 9999 of 10000 gives 99.
    return static_cast<WORD>(100ull * GetCount() / cap);
}

// Maps age to slot: with capacity 4 and oldest 3, sample 2 is in slot 1. The test for 0 protects
// the modulo.
float CDataStore::SampleAt(unsigned int i) const
{
    const unsigned int cap = m_capacity.load(kRelaxed);
    if (cap == 0) return 0.0f;
    return m_samples[(m_oldest.load(kRelaxed) + i) % cap].load(kRelaxed);
}

float CDataStore::GetAt(unsigned int i) const
{
    const unsigned int count = GetCount();
    return SampleAt(i > count ? count : i);
}

// The fractional position is kept and only cut down for the index: a step of 2.5 reads offsets 0,
// 2, 5, 7. The buffer must have room for n values; n is cut to the count, and a start above the
// count becomes 0.
unsigned int CDataStore::CopyDecimated(float* out, unsigned int n, unsigned int start, float step)
{
    CLock lock(&m_lock);
    const unsigned int count = m_count.load(kRelaxed);
    if (start > count) start = 0;
    if (n > count) n = count;
    float pos = 0.0f;
    for (unsigned int k = 0; k < n; ++k)
    {
        out[k] = SampleAt(start + static_cast<unsigned int>(pos));
        pos += step;
    }
    return n;
}

void CDataStore::ComputeStatistics()
{
    if (!m_newData.load(kRelaxed) || m_count.load(kRelaxed) == 0) return;
    CLock lock(&m_lock);
    const unsigned int count = m_count.load(kRelaxed);
    if (count == 0) return;
    if (count == 1)
    {
        const float x = SampleAt(0);
        m_max.store(x, kRelaxed);
        m_min.store(x, kRelaxed);
        m_mean.store(x, kRelaxed);
        m_sumSq.store(0.0f, kRelaxed);
        m_statCount.store(1, kRelaxed);
    }
    else
    {
        float hi = -FLT_MAX;
        float lo = FLT_MAX;
        // Sums in double: a float sum of many readings drifts off their mean.
        double sum = 0.0;
        for (unsigned int i = 0; i < count; ++i)
        {
            const float x = SampleAt(i);
            if (x > hi) hi = x;
            if (x < lo) lo = x;
            sum += x;
        }
        const double mean = sum / count;
        double ss = 0.0;
        double sd = 0.0;
        for (unsigned int i = 0; i < count; ++i)
        {
            const double d = SampleAt(i) - mean;
            ss += d * d;
            sd += d;
        }
        m_max.store(hi, kRelaxed);
        m_min.store(lo, kRelaxed);
        m_mean.store(static_cast<float>(mean), kRelaxed);
        m_sumSq.store(static_cast<float>(ss - sd * sd / count), kRelaxed);
        m_statCount.store(count, kRelaxed);
    }
    m_newData.store(0, kRelaxed);
}

float CDataStore::GetMax() const
{
    // Clear leaves -FLT_MAX in the maximum; the count test hides it until statistics have been
    // computed.
    return m_statCount.load(kRelaxed) ? m_max.load(kRelaxed) : 0.0f;
}

float CDataStore::GetMin() const
{
    return m_statCount.load(kRelaxed) ? m_min.load(kRelaxed) : 0.0f;
}

float CDataStore::GetMean() const
{
    return m_statCount.load(kRelaxed) ? m_mean.load(kRelaxed) : 0.0f;
}

float CDataStore::GetRange() const
{
    return m_statCount.load(kRelaxed) ? std::fabs(m_max.load(kRelaxed) - m_min.load(kRelaxed))
                                      : 0.0f;
}

// Worked out at the call from the last sum of squares, under the lock so that sum and count belong
// to the same run. A sum of 5 over 4 samples gives the root of 5/3, about 1.29; fewer than two
// samples give 0.
float CDataStore::GetStdDev()
{
    CLock lock(&m_lock);
    const unsigned int n = m_statCount.load(kRelaxed);
    // Rounding can leave the sum of squares of steady readings just below 0.
    const float s = m_sumSq.load(kRelaxed);
    const float sd = n >= 2 && s > 0.0f ? std::sqrt(s / static_cast<float>(n - 1)) : 0.0f;
    m_stdDev.store(sd, kRelaxed);
    return sd;
}

void CDataStore::Clear()
{
    CDataManager* dm = GetOwner();
    CLock lock(&m_lock);
    dm->SetBufferLevel(m_channel, 0.0f);
    m_max.store(-FLT_MAX, kRelaxed);
    m_min.store(FLT_MAX, kRelaxed);
    m_mean.store(0.0f, kRelaxed);
    m_stdDev.store(0.0f, kRelaxed);
    m_sumSq.store(0.0f, kRelaxed);
    m_statCount.store(0, kRelaxed);
    m_oldest.store(0, kRelaxed);
    m_write.store(0, kRelaxed);
    m_count.store(0, kRelaxed);
    m_capacity.store(m_size.load(kRelaxed), kRelaxed);
}

void CDataStore::Stop()
{
    CLock lock(&m_lock);
    // Enters the lock a second time on this thread. With 0 it returns before any detector or
    // header work.
    SetRecording(0);
    // An empty store gets capacity 0 and takes no samples until a clear or start restores the
    // size.
    m_capacity.store(m_count.load(kRelaxed), kRelaxed);
}

CString CDataStore::GetHeaderLine(int i) const
{
    if (i < 0 || i >= kHeaderLines) return CString();
    std::lock_guard text(m_textLock);
    return m_header[i];
}

CString CDataStore::GetSavedHint() const
{
    std::lock_guard text(m_textLock);
    return m_savedHint;
}

void CDataStore::SetSavedHint(CString text)
{
    // The text came in by value, so only the move happens under the lock.
    std::lock_guard lock(m_textLock);
    m_savedHint = std::move(text);
}
