#pragma once
// The program's one clock. Real mode follows the monotonic clock; simulated mode
// (tests) stands still until Sleep or Advance moves it, and Sleep returns at once.
#include <cstdint>

namespace platform::clock
{
void SetSimulated(bool simulated);
bool IsSimulated();
// Milliseconds since the clock started (or since SetSimulated(true)).
std::uint64_t NowMs();
// Microseconds, for the board's timers.
std::uint64_t NowUs();
// Moves the simulated clock forward; no effect in real mode.
void Advance(std::uint64_t milliseconds);
// The same in microseconds (board timers finer than a millisecond).
void AdvanceUs(std::uint64_t microseconds);
// Timed kernel waits (WaitForSingleObject with a limit) always run in real time,
// simulated or not: they bound I/O and hand-offs between threads, and a simulated
// clock that nobody advances would otherwise make them wait for ever.
} // namespace platform::clock
