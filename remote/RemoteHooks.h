#pragma once
// Calls from the command path into parts of the instrument that connect themselves
// at start-up. Each one does nothing until it is connected, except where it says.
#include "platform/kernel/Types.h"

namespace remote::hooks
{
// Remote traffic counts as user activity: power management connects its OnActivity.
using ActivityFn = void (*)();
void SetActivity(ActivityFn fn);
void OnActivity();

// The error beep (milliseconds): the FPGA interface's beeper, which sounds only while
// beeping is enabled, unless something else is connected (tests).
using BeepFn = void (*)(DWORD milliseconds);
void SetBeep(BeepFn fn);
void Beep(DWORD milliseconds);
} // namespace remote::hooks
