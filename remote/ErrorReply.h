#pragma once
// An error code in the error queue, with its fixed message. Pooled.
#include "platform/text/CString.h"

#include <map>

// The codes the commands raise (the message table holds some more).
enum enumErrorCode
{
    ERR_NONE = 0,
    ERR_DIGIT_EXPECTED = 106,
    ERR_IDENTIFIER_NOT_VALID = 115,
    ERR_SYNTAX = 116,
    ERR_ARGUMENT_COUNT = 126,
    ERR_OUT_OF_RANGE = 201,
    ERR_NO_SAVED_BIN = 217,
    ERR_NO_DETECTOR = 218,
    ERR_INPUT_OVERFLOW = 303,
    ERR_USB_WRITE = 709,
};

class CErrorReply
{
public:
    CErrorReply();
    virtual ~CErrorReply() = default;

    static CErrorReply* Allocate();
    static void Release(CErrorReply* error);

    void SetCode(unsigned short code) { m_code = code; }
    unsigned short GetCode() const { return m_code; }
    // The message of the code; empty for a code that is not in the table.
    CString GetText() const;

    static CString TextOf(int code);
    static const std::map<int, CString>& MessageTable();

private:
    static void BuildMessageTable();

    unsigned short m_code = 0;
};
