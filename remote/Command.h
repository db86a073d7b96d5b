#pragma once
// Base of every command class: one object per class, registered in the keyword
// tree, runs its body on the submitting thread under the executive's queue lock.
// A body never throws; failures become error codes (ReportError).
#include "platform/kernel/Kernel.h"
#include "remote/CommandTree.h"
#include "remote/RawCommand.h"

class CCommand : public CPathElement
{
public:
    CCommand();
    ~CCommand() override;

    virtual void ExecuteCommand(CRawCommand* raw) = 0;

    // Beeps, queues the code in the error queue and, while echo is on, sends
    // "code,message" to "COM1:" whatever the source was.
    static void ReportError(int code);
    // Test seam: while set, the error beep (milliseconds) goes here in place of the
    // FPGA's beeper, so that error tests need no beep thread. nullptr: the beeper.
    using BeepFn = void (*)(DWORD milliseconds);
    static void SetErrorBeepForTest(BeepFn fn);

protected:
    // The shared checks of a set form; each reports its error and returns FALSE.
    // Wrong number of parameters: 126.
    static BOOL CheckParamCount(CRawCommand* raw, int expected);
    // Parameter i fails its character test: 106.
    static BOOL CheckParamInt(CRawCommand* raw, int i);
    static BOOL CheckParamFloat(CRawCommand* raw, int i);
    // A value outside its range: 201.
    static BOOL CheckRange(BOOL inRange);

    // Queues text as the reply of the raw command (its source and last flag).
    static void Reply(CRawCommand* raw, const CString& text);
    static void ReplyInt(CRawCommand* raw, long value);
    static void ReplyFloat(CRawCommand* raw, double value);

    // The current channel of the raw command's source (0 A, 1 B).
    static int GetChannel(CRawCommand* raw);
    // Changes from the front panel (source 2) are the ones that persist.
    static BOOL IsFrontPanel(CRawCommand* raw);

    // Used only by the trigger-state command.
    CRITICAL_SECTION m_cs;
};
