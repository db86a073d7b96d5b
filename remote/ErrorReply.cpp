/*
 * Maps numeric error codes to their fixed texts and lends out pooled error objects. The
 * constructor and MessageTable both make sure the shared map is filled, so a lookup cannot meet an
 * empty table, whichever comes first. After that single fill the code here only reads the map.
 */
#include "remote/ErrorReply.h"

#include "remote/ObjectPool.h"

#include <mutex>

namespace
{
struct ErrorText
{
    int code;
    const wchar_t* text;
};

// Every code the instrument knows; hosts rely on these exact texts.
constexpr ErrorText kMessages[] = {
    {0, L"No Error"},
    {1, L"Out of Memory"},
    {104, L"Numeric Type Not Defined"},
    {106, L"Digit Expected"},
    {107, L"Digit Not Expected"},
    {115, L"Identifier Not Valid"},
    {116, L"Syntax Error"},
    {126, L"Too Many or Few Arguments"},
    {201, L"Value Out Of Range"},
    {214, L"Exceeds Maximum Length"},
    {217, L"No Saved information in recalled bin"},
    {218, L"No detector present"},
    {219, L"TEC option not available"},
    {220, L"TEC cable not connected"},
    {301, L"Query Error"},
    {303, L"Input Buffer Overflow"},
    {304, L"Output Buffer Overflow"},
    {305, L"Parser Buffer Overflow"},
    {701, L"Detector Calibration Read Failure"},
    {703, L"Power Meter set to defaults"},
    {704, L"User reference cannot be changed"},
    {705, L"Invalid Data Store Parameter"},
    {706, L"Digital Filter Interval Invalid"},
    {707, L"Digital Filter Disabled with External Trigger"},
    {708, L"No New Statistics Data"},
    {709, L"Error Writing to USB Flash Disk"},
};

std::map<int, CString>& Table()
{
    // Allocated and never deleted, so texts can still be looked up while other statics are being
    // destroyed.
    static auto* table = new std::map<int, CString>;
    return *table;
}

std::once_flag g_tableOnce;
} // namespace

CErrorReply::CErrorReply()
{
    BuildMessageTable();
}

void CErrorReply::BuildMessageTable()
{
    // Threads that arrive during the first fill wait for it to finish, so later reads need no
    // lock.
    std::call_once(g_tableOnce,
                   []
                   {
                       for (const ErrorText& e : kMessages)
                           Table()[e.code] = CString(e.text);
                   });
}

const std::map<int, CString>& CErrorReply::MessageTable()
{
    BuildMessageTable();
    return Table();
}

CString CErrorReply::TextOf(int code)
{
    const auto& table = MessageTable();
    auto it = table.find(code);
    // An unlisted code such as 105 gives an empty string and adds no entry.
    return it == table.end() ? CString() : it->second;
}

CString CErrorReply::GetText() const
{
    return TextOf(m_code);
}

CErrorReply* CErrorReply::Allocate()
{
    // A reused object still carries its previous code, so the caller must set one.
    return CObjectPool<CErrorReply>::Allocate();
}

void CErrorReply::Release(CErrorReply* error)
{
    CObjectPool<CErrorReply>::Release(error);
}
