#pragma once
#include <functional>

// Calls into the screen shell, which connects them when it starts. Until then the
// priority is the measurement default, a refresh does nothing and the colour scheme
// is only remembered here.
namespace instrument::shell
{
void SetViewPriorityFn(std::function<int()> fn);
// Kernel priority of the view now shown.
int CurrentViewPriority();
void SetRefreshViewFn(std::function<void()> fn);
// Forced refresh of the view now shown (every control re-reads its keys).
void RefreshCurrentView();
// The main frame's scheme; the setter ignores an index outside the schemes.
void SetColorSchemeFns(std::function<int()> get, std::function<void(int)> set);
int GetColorScheme();
void SetColorScheme(int index);
} // namespace instrument::shell
