#pragma once
// One piece of a command line: keyword path, query flag, parameter text, the
// source it came from and whether its reply ends the line.
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"
#include "remote/ObjectPool.h"

#include <string_view>

class CRawCommand
{
public:
    CRawCommand() = default;
    virtual ~CRawCommand() = default;

    // Pool: the oldest free object; grows by 100 when empty. Fields are not cleared.
    // Only the executive's submit uses it, under the queue lock: it has no lock of its own.
    using Pool = CObjectPool<CRawCommand, 100, NoPoolLock>;
    static CRawCommand* Allocate();
    static void Release(CRawCommand* cmd);

    // Splits one piece into keyword, query flag and parameter text. The texts are
    // copied into storage the object keeps, so a pooled object parses without
    // allocating once it has held texts as long.
    void Parse(const CString& piece) { ParseView(piece.str()); }
    void ParseView(std::wstring_view piece);

    const CString& GetKeyword() const { return m_keyword; }
    const CString& GetParamText() const { return m_params; }
    BOOL IsQuery() const { return m_query; }
    int GetPort() const { return m_port; }
    void SetPort(int source) { m_port = source; }
    BOOL IsLast() const { return m_last; }
    void SetLast(BOOL last) { m_last = last; }

    // Parameters are the ','-separated tokens of the parameter text; empty tokens
    // do not count, blanks stay inside tokens.
    int GetParamCount() const;
    CString GetParam(int i) const;
    long GetParamInt(int i) const;
    float GetParamFloat(int i) const;
    unsigned long GetParamHex(int i) const;
    // Character tests only: digits and signs; digits, 'E', '.' and signs.
    BOOL IsParamInt(int i) const;
    BOOL IsParamFloat(int i) const;

private:
    // Token i as a view into the parameter text; empty when there is none.
    std::wstring_view ParamView(int i) const;

    CString m_keyword;
    CString m_params;
    BOOL m_query = FALSE;
    int m_port = 0;
    BOOL m_last = TRUE;
};
