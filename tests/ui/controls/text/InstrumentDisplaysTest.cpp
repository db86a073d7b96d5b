// The information screen's read-outs: version, instrument serial number and calibration
// date, and the record of the head on each channel.
#include "StatusFixture.h"

#include "datamap/Version.h"
#include "instrument/AmplifierData.h"
#include "ui/controls/text/InstrumentDisplays.h"
#include "ui/controls/text/StatusFormat.h"

using namespace statustest;

namespace
{
class InstrumentDisplaysTest : public StatusViewTest
{
protected:
    // Ids 1 to 3 are model, serial number and date of the first channel, and 4 to 6 the same for
    // the second. HeadRecordsOfBothChannels works its ids out from this order.
    CPMView* ShowHeadRecords()
    {
        return Show(
            Rec(1, "DETAMODEL", 0, 30, 150, 20, "") + Rec(2, "DETASERNUM", 0, 50, 150, 20, "") +
            Rec(3, "DETACALDATE", 0, 70, 150, 20, "") + Rec(4, "DETBMODEL", 160, 30, 150, 20, "") +
            Rec(5, "DETBSERNUM", 160, 50, 150, 20, "") +
            Rec(6, "DETBCALDATE", 160, 70, 150, 20, ""));
    }
    CString Text(int id) { return Get<CClrStatic>(id)->GetText(); }
};

// Stored calibration dates of every length, as the read-outs show them.
TEST(CalDateTest, RearrangedOnlyWhenInTheStoredForm)
{
    struct Case
    {
        const wchar_t* stored;
        const wchar_t* shown;
    };
    // The stored form is a day of one or two digits, three letters for the month and a four-digit
    // year. Spaces around it are ignored, and the month is written with one capital: 12MAR2008
    // reads Mar. 12, 2008. A lone space is returned as it is, not trimmed to nothing.
    const Case cases[] = {
        {L"12MAR2008", L"Mar. 12, 2008"},
        {L"05JUN2019", L"Jun. 05, 2019"},
        {L"5JUN2019", L"Jun. 5, 2019"},
        {L"12MAR2008 ", L"Mar. 12, 2008"},
        {L" 01JAN2000", L"Jan. 01, 2000"},
        // Not in the form: shown as stored, neither read past nor cut into.
        {L"12MAR20081", L"12MAR20081"},
        {L"12MAR08", L"12MAR08"},
        {L"12M", L"12M"},
        {L"1", L"1"},
        {L"", L""},
        {L" ", L" "},
        {L"Invalid Cal.", L"Invalid Cal."},
        {L"2008-03-12", L"2008-03-12"},
        {L"123MAR2008", L"123MAR2008"},
        {L"AAMAR2008", L"AAMAR2008"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_format::FormatCalDate(c.stored), CString(c.shown))
            << CString(c.stored).ToUtf8();
}

TEST(FwrVersionTest, VersionAndBuildDate)
{
    struct Case
    {
        const wchar_t* date;
        const wchar_t* text;
    };
    // The compiler's date pads a one-digit day with a second space, which must not reach the
    // screen: "Jan  5 2021" reads Jan. 5, 2021. A date that does not fit is appended unchanged,
    // and an empty one leaves the version with its two trailing spaces.
    const Case cases[] = {{L"Apr 27 2020", L"1.3.4.0  Apr. 27, 2020"},
                          {L"Jan  5 2021", L"1.3.4.0  Jan. 5, 2021"},
                          {L"Apr 27", L"1.3.4.0  Apr 27"},
                          {L"", L"1.3.4.0  "}};
    for (const Case& c : cases)
        EXPECT_EQ(CFwrVerDisplay::VersionText(c.date), CString(c.text)) << CString(c.date).ToUtf8();
}

TEST_F(InstrumentDisplaysTest, VersionIsSetAtCreation)
{
    ASSERT_NE(Show(Rec(1, "FWRVERSION", 0, 30, 200, 20, "", "<fontsize>0</fontsize>")), nullptr);
    auto* v = Get<CFwrVerDisplay>(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetText(), CFwrVerDisplay::VersionText(CString(BuildDateText())));
    // Nine characters are the seven of the version and the two spaces before the date.
    EXPECT_TRUE(v->GetText().Left(9) == L"1.3.4.0  ");
}

TEST_F(InstrumentDisplaysTest, HeadRecordsOfBothChannels)
{
    ASSERT_NE(ShowHeadRecords(), nullptr);
    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ(Text(id), CString(L"No Detector Present")) << id;

    struct Case
    {
        int ch;
        const char* model;
        const char* serial;
        const char* calDate;
        const wchar_t* dateText;
    };
    // The rows switch between the channels and reach each at least three times. A head without a
    // date shows a single space, which tells it apart from a missing head, and a date in another
    // form is shown as stored.
    const Case cases[] = {
        {0, "PD-300", "1234567", "12MAR2008", L"Mar. 12, 2008"},
        {1, "A-MODEL-OF-TWENTY-CH", "7", "05JUN2019", L"Jun. 05, 2019"},
        {0, "M", "AB", "5JUN2019", L"Jun. 5, 2019"},
        {1, "SHORT", "X1", "12MAR20081", L"12MAR20081"},
        {0, "NODATE", "X2", "", L" "},
        {1, "ODD", "X3", "12-03-2008", L"12-03-2008"},
    };
    for (const Case& c : cases)
    {
        board::HeadDescription h = Head(c.model);
        h.serial = c.serial;
        h.calDate = c.calDate;
        ASSERT_NE(PlugHead(c.ch, h), nullptr);
        Refresh();
        // Channel 0 starts at id 1 and channel 1 at id 4; adding 1 and 2 gives the serial number
        // and the date.
        const int first = c.ch == 0 ? 1 : 4;
        const int other = c.ch == 0 ? 4 : 1;
        EXPECT_EQ(Text(first), CString(c.model)) << c.model;
        EXPECT_EQ(Text(first + 1), CString(c.serial)) << c.model;
        EXPECT_EQ(Text(first + 2), CString(c.dateText)) << c.model;
        EXPECT_EQ(Text(other), CString(L"No Detector Present")) << c.model;
        // The head has to go before the next row, which expects the other channel to be empty.
        UnplugHead(c.ch);
        Refresh();
        EXPECT_EQ(Text(first), CString(L"No Detector Present")) << c.model;
        EXPECT_EQ(Text(first + 2), CString(L"No Detector Present")) << c.model;
    }
}

TEST_F(InstrumentDisplaysTest, InstrumentSerialNumberIsReadUntilKnown)
{
    // An empty number counts as not known yet, so the dash from the screen description stays.
    dm_()->SetInstrumentSerialNumber(L"");
    ASSERT_NE(Show(Rec(1, "INSTRSERNUM", 0, 30, 150, 20, "", "<text>-</text>")), nullptr);
    auto* s = Get<CInstrSNDisplay>(1);
    ASSERT_NE(s, nullptr);
    Refresh();
    EXPECT_EQ(s->GetText(), CString(L"-"));
    dm_()->SetInstrumentSerialNumber(L"A-SERIAL-NUMBER-LONGER-THAN-USUAL");
    Refresh();
    EXPECT_EQ(s->GetText(), CString(L"A-SERIAL-NUMBER-LONGER-THAN-USUAL"));
    // Once a number has been shown it is kept, and even a forced refresh does not take over the 9.
    dm_()->SetInstrumentSerialNumber(L"9");
    Refresh(TRUE);
    EXPECT_EQ(s->GetText(), CString(L"A-SERIAL-NUMBER-LONGER-THAN-USUAL"));
}

TEST_F(InstrumentDisplaysTest, InstrumentCalibrationDateOnForcedRefreshes)
{
    CAmplifierData* amp = CAmplifierData::GetInstance(0, FALSE);
    ASSERT_NE(amp, nullptr);
    ASSERT_TRUE(amp->SetCalDate(L"12MAR2008"));
    // The read-out gets the date through the data manager, so the amplifier record has to be
    // registered there first.
    dm_()->SetAmplifierData(0, amp);
    ASSERT_NE(Show(Rec(1, "INSTRCALDATE", 0, 30, 150, 20, "")), nullptr);
    auto* d = Get<CInstrCalDateDisplay>(1);
    ASSERT_NE(d, nullptr);
    Refresh(TRUE);
    EXPECT_EQ(d->GetText(), CString(L"Mar. 12, 2008"));
    // The record changes without the read-out noticing on a plain refresh; the new date appears
    // with the forced one.
    amp->SetCalDate(L"05JUN2019");
    Refresh();
    EXPECT_EQ(d->GetText(), CString(L"Mar. 12, 2008"));
    Refresh(TRUE);
    EXPECT_EQ(d->GetText(), CString(L"Jun. 05, 2019"));

    // The amplifier record is still registered here, so a channel count of 0 is enough for the
    // message. Further down the count is 2 again and the missing record alone leads to the same
    // text.
    dm_()->SetAnalogChan(0);
    Refresh(TRUE);
    EXPECT_EQ(d->GetText(), CString(L"No Analog Board Present"));
    dm_()->SetAnalogChan(2);
    dm_()->SetAmplifierData(0, nullptr);
    Refresh(TRUE);
    EXPECT_EQ(d->GetText(), CString(L"No Analog Board Present"));
}
} // namespace
