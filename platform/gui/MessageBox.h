#pragma once
// The message boxes shown so far: a headless message box returns at once, so what it said
// is kept here for whoever must know (the tests read it).
#include "platform/gui/GuiTypes.h"
#include "platform/text/CString.h"

#include <vector>

namespace platform::gui
{
struct MessageBoxRecord
{
    CString caption;
    CString text;
    UINT type = 0;
};
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();

void RecordMessageBox(const MessageBoxRecord& r);
} // namespace platform::gui
