/*
 * Keeps one atomic function pointer per hook: the Connect functions replace it, and the functions
 * named after the hooks forward their arguments through it. Storing null disconnects a hook again.
 */
#include "datamap/DataMapHooks.h"

#include <atomic>

namespace datamap::hooks
{
namespace
{
std::atomic<KeypadLevelFn> g_keypadLevel{nullptr};
std::atomic<DisplayBrightnessFn> g_displayBrightness{nullptr};
std::atomic<BacklightPowerFn> g_backlightPower{nullptr};
std::atomic<PortEchoFn> g_portEcho{nullptr};
} // namespace

void ConnectKeypadLevel(KeypadLevelFn fn)
{
    g_keypadLevel.store(fn);
}
void ConnectDisplayBrightness(DisplayBrightnessFn fn)
{
    g_displayBrightness.store(fn);
}
void ConnectBacklightPower(BacklightPowerFn fn)
{
    g_backlightPower.store(fn);
}
void ConnectPortEcho(PortEchoFn fn)
{
    g_portEcho.store(fn);
}

void KeypadLevel(BYTE level)
{
    // One load serves both the test and the call, so a reconnect in between cannot turn the tested
    // pointer into null.
    if (auto fn = g_keypadLevel.load()) fn(level);
}

void DisplayBrightness(int level)
{
    if (auto fn = g_displayBrightness.load()) fn(level);
}

void BacklightPower(BYTE on)
{
    if (auto fn = g_backlightPower.load()) fn(on);
}

void PortEcho(int source, BOOL on)
{
    if (auto fn = g_portEcho.load()) fn(source, on);
}
} // namespace datamap::hooks
