#include "instrument/AnalogBoard.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/AmplifierData.h"
#include "instrument/EepromPort.h"
#include "instrument/I2CInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
std::mutex g_instanceLock;
CAnalogBoard* g_instances[2] = {nullptr, nullptr};

enum class Act
{
    TrimU54A,        // a: code
    TrimU54B,        // a: code
    Pot2D,           // a: both wipers
    Amp,             // a: amplifier mode
    Filter,          // a: analog filter
    Impedance,       // a: input impedance
    Range,           // a: range
    Output,          // a: analog output
    StoreOutput,     // present U54B as output offset a
    StoreInput,      // present U54A as input offset (a, b)
    InputOffsetsMid, // input offsets (a, 3) to (a, 7) := 127
};

struct Action
{
    Act act;
    int a = 0;
    int b = 0;
};

using Step = std::initializer_list<Action>;

// The actions of each step, run left to right.
// clang-format off
const Step kStepTable[CAnalogBoard::kSteps] = {
    /* 0 */ {{Act::TrimU54A, 127}, {Act::TrimU54B, 127}, {Act::Pot2D, 102}, {Act::Amp, 0},
             {Act::Filter, 4}, {Act::Impedance, 2}, {Act::Range, 6}, {Act::Output, 0}},
    /* 1 */ {{Act::StoreOutput, 0}, {Act::Output, 1}},
    /* 2 */ {{Act::StoreOutput, 1}, {Act::Output, 2}},
    /* 3 */ {{Act::StoreOutput, 2}, {Act::Output, 3}},
    /* 4 */ {{Act::StoreOutput, 3}, {Act::Output, 0}, {Act::Range, 0}},
    /* 5 */ {{Act::StoreInput, 0, 0}, {Act::Range, 1}},
    /* 6 */ {{Act::StoreInput, 0, 1}, {Act::Range, 2}},
    /* 7 */
    {{Act::StoreInput, 0, 2}, {Act::InputOffsetsMid, 0}, {Act::Amp, 1}, {Act::Filter, 4},
     {Act::Impedance, 0}, {Act::Output, 0}, {Act::Range, 0}},
    /* 8 */ {{Act::StoreInput, 1, 0}, {Act::Range, 1}},
    /* 9 */ {{Act::StoreInput, 1, 1}, {Act::Range, 2}},
    /* 10 */
    {{Act::StoreInput, 1, 2}, {Act::InputOffsetsMid, 1}, {Act::Impedance, 2}, {Act::Range, 0}},
    /* 11 */ {{Act::Range, 1}},
    /* 12 */ {{Act::Range, 2}},
    /* 13 */ {{Act::Range, 3}},
    /* 14 */ {{Act::Range, 4}},
    /* 15 */ {{Act::Range, 5}},
    /* 16 */ {{Act::Amp, 0}, {Act::Range, 7}},
    /* 17 */ {{Act::Range, 6}},
    /* 18 */ {{Act::Range, 5}},
    /* 19 */ {{Act::Range, 4}},
    /* 20 */ {{Act::Range, 3}},
    /* 21 */ {{Act::Range, 2}},
    /* 22 */ {{Act::Range, 1}},
    /* 23 */ {{Act::Range, 0}},
};
// clang-format on

void Debug(const CString& s)
{
    OutputDebugString(s);
}
} // namespace

CAnalogBoard* CAnalogBoard::GetInstance(BYTE channel)
{
    if (channel > 1) return nullptr;
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (!g_instances[channel]) g_instances[channel] = new CAnalogBoard(channel);
    return g_instances[channel];
}

CAnalogBoard::CAnalogBoard(BYTE channel) : m_chan(channel)
{
    m_semaphore = CreateSemaphore(nullptr, 0, 1, nullptr);
    if (!m_semaphore)
        throw CQuorException(L"CAnalogBoard", L"CAnalogBoard()",
                             L"Failed to create analog board calibration semaphore");
    m_thread = CreateThread(nullptr, 0, CalThreadProc, this, 0, nullptr);
    if (!m_thread)
    {
        CloseHandle(m_semaphore);
        m_semaphore = nullptr;
        throw CQuorException(L"CAnalogBoard", L"CAnalogBoard()",
                             L"Failed to create analog board calibration thread");
    }
}

// ---- steps ---------------------------------------------------------------------

void CAnalogBoard::SetCalState(int step)
{
    {
        std::lock_guard<std::mutex> l(m_lock);
        m_step = step;
        ++m_requested;
        // Not ready from the request on, so a host polling right away cannot take
        // the previous step's state for this one.
        m_ready = 0;
    }
    CDataManager::GetInstance()->SetCalibration(step == -1 ? 0 : 1);
    // A step already pending keeps the semaphore signalled; the thread then takes
    // whatever step was set last.
    ReleaseSemaphore(m_semaphore, 1, nullptr);
}

int CAnalogBoard::GetCalState() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_step;
}

BYTE CAnalogBoard::IsCalReady() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_ready;
}

void CAnalogBoard::WaitUntilIdle()
{
    std::unique_lock<std::mutex> l(m_lock);
    m_idle.wait(l, [this] { return m_handled == m_requested; });
}

DWORD CAnalogBoard::CalThreadProc(LPVOID param)
{
    auto* self = static_cast<CAnalogBoard*>(param);
    for (;;)
    {
        WaitForSingleObject(self->m_semaphore, INFINITE);
        int step = -1;
        std::uint64_t request = 0;
        {
            std::lock_guard<std::mutex> l(self->m_lock);
            // A wake-up for a request that an earlier pass already applied: applying
            // it again would store the trims of the next setting as this one's.
            if (self->m_handled == self->m_requested) continue;
            step = self->m_step;
            request = self->m_requested;
            self->m_ready = 0;
        }
        self->ApplyStep(step);
        {
            std::lock_guard<std::mutex> l(self->m_lock);
            self->m_handled = request;
            if (self->m_requested == request) self->m_ready = 1;
        }
        self->m_idle.notify_all();
    }
    return 0;
}

void CAnalogBoard::ApplyStep(int step)
{
    if (step < 0 || step >= kSteps) return;
    CDataManager* dm = CDataManager::GetInstance();
    CI2CInterface* i2c = CI2CInterface::GetInstance();
    CAmplifierData* amp = CAmplifierData::GetInstance(m_chan, FALSE);
    const int ch = m_chan;
    for (const Action& x : kStepTable[step])
    {
        switch (x.act)
        {
        case Act::TrimU54A:
            i2c->SetTrimU54A(m_chan, static_cast<BYTE>(x.a));
            break;
        case Act::TrimU54B:
            i2c->SetTrimU54B(m_chan, static_cast<BYTE>(x.a));
            break;
        case Act::Pot2D:
            i2c->SetPot2DWiper1(m_chan, static_cast<BYTE>(x.a));
            i2c->SetPot2DWiper2(m_chan, static_cast<BYTE>(x.a));
            break;
        case Act::Amp:
            dm->SetAmpMode(ch, static_cast<T_I2C_AMP_MODE>(x.a));
            i2c->SetAmpMode(m_chan, static_cast<T_I2C_AMP_MODE>(x.a));
            break;
        case Act::Filter:
            dm->SetAnalogFilter(ch, static_cast<T_I2C_ANALOG_FILTER>(x.a));
            i2c->SetFilter(m_chan, x.a);
            break;
        case Act::Impedance:
            dm->SetAnalogImp(ch, static_cast<T_I2C_ANALOG_IMP>(x.a));
            i2c->SetAnalogImpedance(m_chan, x.a);
            break;
        case Act::Range:
            dm->SetRange(ch, static_cast<unsigned short>(x.a));
            i2c->SetRange(m_chan, x.a);
            break;
        case Act::Output:
            dm->SetAnalogOutput(ch, static_cast<T_I2C_ANALOG_OUTPUT>(x.a));
            i2c->SetAnalogOutput(m_chan, x.a);
            break;
        case Act::StoreOutput:
            if (amp) amp->SetOutputOffset(x.a, i2c->GetTrimU54B(m_chan));
            break;
        case Act::StoreInput:
            if (amp) amp->SetInputOffset(x.a, x.b, i2c->GetTrimU54A(m_chan));
            break;
        case Act::InputOffsetsMid:
            if (amp)
                for (int k = 3; k < CAmplifierData::kRanges; ++k)
                    amp->SetInputOffset(x.a, k, 127);
            break;
        }
    }
}

// ---- EEPROM --------------------------------------------------------------------

CString CAnalogBoard::GetCalText() const
{
    CAmplifierData* amp = CAmplifierData::GetInstance(m_chan, FALSE);
    return amp ? amp->GetEEPROMText() : CString();
}

void CAnalogBoard::SaveCalToEeprom()
{
    CAmplifierData* amp = CAmplifierData::GetInstance(m_chan, FALSE);
    if (!amp) return;
    CString line;
    line.Format(L"\n%s\n", amp->GetEEPROMText());
    Debug(line);
    // The record's own writer: EEPROM enables off, the text in the system code page
    // at offset 0, ended by a NUL so that an older, longer text's tail is not read on.
    amp->WriteEEPROMText(m_chan);
}

BOOL CAnalogBoard::SaveAM_EEpromData()
{
    if (m_chan > 1)
    {
        CString msg;
        msg.Format(L"SaveAM_EEpromData: wrong m_chan=%d \n", static_cast<int>(m_chan));
        Debug(msg);
        return 0;
    }
    const wchar_t* path = m_chan == 0 ? L"\\Hard Disk\\EE1.TXT" : L"\\Hard Disk\\EE2.TXT";
    platform::fs::File file(path, platform::fs::Access::Read);
    std::vector<char> buf(kEepromFileMax, '\0');
    std::size_t got = 0;
    if (!file.IsOpen() || !file.Read(buf.data(), buf.size(), &got))
    {
        Debug(m_chan == 0 ? CString(L"SaveAM_EEpromData: Can't open the ee1.txt file\n")
                          : CString(L"SaveAM_EEpromData: Can't open the ee2.txt file \n"));
        return 0;
    }
    Debug(m_chan == 0 ? CString(L"SaveAM_EEpromData:open the ee1.txt file\n")
                      : CString(L"SaveAM_EEpromData:open the ee2.txt file\n"));
    std::size_t len = 0;
    while (len < got && buf[len] != '\0')
        ++len;
    Debug(CString(L"SaveAM_EEpromData: Saving on AM EEprom\n"));
    // An empty file would only blank the board's calibration.
    if (len == 0) return 1;
    // A NUL after a shorter text keeps the old text's tail from being read as part of
    // it; a text that fills the EEPROM has no room for one.
    const std::size_t n = len < kEepromFileMax ? len + 1 : len;
    CEepromPort::Get().WriteBoard(m_chan, 0, reinterpret_cast<const BYTE*>(buf.data()),
                                  static_cast<UINT>(n));
    return 1;
}
