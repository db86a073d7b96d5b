#pragma once
// The switch-view message to the current view of the main frame, from any thread.
// Send waits until the user-interface thread has handled it; Post queues it. Holders of
// the command executive's lock must post. Until a frame has registered its receiver the
// message has no window to go to and is dropped.
#include <functional>

constexpr unsigned int WM_PM_SWITCHVIEW_MSG = 0x8000 + 16;

using SwitchViewReceiver = std::function<void(int view, bool wait)>;
// The main frame registers how the message reaches its current view.
void SetSwitchViewReceiver(SwitchViewReceiver receiver);
void SendSwitchView(int view);
void PostSwitchView(int view);

// The number of the view shown now; 0 while no frame shows one.
void SetCurrentViewQuery(std::function<int()> query);
int CurrentViewNumber();

// Kernel priority of the view shown now: the measurement thread's after a flash write.
// 254 while the frame shows no view, the measurement views' 75 before there is a frame.
int CurrentViewPriority();
// Test seam (a test holds a save in it): while set, stands in for the shown view's priority.
void SetViewPriorityForTest(std::function<int()> fn);
