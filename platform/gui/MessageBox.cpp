#include "platform/gui/MessageBox.h"

#include "platform/gui/Backend.h"
#include "platform/gui/Wnd.h"
#include "platform/kernel/Debug.h"

#include <mutex>

namespace platform::gui
{
namespace
{
std::mutex g_boxMutex;
std::vector<MessageBoxRecord> g_boxes;
} // namespace

std::vector<MessageBoxRecord> MessageBoxes()
{
    std::lock_guard lk(g_boxMutex);
    return g_boxes;
}

void ClearMessageBoxes()
{
    std::lock_guard lk(g_boxMutex);
    g_boxes.clear();
}

void RecordMessageBox(const MessageBoxRecord& r)
{
    std::lock_guard lk(g_boxMutex);
    g_boxes.push_back(r);
}
} // namespace platform::gui

int MessageBox(HWND, LPCTSTR text, LPCTSTR caption, UINT type)
{
    platform::gui::MessageBoxRecord r{CString(caption ? caption : L""),
                                      CString(text ? text : L""), type};
    platform::gui::RecordMessageBox(r);
    platform::debug::Line(L"MessageBox " + r.caption.str() + L": " + r.text.str());
    if (auto* b = platform::gui::GetBackend()) b->ShowMessage(r.caption, r.text);
    UINT kind = type & MB_TYPEMASK;
    return kind == MB_YESNO || kind == 3 /* yes-no-cancel */ ? IDYES : IDOK;
}
