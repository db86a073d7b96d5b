#pragma once
// What other threads ask of the main frame: the switch-view message to its current view,
// the number and the priority of the view shown. Send waits until the user-interface
// thread has handled the message; Post queues it. Holders of the command executive's lock
// must post. While no frame shows a view the message is dropped.
#include <functional>

constexpr unsigned int WM_PM_SWITCHVIEW_MSG = 0x8000 + 16;

void SendSwitchView(int view);
void PostSwitchView(int view);
// Test seam (tests note the switches asked for): while set, the messages go here instead.
using SwitchViewReceiver = std::function<void(int view, bool wait)>;
void SetSwitchViewReceiver(SwitchViewReceiver receiver);

// The number of the view shown now; 0 while no frame shows one.
int CurrentViewNumber();

// Kernel priority of the view shown now: the measurement thread's after a flash write.
// 254 while the frame shows no view, the measurement views' 75 before there is a frame.
int CurrentViewPriority();
// Test seam (a test holds a save in it): while set, stands in for the shown view's priority.
void SetViewPriorityForTest(std::function<int()> fn);
