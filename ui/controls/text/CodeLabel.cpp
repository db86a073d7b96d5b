#include "ui/controls/text/CodeLabel.h"

#include "datamap/DataManager.h"

#include <iterator>

using readout::FindInt;
using readout::MapOf;

namespace
{
// clang-format off
const wchar_t* const kModeWords[] = {L"Invalid", L"CW Cont.", L"CW Single", L"CW Integrate", L"Pk-Pk Cont.", L"Pk-Pk Single", L"Pulse Cont.", L"Pulse Single", L"RMS"};
const wchar_t* const kStatWords[] = {L"A-B", L"MIN", L"MAX", L"RANGE", L"AVG."};
const CCodeLabel::SCodes kModeCodes = {L"ModeDisplay", -1, L"MODE", &FindInt<enumModes>, kModeWords, std::size(kModeWords), false, L"Invalid"};
const CCodeLabel::SCodes kStatCodes = {L"CStatsType", 2, L"STATTYPE", &FindInt<enumStatType>, kStatWords, std::size(kStatWords), true, nullptr};
// clang-format on
} // namespace

// ---- Words for codes

CModeDisplay::CModeDisplay() : CCodeLabel(kModeCodes) {}
CStatsType::CStatsType() : CCodeLabel(kStatCodes) {}

int CCodeLabel::OnCreate(LPCREATESTRUCT cs)
{
    if (CStatusText::OnCreate(cs) == -1) return -1;
    if (m_codes.createText) SetText(m_codes.createText);
    return 0;
}

void CCodeLabel::SetValue(BOOL bForce)
{
    if (!m_key || bForce)
    {
        m_key = {};
        m_key = m_codes.find(MapOf(m_codes.selector, m_channel), m_codes.key, m_codes.className);
        m_lastCode = -1;
    }
    const int code = m_key.Get();
    if (code == m_lastCode) return;
    m_lastCode = code;
    if (code >= 0 && code < m_codes.count) Show(m_codes.words[code]);
}
