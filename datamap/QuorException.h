#pragma once
// The program's one exception type: which class and operation failed, and why.
#include "platform/text/CString.h"

class CQuorException
{
public:
    CQuorException(CString className, CString functionName, CString message);
    CQuorException(const CQuorException&) = default;
    CQuorException& operator=(const CQuorException&) = default;
    virtual ~CQuorException() = default;

    // "<class>::<function> threw <message>"
    CString GetErrorMessage() const;

    const CString& GetMessage() const { return m_message; }
    const CString& GetClassName() const { return m_className; }
    const CString& GetFunctionName() const { return m_functionName; }

private:
    CString m_message;
    CString m_className;
    CString m_functionName;
};

// True when the path names an existing file (read-only, hidden, archive or normal).
bool FileExists(CString path);
