#pragma once
// A string menu whose items follow the instrument's state: a refresh rebuilds them when the
// state they were built for changed (always when forced), and a refresh that comes while
// one of the same menu runs is skipped.
#include "ui/controls/menus/StrSelMenu.h"

#include <atomic>
#include <mutex>

class CStateListMenu : public CStrSelMenu
{
public:
    void SetValue(BOOL bForce) override;

protected:
    // Reads the state, then rebuilds or re-selects under m_lock.
    virtual void Rebuild() = 0;
    // Forgets the state the items were built for, so the next rebuild builds them anew.
    virtual void ForgetState() = 0;

    std::mutex m_lock; // one rebuild at a time

private:
    std::atomic<bool> m_busy{false};
};
