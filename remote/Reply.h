#pragma once
// A reply queued for a source's port; pooled, the caller sets every field.
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <string_view>

class CReply
{
public:
    CReply() = default;
    virtual ~CReply() = default;

    // Pool shared by command bodies and the port reader threads (it has its own lock).
    static CReply* Allocate();
    static void Release(CReply* reply);

    // Copies into the storage the pooled object keeps (no allocation when it fits).
    void SetText(const CString& text) { m_text.Assign(text.str()); }
    void SetText(std::wstring_view text) { m_text.Assign(text); }
    const CString& GetText() const { return m_text; }
    // Last: this reply ends the line (CR LF and a flush follow it).
    void SetLast(BOOL last) { m_last = last; }
    BOOL GetLast() const { return m_last; }
    void SetPort(int source) { m_port = source; }
    int GetPort() const { return m_port; }
    // An error echo (not the answer to a query): the first to go when its port's queue
    // is full. Allocate clears it.
    void SetEcho(BOOL echo) { m_echo = echo; }
    BOOL IsEcho() const { return m_echo; }
    int GetTextLength() const { return m_text.GetLength(); }

private:
    CString m_text;
    BOOL m_last = TRUE;
    int m_port = 0;
    BOOL m_echo = FALSE;
};
