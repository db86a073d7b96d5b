#pragma once
// Fields of a graphic read and written under its lock (the display-update thread writes
// what the user-interface thread paints), and the test of a scheme colour index.
#include "ui/shell/XMLRecords.h"

#include <mutex>

namespace guarded
{
template <class T> T Get(std::mutex& lock, const T& field)
{
    std::lock_guard lk(lock);
    return field;
}

template <class T> void Set(std::mutex& lock, T& field, const T& value)
{
    std::lock_guard lk(lock);
    field = value;
}

// Whether a control's colour index names a colour of the scheme (-1: none given).
inline bool InScheme(int index)
{
    return index >= 0 && index < kSchemeColors;
}
} // namespace guarded
