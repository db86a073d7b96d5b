/*
 * Reads and sets detector, RMS, thermopile, backlight and time-out values, and runs the thread
 * that streams readings. Most commands go to the data manager by channel; the head times and
 * CDetImage work on the head's record. Streaming is steered by the data manager's enabled flag and
 * by m_generation: ExecuteCommand sets both before it creates the thread, and the thread checks
 * both before each line. The SStream block passes from the command to the thread, which deletes
 * it.
 */
#include "remote/commands/DetectorCommands.h"

#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "remote/CommandExecutive.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The instrument's integers are 32 bits wide: a longer number saturates as it would
// there, and an unsigned setting takes the 32-bit pattern (-1 is 4294967295).
int Int32(long n)
{
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}
unsigned int UInt32(long n)
{
    return static_cast<unsigned int>(Int32(n));
}

// 2 pi and its reciprocal, used as a pair: 10 Hz is stored as 62.83 and comes back as 10.00.
constexpr double kRadPerHz = 6.2831853072;
constexpr double kHzPerRad = 0.1591549431;
constexpr DWORD kStreamPeriodMs = 50;
} // namespace

void CHeadTimeCommand::Execute(CRawCommand* raw, Getter get, Setter set)
{
    // The record is looked up before the parameter is checked, so without a head even a malformed
    // set form reports the missing detector.
    CDetectorData* det = DM()->GetDetectorData(GetChannel(raw));
    if (!det) return ReportError(ERR_NO_DETECTOR);
    if (raw->IsQuery())
        return Reply(raw, CString::Formatted(L"%0.6f", static_cast<double>((det->*get)())));
    float x = 0.0f;
    if (!CheckedFloat(raw, x)) return;
    (det->*set)(x, TRUE);
}

void CDetTimeConstant::ExecuteCommand(CRawCommand* raw)
{
    Execute(raw, &CDetectorData::GetTimeConstant, &CDetectorData::SetTimeConstant);
}

void CDetRiseTime::ExecuteCommand(CRawCommand* raw)
{
    Execute(raw, &CDetectorData::GetRiseTime, &CDetectorData::SetRiseTime);
}

void CDetFallTime::ExecuteCommand(CRawCommand* raw)
{
    Execute(raw, &CDetectorData::GetFallTime, &CDetectorData::SetFallTime);
}

void CDetType::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetDetectorType(ch));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    // No range test here; a number beyond 32 bits is held at the nearest limit.
    DM()->SetDetectorType(ch, Int32(n));
}

void CDetImage::ExecuteCommand(CRawCommand* raw)
{
    // Without a record neither form does anything, not even report.
    CDetectorData* det = DM()->GetDetectorData(GetChannel(raw));
    if (!det) return;
    if (raw->IsQuery()) return ReplyInt(raw, det->IsValid() ? 1 : 0);
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    det->SetValid(n ? TRUE : FALSE);
}

void CDetTimeDelay::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetDetTimeDly(ch));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    DM()->SetDetTimeDly(ch, Int32(n));
}

// ---------------------------------------------------------------- streaming

struct CStreamPower::SStream
{
    CStreamPower* command;
    // The value of m_generation at this start; the thread runs only as long as the two are equal.
    unsigned generation;
    int source;
};

void CStreamPower::ExecuteCommand(CRawCommand* raw)
{
    // Set before the form is even looked at, so a query or a refused set also moves a running
    // stream to this channel.
    m_channel = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetStreamingEnabled());
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    const int enabled = DM()->GetStreamingEnabled();
    // A second start is refused while the flag is set, which keeps the running stream and its port
    // as they are.
    if (n == 1 && enabled) return ReportError(ERR_SYNTAX);
    if (!CheckRange(n == 0 || n == 1)) return;
    // Only clears the flag and does not wait. The thread sees it after its current sleep, so one
    // line already under way may still go out.
    if (n == 0) return DM()->SetStreamingEnabled(0);

    // Raising the count here retires an older thread that is still asleep. The block is on the
    // heap because the thread uses it after this method has returned.
    auto* stream = new SStream{this, ++m_generation, raw->GetPort()};
    // Must come before CreateThread: the new thread tests the flag at once and would end if it
    // were still 0.
    DM()->SetStreamingEnabled(1);
    HANDLE thread = CreateThread(nullptr, 0, &StreamThreadProc, stream, 0, nullptr);
    if (!thread)
    {
        // No thread has taken the block over, so it is freed here.
        delete stream;
        // Left at 1, the flag would make the next start fail as already running.
        DM()->SetStreamingEnabled(0);
        return;
    }
    // Closing the handle of the previous thread does not stop that thread; it only gives up this
    // object's hold on it. GetStreamThread returns the newest handle from here on.
    if (m_thread) CloseHandle(m_thread);
    m_thread = thread;
}

DWORD CStreamPower::StreamThreadProc(LPVOID param)
{
    auto* stream = static_cast<SStream*>(param);
    CStreamPower* self = stream->command;
    CCommandExecutive* executive = CCommandExecutive::GetInstance();
    // After a stop and a start within one sleep the flag is 1 again, so the flag alone would let
    // the old thread go on. Its generation, say 1 against 2 now, ends it.
    while (DM()->GetStreamingEnabled() != 0 && self->m_generation.load() == stream->generation)
    {
        // Long enough for any double in "%E" form, such as "-1.797693E+308", with the line end and
        // the NUL.
        char line[48];
        std::snprintf(line, sizeof line, "%E\r\n",
                      static_cast<double>(DM()->GetLMV(self->m_channel)));
        executive->SendRaw(line, stream->source, TRUE);
        Sleep(kStreamPeriodMs);
    }
    delete stream;
    return 0;
}

// ---------------------------------------------------------------- RMS

void CRMSCutoffFreq::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (!DM()->GetDetectorData(ch)) return ReportError(ERR_NO_DETECTOR);
    // RMSFREQ holds the angular frequency; hosts speak Hz.
    if (raw->IsQuery())
        return Reply(raw, CString::Formatted(L"%0.2f", DM()->GetRMSFreq(ch) * kHzPerRad));
    float f = 0.0f;
    if (!CheckedFloat(raw, f)) return;
    DM()->SetRMSFreq(ch, static_cast<float>(f * kRadPerHz));
}

void CRMSWindowSize::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (!DM()->GetDetectorData(ch)) return ReportError(ERR_NO_DETECTOR);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetRMSWindow(ch));
    long n = 0;
    // The unsigned conversion also refuses negative numbers: -1 becomes 4294967295, which is above
    // 2000. 0 is accepted.
    if (!CheckedInt(raw, n) || !CheckRange(UInt32(n) <= 2000)) return;
    DM()->SetRMSWindow(ch, UInt32(n));
}

// ---------------------------------------------------------------- thermopile

void CPredictThermopile::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetThermPredict(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetThermPredict(ch, static_cast<int>(n));
}

void CAutoscaleThermopile::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetThermAutoScale(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetThermAutoScale(ch, static_cast<int>(n));
}

// ---------------------------------------------------------------- backlight, time-out

void CBacklightACPower::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetACBacklightPower());
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 4)) return;
    DM()->SetACBacklightPower(static_cast<int>(n));
    DM()->SetSettingsChanged(1); // saved with bin 1 by the periodic save
}

void CMeasurementTimeout::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    // "%d" of the 32-bit value, as the instrument prints it.
    if (raw->IsQuery()) return ReplyInt(raw, static_cast<int>(DM()->GetMeasTimeout(ch)));
    long n = 0;
    // The unsigned comparison refuses 0 to 9 but accepts negative numbers: -1 is stored as
    // 4294967295 and the query prints it as -1 again.
    if (!CheckedInt(raw, n) || !CheckRange(UInt32(n) >= 10)) return;
    DM()->SetMeasTimeout(ch, UInt32(n));
}
