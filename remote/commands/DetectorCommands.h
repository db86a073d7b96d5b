#pragma once
// The "PM" folder's detector-head facts, streaming of the reading, RMS window and
// cut-off, thermopile prediction and autoscale, the mains backlight time-out and the
// measurement time-out.
#include "remote/commands/CommandChecks.h"

#include <atomic>

class CDetectorData;

// A time of the head's record ("%0.6f"); both forms need the record (218 without one),
// and a change is remembered in the head's file whatever the source.
class CHeadTimeCommand : public CSettingCommand
{
protected:
    using Getter = float (CDetectorData::*)() const;
    using Setter = void (CDetectorData::*)(float, BOOL);
    void Execute(CRawCommand* raw, Getter get, Setter set);
};

#define ZE_DECLARE_HEAD_TIME(Name)                                                                 \
    class Name : public CHeadTimeCommand                                                           \
    {                                                                                              \
    public:                                                                                        \
        void ExecuteCommand(CRawCommand* raw) override;                                            \
    };
ZE_DECLARE_HEAD_TIME(CDetTimeConstant)
ZE_DECLARE_HEAD_TIME(CDetRiseTime)
ZE_DECLARE_HEAD_TIME(CDetFallTime)
#undef ZE_DECLARE_HEAD_TIME

ZE_DECLARE_COMMAND(CDetType)
ZE_DECLARE_COMMAND(CDetImage)
ZE_DECLARE_COMMAND(CDetTimeDelay)
ZE_DECLARE_COMMAND(CRMSCutoffFreq)
ZE_DECLARE_COMMAND(CRMSWindowSize)
ZE_DECLARE_COMMAND(CPredictThermopile)
ZE_DECLARE_COMMAND(CAutoscaleThermopile)
ZE_DECLARE_COMMAND(CBacklightACPower)
ZE_DECLARE_COMMAND(CMeasurementTimeout)

// "PM:STREAM": while STREAMINGENABLED is set, a thread of its own writes the reading
// of the streamed channel to the starting source's port about 20 times a second,
// outside the reply mechanism.
class CStreamPower : public CSettingCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override;

    // The thread of the last start (null before the first), for waiting on its end.
    HANDLE GetStreamThread() const { return m_thread; }

private:
    struct SStream;
    static DWORD StreamThreadProc(LPVOID param);

    // Any "PM:STREAM" moves the stream to its source's current channel.
    std::atomic<int> m_channel{0};
    // Counts the starts: a thread whose start is no longer the newest ends, so a
    // quick stop and start never leaves two threads streaming.
    std::atomic<unsigned> m_generation{0};
    HANDLE m_thread = nullptr;
};
