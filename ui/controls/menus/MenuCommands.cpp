/*
 * Sends the menus' command lines to the command executive as local port input and sizes string
 * lists for them.
 */
#include "ui/controls/menus/MenuCommands.h"

#include "datamap/DataManager.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/menus/StrSelMenu.h"

namespace menu_commands
{
void Submit(const CString& line)
{
    CCommandExecutive::GetInstance()->Submit(line, COMM_PORT_LOCAL);
}

int CurrentChannel()
{
    return CDataManager::GetInstance()->GetChannel(3);
}

void AddStrings(CStrSelMenu& menu, std::initializer_list<const wchar_t*> texts)
{
    for (const wchar_t* t : texts)
        menu.AddString(t);
}
} // namespace menu_commands

namespace menu_commands
{
// Works only at the end, so surviving items keep their indices; a failed AddString returns 0 and
// ends the growth instead of looping forever.
void ResizeItems(CStrSelMenu& menu, int count)
{
    while (menu.GetCount() < count)
        if (menu.AddString(L" ") == 0) return;
    while (menu.GetCount() > count)
        menu.RemoveItem(menu.GetCount() - 1);
}
} // namespace menu_commands
