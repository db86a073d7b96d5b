/*
 * Maps error codes to their fixed texts and hands out pooled error objects. The texts come from
 * one compile-time list, which serves MessageOf directly and fills the map behind TextOf and
 * MessageTable.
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

constexpr ErrorText kMessages[] = {
#define ZE_ERROR_TEXT(name, code, text) {code, text},
    ZE_ERROR_CODES(ZE_ERROR_TEXT)
#undef ZE_ERROR_TEXT
};

constexpr bool MessagesFit()
{
    // Lengths are counted without the NUL, which the echo buffer does not store.
    for (const ErrorText& e : kMessages)
        if (std::char_traits<wchar_t>::length(e.text) > CErrorReply::kMaxMessageLength) return false;
    return true;
}
static_assert(MessagesFit(), "the error echo is built in a fixed buffer");

std::map<int, CString>& Table()
{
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
    // Runs once even if several threads construct errors together; the others wait until the map
    // is full. After that it is only read, so lookups need no lock.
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
    return it == table.end() ? CString() : it->second;
}

std::wstring_view CErrorReply::MessageOf(int code)
{
    // A scan of the constant list allocates nothing, and the view stays valid for the whole
    // process. An unknown code gives an empty view.
    for (const ErrorText& e : kMessages)
        if (e.code == code) return e.text;
    return {};
}

CString CErrorReply::GetText() const
{
    return TextOf(m_code);
}

CErrorReply* CErrorReply::Allocate()
{
    return CObjectPool<CErrorReply>::Allocate();
}

void CErrorReply::Release(CErrorReply* error)
{
    CObjectPool<CErrorReply>::Release(error);
}
