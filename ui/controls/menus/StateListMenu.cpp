/*
 * Runs one refresh at a time by claiming m_busy with an atomic exchange.
 */
#include "ui/controls/menus/StateListMenu.h"

void CStateListMenu::SetValue(BOOL bForce)
{
    if (m_busy.exchange(true)) return;
    if (bForce) ForgetState();
    Rebuild();
    m_busy = false;
}
