#pragma once
// An error code in the error queue, with its fixed message. Pooled.
#include "platform/text/CString.h"

#include <map>
#include <string_view>

// Every code the instrument knows with its message, in code order; hosts rely on these
// exact texts. X(name, code, text) makes the enum and the message table.
#define ZE_ERROR_CODES(X)                                                                          \
    X(ERR_NONE, 0, L"No Error")                                                                    \
    X(ERR_OUT_OF_MEMORY, 1, L"Out of Memory")                                                      \
    X(ERR_NUMERIC_TYPE, 104, L"Numeric Type Not Defined")                                          \
    X(ERR_DIGIT_EXPECTED, 106, L"Digit Expected")                                                  \
    X(ERR_DIGIT_NOT_EXPECTED, 107, L"Digit Not Expected")                                          \
    X(ERR_IDENTIFIER_NOT_VALID, 115, L"Identifier Not Valid")                                      \
    X(ERR_SYNTAX, 116, L"Syntax Error")                                                            \
    X(ERR_ARGUMENT_COUNT, 126, L"Too Many or Few Arguments")                                       \
    X(ERR_OUT_OF_RANGE, 201, L"Value Out Of Range")                                                \
    X(ERR_TOO_LONG, 214, L"Exceeds Maximum Length")                                                \
    X(ERR_NO_SAVED_BIN, 217, L"No Saved information in recalled bin")                              \
    X(ERR_NO_DETECTOR, 218, L"No detector present")                                                \
    X(ERR_NO_TEC, 219, L"TEC option not available")                                                \
    X(ERR_TEC_CABLE, 220, L"TEC cable not connected")                                              \
    X(ERR_QUERY, 301, L"Query Error")                                                              \
    X(ERR_INPUT_OVERFLOW, 303, L"Input Buffer Overflow")                                           \
    X(ERR_OUTPUT_OVERFLOW, 304, L"Output Buffer Overflow")                                         \
    X(ERR_PARSER_OVERFLOW, 305, L"Parser Buffer Overflow")                                         \
    X(ERR_CALIBRATION_READ, 701, L"Detector Calibration Read Failure")                             \
    X(ERR_DEFAULTS_SET, 703, L"Power Meter set to defaults")                                       \
    X(ERR_REFERENCE_LOCKED, 704, L"User reference cannot be changed")                              \
    X(ERR_DATA_STORE_PARAMETER, 705, L"Invalid Data Store Parameter")                              \
    X(ERR_FILTER_INTERVAL, 706, L"Digital Filter Interval Invalid")                                \
    X(ERR_FILTER_EXTERNAL_TRIGGER, 707, L"Digital Filter Disabled with External Trigger")          \
    X(ERR_NO_NEW_STATISTICS, 708, L"No New Statistics Data")                                       \
    X(ERR_USB_WRITE, 709, L"Error Writing to USB Flash Disk")

enum enumErrorCode
{
#define ZE_ERROR_ENUM(name, code, text) name = code,
    ZE_ERROR_CODES(ZE_ERROR_ENUM)
#undef ZE_ERROR_ENUM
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
    // The message as fixed text (empty for a code that is not in the table); no copy.
    static std::wstring_view MessageOf(int code);
    static constexpr size_t kMaxMessageLength = 64;
    static const std::map<int, CString>& MessageTable();

private:
    static void BuildMessageTable();

    unsigned short m_code = 0;
};
