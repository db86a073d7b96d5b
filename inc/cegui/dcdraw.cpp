/*
 * Logs failed drawing calls to the debug output and ties a GDI selection to a scope, whose
 * constructor keeps the previous object for the destructor to select back.
 */
#include "cegui/dcdraw.h"

#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <cstring>

namespace cegui
{
void ReportFailure(const char* call, const char* file, int line)
{
    // The source's own name, not the build machine's path to it.
    const char* name = file ? std::strrchr(file, '/') : nullptr;
    name = name ? name + 1 : (file ? file : "");
    CString text;
    text.Format(L"FAILED: '%s' == 0 with GetLastError() == %u in '%s' at line %d\r\n", call,
                static_cast<unsigned>(GetLastError()), name, line);
    OutputDebugString(text);
}
} // namespace cegui

CSelectObjectGuard::CSelectObjectGuard(CDC* dc, CGdiObject* object, BOOL bDontDelete)
    : m_dc(dc), m_object(object), m_dontDelete(bDontDelete)
{
    if (m_dc && m_object) m_previous = m_dc->SelectObject(m_object);
}

CSelectObjectGuard::~CSelectObjectGuard()
{
    // Selecting back comes first: GDI must not be asked to delete an object that a context still
    // holds.
    if (m_previous) m_dc->SelectObject(m_previous);
    if (m_object && !m_dontDelete) m_object->DeleteObject();
}
