#pragma once
// Device-context helpers of the screen capture: a selection that undoes itself, a memory
// context that deletes itself, and a check that logs a drawing call that failed.
#include "platform/gui/Gdi.h"

namespace cegui
{
// Writes "FAILED: 'call' == 0 with GetLastError() == n in 'file' at line l" to the
// kernel debug output.
void ReportFailure(const char* call, const char* file, int line);
} // namespace cegui

// Evaluates a drawing call: true when it gave a non-zero result, else logs it and gives false.
#define DCDRAW_VERIFY(call)                                                                        \
    (static_cast<bool>(call) ? true : (::cegui::ReportFailure(#call, __FILE__, __LINE__), false))

// Selects an object into a context for the guard's lifetime. At its end the previous object
// is selected back and the object deleted, unless bDontDelete was given.
class CSelectObjectGuard
{
public:
    CSelectObjectGuard(CDC* dc, CGdiObject* object, BOOL bDontDelete = FALSE);
    ~CSelectObjectGuard();
    CSelectObjectGuard(const CSelectObjectGuard&) = delete;
    CSelectObjectGuard& operator=(const CSelectObjectGuard&) = delete;

    // Whether the context took the object.
    BOOL IsSelected() const { return m_previous != nullptr; }

private:
    CDC* m_dc;
    CGdiObject* m_object;
    CGdiObject* m_previous = nullptr;
    BOOL m_dontDelete;
};

// A memory context compatible with another, deleted when it ends.
class CCompatibleDC : public CDC
{
public:
    explicit CCompatibleDC(CDC* dc) { m_created = CreateCompatibleDC(dc); }
    ~CCompatibleDC() override { DeleteDC(); }
    BOOL IsCreated() const { return m_created; }

private:
    BOOL m_created = FALSE;
};
