#pragma once
// One channel's store of up to 250,000 readings: filled once until full or as a ring
// that keeps the newest, thinned by a store interval, with statistics of its contents,
// evenly spaced copies for the strip chart and a save thread that writes it out.
//
// Every change of the positions, the count and the statistics happens under the
// store's lock, so a clear, a size change, a start or a stop on another thread never
// meets a sample half added. Values that other threads read without the lock (the
// getters, the samples read by the file writer) are relaxed atomics.
#include "datamap/DataTypes.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <atomic>
#include <mutex>

class CDataManager;

class CDataStore
{
public:
    static constexpr unsigned int kMaxSamples = 250000;
    static constexpr unsigned int kDefaultSize = 10000;
    static constexpr int kHeaderLines = 11;

    // The body of the save: writes the store's measurement file (by default the
    // measurement-file writer; null: a save request is served by doing nothing).
    using FileWriter = void (*)(CDataStore& store);
    static void SetFileWriter(FileWriter writer);

    // owner: the data manager whose keys the store reads (null: the singleton).
    explicit CDataStore(int channel, CDataManager* owner = nullptr);
    virtual ~CDataStore();
    CDataStore(const CDataStore&) = delete;
    CDataStore& operator=(const CDataStore&) = delete;

    // Offers one reading (thinned by the interval; FLT_MAX is counted, not stored).
    void AddSample(float x);

    // A start takes the capacity from the size, the units and the header; without a
    // detector head it does not start.
    void SetRecording(int on);
    int IsRecording() const { return m_recording.load(std::memory_order_relaxed); }
    void SetContinuous(int on) { m_continuous.store(on, std::memory_order_relaxed); }
    int IsContinuous() const { return m_continuous.load(std::memory_order_relaxed); }
    // 0 gives 10000, above 250000 gives 250000; the capacity follows at the next
    // clear or start.
    void SetSize(unsigned int n);
    unsigned int GetSize() const { return m_size.load(std::memory_order_relaxed); }
    // 0 is taken as 1.
    void SetStoreInterval(unsigned int n);
    unsigned int GetStoreInterval() const { return m_interval.load(std::memory_order_relaxed); }

    unsigned int GetCount() const { return m_count.load(std::memory_order_relaxed); }
    unsigned int GetCapacity() const { return m_capacity.load(std::memory_order_relaxed); }
    BOOL IsPartlyFilled() const;
    // 100 x count / capacity, 0 while the capacity is 0.
    WORD GetPercentFull() const;
    // The i-th oldest sample (i above the count is taken as the count).
    float GetAt(unsigned int i) const;
    // n samples from the start-th oldest, step apart; returns the number copied.
    unsigned int CopyDecimated(float* out, unsigned int n, unsigned int start, float step);

    void ComputeStatistics();
    float GetMax() const;
    float GetMin() const;
    float GetMean() const;
    float GetRange() const;
    // Sample standard deviation (n - 1) of the last statistics run.
    float GetStdDev();

    // Empties the store (positions, count, statistics, BUFFERLEVEL) with the capacity
    // of the current size; samples, mode, interval and recording are kept.
    void Clear();
    // Stops recording; the capacity becomes the count, so the store is full.
    void Stop();

    // Has the save thread write the file; a request while one is pending is lost.
    void RequestSave();
    void Save() { RequestSave(); }
    // Sends the header and the samples first to last (from 0, the oldest; only last
    // when first is not below it) to the port of a command source, raw.
    void SendRange(unsigned int first, unsigned int last, int port) const;

    unsigned int GetStoreRateUnits() const { return m_rateUnits.load(std::memory_order_relaxed); }
    void SetStoreRateUnits(unsigned int i) { m_rateUnits.store(i, std::memory_order_relaxed); }
    unsigned int GetStoreTimeUnits() const { return m_timeUnits.load(std::memory_order_relaxed); }
    void SetStoreTimeUnits(unsigned int i) { m_timeUnits.store(i, std::memory_order_relaxed); }

    // For the file writer: the header taken at the start of recording, the units
    // captured then, the channel and the status text to put back when done.
    CString GetHeaderLine(int i) const;
    enumUnitType GetUnits() const { return m_units.load(std::memory_order_relaxed); }
    int GetChannel() const { return m_channel; }
    CString GetSavedHint() const;
    void SetSavedHint(CString text);
    CDataManager* GetOwner() const;

private:
    static DWORD SaveThreadProc(LPVOID param);
    void SaveToFile();
    void TakeHeader(CDataManager* dm);
    float SampleAt(unsigned int i) const;

    std::atomic<float> m_max{0};
    std::atomic<float> m_min{0};
    std::atomic<float> m_mean{0};
    std::atomic<float> m_stdDev{0};
    std::atomic<float> m_sumSq{0};
    std::atomic<unsigned int> m_statCount{0};
    std::atomic<unsigned int> m_oldest{0};
    std::atomic<unsigned int> m_write{0};
    std::atomic<unsigned int> m_count{0};
    std::atomic<unsigned int> m_capacity{0};
    std::atomic<unsigned int> m_size{kDefaultSize};
    std::atomic<float> m_samples[kMaxSamples];
    std::atomic<int> m_recording{0};
    std::atomic<int> m_continuous{0};
    std::atomic<enumUnitType> m_units{UNITS_AMPS};
    const int m_channel;
    std::atomic<unsigned int> m_interval{1};
    unsigned int m_readingCounter = 0;
    std::atomic<unsigned int> m_rateUnits{0};
    std::atomic<unsigned int> m_timeUnits{0};
    HANDLE m_hSaveThread = nullptr;
    mutable std::mutex m_textLock; // header lines and saved hint
    CString m_header[kHeaderLines];
    CString m_savedHint{L" "};
    std::atomic<int> m_newData{0};
    HANDLE m_hSaveSemaphore = nullptr;
    mutable CRITICAL_SECTION m_lock;

    CDataManager* const m_owner;
    std::atomic<bool> m_quit{false};
};
