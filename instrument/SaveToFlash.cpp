#include "instrument/SaveToFlash.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/DetectorData.h"
#include "instrument/FlashInterface.h"
#include "remote/CommandExecutive.h"
#include "ui/shell/ViewMessages.h"

#include <mutex>

namespace
{
constexpr int kFlashPriority = 254;

std::atomic<CSaveToFlash*> g_savers[CSaveToFlash::kSavers] = {};
std::mutex g_createLock;
} // namespace

CSaveToFlash* CSaveToFlash::GetInstance(BYTE index)
{
    if (index >= kSavers) return nullptr;
    if (CSaveToFlash* saver = g_savers[index].load()) return saver;
    std::lock_guard<std::mutex> guard(g_createLock);
    // Checked again under the lock, since another thread may have made the saver meanwhile. If the
    // constructor throws, the slot stays empty and a later call tries again.
    if (!g_savers[index].load()) g_savers[index].store(new CSaveToFlash(index));
    return g_savers[index].load();
}

CSaveToFlash::CSaveToFlash(BYTE index) : m_index(index)
{
    // The maximum count of 1 lets a trigger during a save queue one more; further triggers fail
    // until the thread takes it.
    m_hSemaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    if (!m_hSemaphore)
        throw CQuorException(L"CSaveToFlash", L"CSaveToFlash()",
                             L"Failed to create SaveToFlash semaphore");
    m_hThread = CreateThread(nullptr, 0, &CSaveToFlash::ThreadProc, this, 0, nullptr);
    if (!m_hThread)
    {
        // A constructor that throws gets no destructor call, so the semaphore is closed here.
        CloseHandle(m_hSemaphore);
        m_hSemaphore = nullptr;
        throw CQuorException(L"CSaveToFlash", L"CSaveToFlash()",
                             L"Failed to create SaveToFlash thread");
    }
}

// Savers live for the process; their threads never end.
CSaveToFlash::~CSaveToFlash() = default;

BOOL CSaveToFlash::Trigger()
{
    return ReleaseSemaphore(m_hSemaphore, 1, nullptr);
}

BOOL CSaveToFlash::IsWaiting() const
{
    return platform::kernel::WaitingThreads(m_hSemaphore) == 1 ? TRUE : FALSE;
}

DWORD CSaveToFlash::ThreadProc(LPVOID param)
{
    auto* self = static_cast<CSaveToFlash*>(param);
    for (;;)
    {
        WaitForSingleObject(self->m_hSemaphore, INFINITE);
        self->Save();
        self->m_saves.fetch_add(1);
    }
    return 0;
}

void CSaveToFlash::Save()
{
    CDataManager* dm = CDataManager::GetInstance();
    // The measurement thread runs just above idle while the flash is written.
    dm->SetMeasPriority(kFlashPriority);
    if (m_index < kSettingsSaver)
    {
        if (CDetectorData* record = dm->GetDetectorData(m_index))
            CFlashInterface::SaveDetectorFile(record);
    }
    else
    {
        CCommandExecutive* exec = CCommandExecutive::GetInstance();
        exec->Lock();
        exec->Submit(CString(L"*SAV 1"), COMM_PORT_LOCAL);
        exec->Unlock();
    }
    dm->SetMeasPriority(CurrentViewPriority());
}
