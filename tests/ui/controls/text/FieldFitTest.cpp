// Every text a read-out of the shipped screens can show fits its field at the field's font:
// every unit with every prefix, the widest number at the read-out's digits, every status.
#include "ReadoutFixture.h"

#include "ui/controls/graphics/VertHistogram.h"


using namespace readouttest;

namespace
{
// Prefix letter and short name of every unit, with every prefix.
std::vector<CString> UnitTexts(const std::vector<int>& units)
{
    std::vector<CString> out;
    for (int p = 0; p < 10; ++p)
        for (int u : units)
            out.push_back(CString(CDataManager::GetPrefixLetter(p)) +
                          CDataManager::GetUnitShortName(u));
    return out;
}
std::vector<CString> AllUnitTexts()
{
    std::vector<int> units;
    for (int u = 0; u < kUnitTypeCount; ++u)
        units.push_back(u);
    return UnitTexts(units);
}

// Numbers of the given significant digits, as the numeric display writes them: every digit
// in every position of the point, with a sign; and the overflow text.
std::vector<CString> NumberTexts(int digits)
{
    std::vector<CString> out;
    for (wchar_t d = L'0'; d <= L'9'; ++d)
        for (int i = 1; i <= digits; ++i)
        {
            CString s = L"-" + CString(d, i);
            if (i < digits) s += L"." + CString(d, digits - i);
            out.push_back(s);
        }
    out.push_back(CString(L'\u2212', digits + 1));
    return out;
}

// A histogram label: the prefix and a "%.3e" number with the exponent's leading zeros gone.
std::vector<CString> ScientificTexts(const CString& prefix)
{
    std::vector<CString> out;
    for (float v : {-3.4028235e38f, -8.888e-38f, -1.111e-8f, 8.888e-8f, 8.888e18f})
        out.push_back(prefix + CVertHistogram::FormatScientific(v));
    return out;
}

// The texts a read-out of this type can show; empty for types not checked here.
std::vector<CString> TextsOf(int type)
{
    switch (type)
    {
    case 10: case 11: case 12: case 13: case 14: // statistics
    case 15: case 16:                            // unscaled power, frequency
    case 40: case 43:                            // statistic, math result
        return NumberTexts(5);
    case 18: case 19: case 20: case 21: case 22: // statistics units
    case 23: case 41: case 63:                   // unscaled power, statistic, reference units
        return AllUnitTexts();
    case 24:
        return UnitTexts({UNITS_HERTZ});
    case 30:
        return {L"Invalid",     L"CW Cont.",    L"CW Single",    L"CW Integrate", L"Pk-Pk Cont.",
                L"Pk-Pk Single", L"Pulse Cont.", L"Pulse Single", L"RMS"};
    case 42:
        return {L"A-B", L"MIN", L"MAX", L"RANGE", L"AVG."};
    case 7:
        return {L"Armed", L"Triggered"};
    case 5:
        return {L"Analog", L"Digital", L"An. + Dig."};
    case 94:
        return {L"Attn. ON", L"Attn. OFF"};
    default:
        return {};
    }
}

struct Misfit
{
    int channels, view, id;
    CString text;
    int width, room;
};

// Whether text fits the field's text area (inside its border, one pixel each side).
void Check(CClrStatic* field, const std::vector<CString>& texts, int channels, int view,
           std::vector<Misfit>& out)
{
    CRect client;
    field->GetClientRect(&client);
    int room = client.Width() - 2;
    if (field->GetBorder()) room -= 2 * field->GetPenWidth();
    CClientDC dc(field);
    CFont* old = dc.SelectObject(field->GetFont());
    for (const CString& t : texts)
        if (const int w = dc.GetTextExtent(t).cx; w > room)
            out.push_back({channels, view, field->m_controlId, t, w, room});
    dc.SelectObject(old);
}
} // namespace

class FieldFitTest : public ReadoutTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FieldFitTest, EveryTextAReadoutCanShowFitsItsField)
{
    const int channels = GetParam();
    if (channels == 1) WriteOneChannelIdentity();
    m_makers.UseProgramMakers();
    m_frame = Start(testsupport::ShippedScreens());
    ASSERT_NE(m_frame, nullptr);
    ASSERT_EQ(CDataManager::GetInstance()->GetAnalogChan(), channels);
    std::vector<Misfit> misfits;
    int checked = 0;
    for (CPMView* v : m_frame->Views())
        for (PMControl* c : v->Controls())
        {
            auto* field = dynamic_cast<CClrStatic*>(c);
            const std::vector<CString> texts = TextsOf(c->m_type);
            if (field && !texts.empty() && field->GetFontHeight() != 0)
            {
                Check(field, texts, channels, v->GetViewID(), misfits);
                ++checked;
            }
            // The histogram's peak and minimum labels.
            if (auto* h = dynamic_cast<CVertHistogram*>(c))
            {
                Check(&h->GetPeakLabel(), ScientificTexts(L"Peak="), channels, v->GetViewID(),
                      misfits);
                Check(&h->GetMinLabel(), ScientificTexts(L"Min.="), channels, v->GetViewID(),
                      misfits);
                checked += 2;
            }
        }
    EXPECT_GT(checked, 20);
    for (const Misfit& m : misfits)
        ADD_FAILURE() << channels << " channels, view " << m.view << ", control " << m.id << ": \""
                      << m.text.ToUtf8() << "\" is " << m.width << " px, the field has "
                      << m.room;
}

INSTANTIATE_TEST_SUITE_P(Channels, FieldFitTest, ::testing::Values(1, 2));
