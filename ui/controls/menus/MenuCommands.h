#pragma once
// What the setting menus share: a line on the front panel's source, the current channel,
// and building their items.
#include "platform/text/CString.h"

#include <initializer_list>

class CStrSelMenu;

namespace menu_commands
{
// One line as the front panel (source 2).
void Submit(const CString& line);
// The current channel (0 A, 1 B) at the moment of use.
int CurrentChannel();
// Appends the texts as string items, in order.
void AddStrings(CStrSelMenu& menu, std::initializer_list<const wchar_t*> texts);
} // namespace menu_commands

namespace menu_commands
{
// Adds " " items or removes items from the end until the menu holds count items.
void ResizeItems(CStrSelMenu& menu, int count);
} // namespace menu_commands
