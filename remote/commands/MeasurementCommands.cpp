#include "remote/commands/MeasurementCommands.h"

#include "datamap/DataManager.h"
#include "datamap/ModeUnitTables.h"
#include "instrument/DetectorData.h"
#include "instrument/I2CInterface.h"
#include "remote/CommandExecutive.h"

#include <cfloat>
#include <cmath>

namespace
{
CDataManager* DM() { return CDataManager::GetInstance(); }

// The open limits shut out plus and minus FLT_MAX as well as the infinities. A NaN fails too,
// since comparisons with it are false.
bool Finite(float v) { return v > -FLT_MAX && v < FLT_MAX; }

// A detector head is fitted (the housekeeping scan's flag).
bool Present(int ch) { return DM()->GetDetPresent(ch) == 1; }

// Stores a unit letter as the head's unit text, attenuated or plain by its attenuator.
void SetHeadUnitText(int ch, CDetectorData* det, const CString& letter, BOOL persist)
{
    // The head keeps two unit texts, one for use with the attenuator and one without; just the one
    // in use now is changed.
    if (DM()->GetAttenuator(ch))
        det->SetAttUnits(letter, persist);
    else
        det->SetUnits(letter, persist);
}
} // namespace

void CChannel::ExecuteCommand(CRawCommand* raw)
{
    // Hosts count channels from 1, the program from 0: index 0 is reported as 1, and a host's 2 is
    // stored as 1. The choice belongs to the asking port, so two ports can work on different
    // channels.
    if (raw->IsQuery()) return ReplyInt(raw, GetChannel(raw) + 1);
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 1 && n <= DM()->GetAnalogChan())) return;
    CCommandExecutive::GetInstance()->SetChannel(raw->GetPort(), static_cast<int>(n - 1));
}

void CMode::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, static_cast<long>(DM()->GetMode(ch)) - 1);
    long n = 0;
    // The host counts modes from 0; compared before the shift, so no number can overflow.
    if (!CheckedInt(raw, n) || !CheckRange(n >= MODE_CW_CONTINUOUS - 1 && n <= MODE_RMS - 1)) return;
    const int m = static_cast<int>(n + 1);
    const int type = DM()->GetDetectorType(ch);
    if (!IsModeOffered(type, m)) return ReportError(ERR_IDENTIFIER_NOT_VALID);
    if (m == DM()->GetMode(ch)) return;
    const BOOL persist = IsFrontPanel(raw);
    CDetectorData* det = DM()->GetDetectorData(ch);
    DM()->SetMode(ch, static_cast<enumModes>(m));
    if (det) det->SetMeasMode(m, persist);
    DM()->ClearStore(ch);
    if (!IsUnitOffered(type, m, DM()->GetUnits(ch)))
    {
        const enumUnitType fallback = FallbackUnit(m);
        DM()->SetUnits(ch, fallback);
        if (det) SetHeadUnitText(ch, det, CDataManager::GetUnitLetter(fallback), persist);
    }
}

void CUnits::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetUnits(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n < kUnitCodes)) return;
    const int u = static_cast<int>(n);
    if (!IsUnitOffered(DM()->GetDetectorType(ch), DM()->GetMode(ch), u))
        return ReportError(ERR_IDENTIFIER_NOT_VALID);
    if (u == DM()->GetUnits(ch)) return;
    DM()->SetUnits(ch, static_cast<enumUnitType>(u));
    DM()->SetOffsetUnits(ch, OffsetUnitOf(u));
    DM()->SetRefValue(ch, 0.0f);
    DM()->SetRefValueScaled(ch, 0.0f);
    DM()->SetRefUnits(ch, static_cast<enumUnitType>(u));
    DM()->SetRefUnitPrefixIndex(ch, 5);
    CDetectorData* det = DM()->GetDetectorData(ch);
    if (Present(ch) && det) SetHeadUnitText(ch, det, CDataManager::GetUnitLetter(u), IsFrontPanel(raw));
}

void CAutoRange::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetRangeMode(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    if (n == DM()->GetRangeMode(ch)) return;
    DM()->SetRangeMode(ch, static_cast<enumRangeMode>(n));
    CDetectorData* det = DM()->GetDetectorData(ch);
    // A range mode is stored in the record just when a head is fitted; the channel's own setting
    // changes without one too.
    if (Present(ch) && det) det->SetRangeMode(static_cast<int>(n), IsFrontPanel(raw));
}

void CRange::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetRange(ch));
    long n = 0;
    const long highest = HighestRange(DM()->GetAmpMode(ch));
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= highest)) return;
    const BOOL persist = IsFrontPanel(raw);
    CDetectorData* det = Present(ch) ? DM()->GetDetectorData(ch) : nullptr;
    if (DM()->GetRangeMode(ch) == RANGEMODE_AUTO)
    {
        DM()->SetRangeMode(ch, RANGEMODE_MANUAL);
        if (det) det->SetRangeMode(RANGEMODE_MANUAL, persist);
    }
    DM()->SetRange(ch, static_cast<unsigned short>(n));
    CI2CInterface::GetInstance()->SetRange(static_cast<BYTE>(ch), static_cast<int>(n));
    if (det) det->SetRange(static_cast<BYTE>(n), persist);
}

void CLambda::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetWL(ch));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    if (!Present(ch)) return ReportError(ERR_NO_DETECTOR);
    CDetectorData* det = DM()->GetDetectorData(ch);
    if (!det) return;
    // The limits come from the head's own calibration and are inclusive. CLambdaMin and CLambdaMax
    // report the same two numbers, so a host can ask for them first.
    if (!CheckRange(n >= det->GetStartWavelength() && n <= det->GetEndWavelength())) return;
    const short wl = static_cast<short>(n);
    DM()->SetWL(ch, static_cast<USHORT>(wl));
    det->SetInitWavelength(wl, IsFrontPanel(raw));
    // Responsivity depends on the wavelength, so it is looked up anew, with or without the
    // attenuator as it is now. Left alone, the old factor would still be applied.
    DM()->SetResponsivity(ch, det->GetResponsivity(wl, DM()->GetAttenuator(ch) ? TRUE : FALSE));
}

void CAtt::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetAttenuator(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    if (!Present(ch)) return ReportError(ERR_NO_DETECTOR);
    if (DM()->GetAttSwitch(ch)) return; // the head reports its attenuator itself
    DM()->SetAttenuator(ch, static_cast<int>(n), IsFrontPanel(raw));
    // The head has a second responsivity for use with the attenuator, so the factor in use changes
    // along with n at the present wavelength.
    if (CDetectorData* det = DM()->GetDetectorData(ch))
        DM()->SetResponsivity(ch, det->GetResponsivity(static_cast<short>(DM()->GetWL(ch)),
                                                       n ? TRUE : FALSE));
}

void CFilter::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetFilterState(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n >= 0 && n <= 3)) return;
    static const T_I2C_ANALOG_FILTER kAnalog[4] = {I2C_FILTER_NONE, I2C_FILTER_5HZ, I2C_FILTER_NONE,
                                                   I2C_FILTER_5HZ};
    static const unsigned kDigital[4] = {0, 0, 100, 100};
    DM()->SetAnalogFilter(ch, kAnalog[n]);
    DM()->SetDigitalFilter(ch, kDigital[n]);
    CI2CInterface::GetInstance()->SetFilter(static_cast<BYTE>(ch), kAnalog[n]);
    if (CDetectorData* det = DM()->GetDetectorData(ch))
    {
        det->SetAnalogFilter(kAnalog[n], IsFrontPanel(raw));
        det->SetDigitalFilter(static_cast<int>(kDigital[n]), IsFrontPanel(raw));
    }
}

void CRun::ExecuteCommand(CRawCommand* raw)
{
    // The run state is one for the whole instrument, so no channel is looked up.
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetRun());
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetRun(static_cast<int>(n));
}

void CResponsivity::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    CDetectorData* det = DM()->GetDetectorData(ch);
    if (!det) return; // without a record neither form does anything
    if (raw->IsQuery())
        return Reply(raw, CString::Formatted(L"%.6E", DM()->GetResponsivity(ch)));
    const int count = raw->GetParamCount();
    // Two parameters are a wavelength and one responsivity, three add a separate value for use
    // with the attenuator. All are checked before the first is stored.
    if (count != 2 && count != 3) return ReportError(ERR_ARGUMENT_COUNT);
    if (!CheckParamInt(raw, 0) || !CheckParamFloat(raw, 1)) return;
    if (count == 3 && !CheckParamFloat(raw, 2)) return;
    const short wl = static_cast<short>(raw->GetParamInt(0));
    const float r = raw->GetParamFloat(1);
    if (count == 2)
    {
        // A single value holds for both tables, FALSE being the one without attenuator and TRUE
        // the one with it. The attenuator's position then makes no difference to the factor in
        // use.
        det->SetResponsivity(wl, r, FALSE);
        det->SetResponsivity(wl, r, TRUE);
        DM()->SetResponsivity(ch, r);
        return;
    }
    const float ra = raw->GetParamFloat(2);
    det->SetResponsivity(wl, r, FALSE);
    det->SetResponsivity(wl, ra, TRUE);
    // The channel works with the value that belongs to the attenuator's present position.
    DM()->SetResponsivity(ch, DM()->GetAttenuator(ch) ? ra : r);
}

void CZero::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetZeroOffsetEnable(ch));
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    // Turns the subtraction on or off; the stored offset stays and can be used again.
    DM()->SetZeroOffsetEnable(ch, static_cast<int>(n));
}

void CZerostore::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (!Present(ch)) return ReportError(ERR_NO_DETECTOR);
    // On only when the reading taken is not zero (the zero key always turns it on).
    const float reading = DM()->TakeZeroOffset(ch);
    DM()->SetZeroOffsetEnable(ch, std::fabs(reading) > FLT_MIN ? 1 : 0);
    if (DM()->GetRun() == 0) DM()->SetLMV(ch, 0.0f);
}

void CZerovalue::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    const int u = DM()->GetUnits(ch);
    // Other heads keep the zero as an amplifier value: the host's figure in the unit goes
    // through the responsivity (and the spot size for a density).
    const bool convert =
        DM()->GetDetectorType(ch) != DETECTOR_THERMOPILE && u >= UNITS_WATTS && u <= UNITS_SUN;
    const double r = DM()->GetResponsivity(ch);
    const double s = DM()->GetSpotSize(ch);
    if (raw->IsQuery())
    {
        double v = DM()->GetZeroOffset(ch);
        if (convert)
        {
            if (u == UNITS_WATTS || u == UNITS_JOULES || u == UNITS_DBM)
                v = v / r;
            else if (u == UNITS_WATTS_CM2 || u == UNITS_JOULES_CM2)
                v = (1.0 / r / s) * v;
            else if (u == UNITS_SUN)
                v = (1.0 / r / s) * v * 10.0;
        }
        return Reply(raw, CString::Formatted(L"%E", static_cast<float>(v)));
    }
    float z = 0.0f;
    if (!CheckedFloat(raw, z) || !CheckRange(Finite(z))) return;
    double v = z;
    if (convert)
    {
        if (u == UNITS_WATTS || u == UNITS_JOULES || u == UNITS_DBM)
            v = z * r;
        else if (u == UNITS_WATTS_CM2 || u == UNITS_JOULES_CM2)
            v = z * s * r;
        else if (u == UNITS_SUN)
            v = z * s * r * 0.1;
    }
    DM()->SetZeroOffset(ch, static_cast<float>(v));
    DM()->SetOffsetUnits(ch, OffsetUnitOf(u));
    DM()->SetZeroOffsetEnable(ch, std::fabs(static_cast<float>(v)) > FLT_MIN ? 1 : 0);
}

void CCorrectionParams::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery())
        return Reply(raw, CString::Formatted(L"%E %E %E", DM()->GetMultiplier1(ch),
                                             DM()->GetOffset1(ch), DM()->GetMultiplier2(ch)));
    if (!CheckParamCount(raw, 3) || !CheckParamFloat(raw, 0) || !CheckParamFloat(raw, 1)) return;
    const float o = raw->GetParamFloat(1);
    if (!CheckRange(o < 1E17f) || !CheckParamFloat(raw, 2)) return;
    DM()->SetMultiplier1(ch, raw->GetParamFloat(0));
    DM()->SetOffset1(ch, o);
    DM()->SetMultiplier2(ch, raw->GetParamFloat(2));
    float x = o;
    int prefix = CDataManager::kNoPrefix;
    if (std::fabs(x) > FLT_MIN && CDataManager::IsUnitPrefixable(DM()->GetUnits(ch)))
        prefix = CDataManager::ScaleToPrefix(x);
    DM()->SetOffset1Scaled(ch, x);
    DM()->SetOffset1Prefix(ch, prefix);
}

void CTempPoll::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetTempPoll(ch) ? 1 : 0);
    if (!CheckParamCount(raw, 1)) return;
    long n = raw->GetParamInt(0);
    if (!CheckRange(n == 0 || n == 1)) return;
    DM()->SetTempPoll(ch, static_cast<int>(n));
}

namespace
{
// The detector facts' queries: the text, or "No Detector Present" and 218 without a head.
template <class F> void DetectorQuery(CSettingCommand*, CRawCommand* raw, int ch, F text,
                                      void (*reply)(CRawCommand*, const CString&),
                                      void (*report)(int))
{
    // The presence flag is asked first, because a record can exist for a channel whose head is not
    // fitted. text therefore always gets a valid pointer.
    CDetectorData* det = Present(ch) ? DM()->GetDetectorData(ch) : nullptr;
    if (!det)
    {
        // The host gets a text even without a head, so its query does not stay unanswered; the
        // error is queued in addition.
        reply(raw, CString(L"No Detector Present"));
        report(ERR_NO_DETECTOR);
        return;
    }
    reply(raw, text(det));
}
} // namespace

// Expr is the body of a lambda that captures nothing: it can use det, which is never null there,
// but neither ch nor raw.
#define ZE_DETECTOR_QUERY(Class, Expr)                                                             \
    void Class::ExecuteCommand(CRawCommand* raw)                                                   \
    {                                                                                              \
        if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);                                       \
        DetectorQuery(this, raw, GetChannel(raw), [](CDetectorData* det) { return Expr; }, &Reply, \
                      &ReportError);                                                               \
    }

// Names, serial numbers and dates go out as the record holds them; area and calibration
// temperature go out as %f, with six decimals.
ZE_DETECTOR_QUERY(CDetSize, CString::Formatted(L"%f", det->GetArea()))
ZE_DETECTOR_QUERY(CModel, det->GetModel())
ZE_DETECTOR_QUERY(CSerialNum, det->GetSerNumber())
ZE_DETECTOR_QUERY(CAttsn, det->GetAttSerNumber())
ZE_DETECTOR_QUERY(CCalDate, det->GetCalDate())
ZE_DETECTOR_QUERY(CCalTemp, CString::Formatted(L"%f", det->GetCalTemp()))

// Spot size and saturation level: a query like the facts above, a set form that
// ignores values too small to be real.
#define ZE_DETECTOR_VALUE(Class, Get, Set)                                                         \
    void Class::ExecuteCommand(CRawCommand* raw)                                                   \
    {                                                                                              \
        const int ch = GetChannel(raw);                                                            \
        if (raw->IsQuery())                                                                        \
            return DetectorQuery(this, raw, ch,                                                    \
                                 [](CDetectorData* det) {                                          \
                                     return CString::Formatted(L"%f", det->Get());                 \
                                 },                                                                \
                                 &Reply, &ReportError);                                            \
        float x = 0.0f;                                                                            \
        if (!CheckedFloat(raw, x)) return;                                                         \
        if (!Present(ch)) return ReportError(ERR_NO_DETECTOR);                                     \
        if (!(x > FLT_MIN)) return;                                                                \
        DM()->Set(ch, x, IsFrontPanel(raw));                                                       \
    }

ZE_DETECTOR_VALUE(CSpotSize, GetSpotSize, SetSpotSize)
ZE_DETECTOR_VALUE(CSatLevel, GetSatLevel, SetSatLevel)

void CCond::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // A fixed answer; no state of the channel goes into it.
    Reply(raw, CString(L"0"));
}

void CPower::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    ReplyFloat(raw, DM()->GetLMV(GetChannel(raw)));
}

void CDetectorPower::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"%E", DM()->GetLDMV(GetChannel(raw))));
}

// Packs the channel's state into bits: 0 overrange, 1 raw mode, 2 ranging, 3 head fitted, 4 to 6
// the range, 7 to 10 the unit. A fitted head on range 3 in unit 2 gives 8 + 48 + 256 = 312, sent
// as 138 in hex.
unsigned int ChannelStatusWord(int ch)
{
    CDataManager* dm = DM();
    unsigned int w = 0;
    if (dm->GetLMV(ch) == FLT_MAX) w |= 1u;
    if (dm->IsRawMode(ch)) w |= 1u << 1;
    if (dm->GetRangeing(ch)) w |= 1u << 2;
    if (dm->GetDetPresent(ch)) w |= 1u << 3;
    // Three bits hold ranges 0 to 7 and four bits hold units 0 to 11. The masks keep a larger
    // number from spilling into the field above.
    w |= (static_cast<unsigned>(dm->GetRange(ch)) & 0x7u) << 4;
    w |= (static_cast<unsigned>(dm->GetUnits(ch)) & 0xFu) << 7;
    return w & 0xFFFFu;
}

void CPowerWithStatus::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // Reports channels 0 and 1 together, whichever channel the port has chosen: reading and status
    // word of the first, then of the second.
    Reply(raw, CString::Formatted(L"%E %X %E %X", DM()->GetLMV(0), ChannelStatusWord(0),
                                  DM()->GetLMV(1), ChannelStatusWord(1)));
}

void CLMC::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"0x%x", DM()->GetLMC(GetChannel(raw))));
}

void CFreq::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    Reply(raw, CString::Formatted(L"%f", DM()->GetLMFreq(GetChannel(raw))));
}

void CPowerMax::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    // The full scale belongs to the range in use, so the answer changes with CRange and with
    // automatic ranging. CRangeMax gives the same figure.
    Reply(raw, CString::Formatted(L"%E", DM()->GetRangeFullScale(ch, DM()->GetRange(ch))));
}

void CRangeMax::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    Reply(raw, CString::Formatted(L"%E", DM()->GetRangeFullScale(ch, DM()->GetRange(ch))));
}

void CPowerMin::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    // The lower end is taken as 9 % of full scale: a range of 2E-3 gives 1.8E-4.
    Reply(raw, CString::Formatted(L"%E", 0.09 * DM()->GetRangeFullScale(ch, DM()->GetRange(ch))));
}

void CLambdaMax::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    CDetectorData* det = Present(ch) ? DM()->GetDetectorData(ch) : nullptr;
    // Unlike DetectorQuery, this sends no text without a head; just the error is queued.
    // CLambdaMin does the same.
    if (!det) return ReportError(ERR_NO_DETECTOR);
    ReplyInt(raw, det->GetEndWavelength());
}

void CLambdaMin::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const int ch = GetChannel(raw);
    CDetectorData* det = Present(ch) ? DM()->GetDetectorData(ch) : nullptr;
    if (!det) return ReportError(ERR_NO_DETECTOR);
    ReplyInt(raw, det->GetStartWavelength());
}
