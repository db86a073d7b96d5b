#pragma once
// Side effects of data-map setters on hardware and ports that other subsystems own.
// Each subsystem connects its function once at start-up; until then the setter only
// stores its value. Connections are atomic, so connecting while setters run is safe.
#include "platform/kernel/Types.h"

namespace datamap::hooks
{
// Keypad backlight level (the soft-key light driver).
using KeypadLevelFn = void (*)(BYTE level);
// Display backlight brightness level (the backlight PWM).
using DisplayBrightnessFn = void (*)(int level);
// Display backlight power in the FPGA's auxiliary register.
using BacklightPowerFn = void (*)(BYTE on);
// Echo flag of the remote port of a command source.
using PortEchoFn = void (*)(int source, BOOL on);

void ConnectKeypadLevel(KeypadLevelFn fn);
void ConnectDisplayBrightness(DisplayBrightnessFn fn);
void ConnectBacklightPower(BacklightPowerFn fn);
void ConnectPortEcho(PortEchoFn fn);

// Called by the setters: each does nothing while unconnected.
void KeypadLevel(BYTE level);
void DisplayBrightness(int level);
void BacklightPower(BYTE on);
void PortEcho(int source, BOOL on);
} // namespace datamap::hooks
