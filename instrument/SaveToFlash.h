#pragma once
// Background savers: a worker thread per index that writes on request, so the
// measurement thread never waits for the flash. Index 0 and 1 write the detector-data
// file of the head on channel A or B, index 2 has settings bin 1 saved through the
// command executive ("*SAV 1" from the front panel).
#include "platform/kernel/Kernel.h"

#include <atomic>

class CSaveToFlash
{
public:
    static constexpr int kSavers = 3;
    static constexpr BYTE kSettingsSaver = 2;

    // The saver of an index (0..2), created on first use; nullptr for another index.
    static CSaveToFlash* GetInstance(BYTE index);
    virtual ~CSaveToFlash();
    CSaveToFlash(const CSaveToFlash&) = delete;
    CSaveToFlash& operator=(const CSaveToFlash&) = delete;

    // Requests one save. A request made while one is pending is covered by it (a
    // save writes the values current when it runs): FALSE then.
    BOOL Trigger();

    BYTE GetIndex() const { return m_index; }
    // Saves this saver has finished.
    DWORD GetSaveCount() const { return m_saves.load(); }
    // TRUE while the worker waits for a request, with none pending (tests).
    BOOL IsWaiting() const;

private:
    explicit CSaveToFlash(BYTE index);
    static DWORD ThreadProc(LPVOID param);
    void Save();

    HANDLE m_hSemaphore = nullptr;
    HANDLE m_hThread = nullptr;
    BYTE m_index;
    std::atomic<DWORD> m_saves{0};
};
