/*
 * Holds the constant table from which the data manager creates its elements, and hands it out as a
 * read-only span. Small constexpr helpers fill the row fields that a kind of key does not need, so
 * that each table line shows just the key, its type and its starting value. Nothing here changes
 * at run time; the live values are in the elements built from these rows.
 */
#include "datamap/DataKeys.h"

namespace
{
using T = EElementType;

// Per-channel key with the same initial value in both maps.
constexpr SDataKey AB(const wchar_t* key, T type, double v)
{
    // One row yields two separate elements: WL starts at 400 in both maps, and a later change in
    // one leaves the other alone.
    return {key, kMapAB, type, v, v, nullptr};
}
// Per-channel key with its own initial value in map B.
constexpr SDataKey AB2(const wchar_t* key, T type, double a, double b)
{
    // CHANID uses this to start at 0 in map A and 1 in map B, REFVALUE to start at 0.001 and 0.
    return {key, kMapAB, type, a, b, nullptr};
}
// Instrument key with a numeric initial value. The value goes into both initial fields, though map
// C is built from initialA.
constexpr SDataKey C(const wchar_t* key, T type, double v)
{
    return {key, kMapC, type, v, v, nullptr};
}
// Instrument key of string type. The text must outlive the table, since the row keeps only the
// pointer; a literal does. The two numbers are not used for a string element.
constexpr SDataKey CText(const wchar_t* key, const wchar_t* text)
{
    return {key, kMapC, T::String, 0, 0, text};
}

// A key may occur once per map, as each map holds one element per key; BUFFERLEVEL is in A and B
// and, as a separate element, in C. Keys and types must agree with the accessor lists in
// DataManager.h: a bound key that is missing here, or has another value type, makes the
// CDataManager constructor throw. A key without an accessor, such as CHANID, is reached through
// Lookup. Numbers are written as doubles and converted to the element's type when it is created.
constexpr SDataKey kKeys[] = {
    // Channel maps A and B.
    AB(L"LMV", T::Float, 0),
    AB(L"LMVBU", T::Float, 0),
    AB(L"LDMV", T::Float, 0),
    AB(L"LMP", T::Float, 0),
    AB(L"LMC", T::UInt, 0),
    AB(L"ADCCOUNT", T::UInt, 0),
    AB(L"LMFREQ", T::Float, 0),
    AB(L"WL", T::UShort, 400),
    AB(L"MODE", T::Modes, 1),
    AB(L"UNITS", T::UnitType, 2),
    AB(L"RANGE", T::UShort, 7),
    AB(L"RANGEMODE", T::RangeMode, 1),
    AB(L"AMPMODE", T::AmpMode, 0),
    AB(L"ANALOGFILTER", T::AnalogFilter, 0),
    AB(L"DIGITALFILTER", T::UInt, 0),
    AB(L"ANALOGOUTPUT", T::AnalogOutput, 0),
    AB(L"ANALOGIMP", T::AnalogImp, 0),
    AB(L"RESPONSIVITY", T::Float, 1.0),
    AB(L"DISPLAYPRECISION", T::Int, 4),
    AB(L"UNITPREFIX", T::Int, 5),
    AB(L"PMAXUNITPREFIX", T::Int, 5),
    AB(L"PMINUNITPREFIX", T::Int, 5),
    AB(L"PRGEUNITPREFIX", T::Int, 5),
    AB(L"PMEANUNITPREFIX", T::Int, 5),
    AB(L"PSTDEVUNITPREFIX", T::Int, 5),
    AB(L"LDMVUNITPREFIX", T::Int, 5),
    AB(L"FREQUNITPREFIX", T::Int, 5),
    AB(L"REFUNITPREFIX", T::Int, 5),
    AB(L"OFFSET1PREFIX", T::Int, 5),
    AB(L"OFFSETPREFIX", T::Int, 5),
    AB(L"MULTIPLIER1", T::Float, 1.0),
    AB(L"MULTIPLIER2", T::Float, 1.0),
    AB(L"OFFSET1", T::Float, 0),
    AB(L"OFFSET1SCALED", T::Float, 0),
    AB(L"ZEROOFFSET", T::Float, 0),
    AB(L"ZEROOFFSETENABLE", T::Int, 0),
    AB(L"OFFSETUNITS", T::UnitType, 2),
    AB2(L"REFVALUE", T::Float, 0.001, 0),
    AB2(L"REFVALUESCALED", T::Float, 0.001, 0),
    AB(L"REFUNITS", T::UnitType, 2),
    AB2(L"CHANID", T::Int, 0, 1),
    AB(L"DETPRESENT", T::Int, 0),
    AB(L"ATTSWITCH", T::Int, 0),
    AB(L"TEMPCOMPEN", T::Int, 0),
    AB(L"RDBKTHERMAVAIL", T::Int, 0),
    AB(L"DETECTORTEMP", T::Float, 25.0),
    AB(L"RDGDETTEMP", T::Int, 0),
    AB(L"TEMPPOLL", T::Int, 1),
    AB(L"I2CFAILURE", T::Int, 0),
    AB(L"RANGEING", T::Int, 0),
    AB(L"BUFFERLEVEL", T::Float, 0),
    AB(L"FILTERCHANGE", T::Int, 0),
    AB(L"LOOKUP", T::Int, 0),
    AB(L"AMPCALGAIN", T::Float, 1.0),
    AB(L"AMPCALOFFSET", T::Float, 1.0),
    AB(L"TRIGGEREDGE", T::TriggerEdge, 1),
    AB(L"TRIGGERHOLDOFF", T::Float, 0),
    AB(L"TRIGSTART", T::TriggerStart, 0),
    AB(L"TRIGSTOP", T::TriggerStop, 0),
    AB(L"TRIGSTATE", T::TriggerState, 1),
    AB(L"TRIGSTOPVAL", T::Float, 0),
    AB(L"TRIGSTOPTIME", T::Int, 100),
    AB(L"DETTIMEDLY", T::Int, 100),
    AB(L"MEASTIMEOUT", T::UInt, 1000),
    AB(L"PULSETIMEOUT", T::Int, 0),
    AB(L"RMSFREQ", T::Float, 5.027),
    AB(L"RMSWINDOW", T::UInt, 100),
    AB(L"THERMPREDICT", T::Int, 1),
    AB(L"THERMAUTOSCALE", T::Int, 1),

    // Instrument map C.
    CText(L"HINTTEXT", L" "),
    C(L"RUN", T::Int, 1),
    C(L"ANALOGCHAN", T::Int, 1),
    C(L"ADDRESS", T::Int, 1),
    C(L"ECHO", T::Int, 1),
    C(L"BEEPENABLED", T::Int, 1),
    C(L"DFLTBRIGHTNESS", T::Int, 6),
    C(L"CURRBRIGHTNESS", T::Int, 6),
    C(L"THUMBDRIVE", T::Int, 0),
    C(L"MEASVIEW", T::Int, 100),
    C(L"MEASPRIORITY", T::Int, 75),
    C(L"TRIGGEREXTENABLE", T::UChar, 3),
    C(L"STREAMINGENABLED", T::Int, 0),
    C(L"DOWNLOADPERCENT", T::Float, 0),
    C(L"PWRMGMTSTATE", T::PwrMgmtState, 2),
    C(L"CALIBRATION", T::Int, 0),
    C(L"STATS", T::Float, 0),
    C(L"STATUNITS", T::UnitType, 2),
    C(L"STATPREFIX", T::Int, 5),
    C(L"STATTYPE", T::StatType, 0),
    C(L"MATHSRC1", T::MathSource, 0),
    C(L"MATHSRC2", T::MathSource, 0),
    C(L"MATHOPERATOR", T::MathOperator, 0),
    C(L"MATHTYPE", T::MathOperator, 0),
    C(L"MATHDISP", T::Int, 0),
    C(L"MATHNUM", T::Float, 0),
    C(L"MATHUNITS", T::UnitType, 2),
    C(L"MATHPREFIX", T::Int, 5),
    C(L"BATBACKLIGHTLEVEL", T::Int, 3),
    C(L"ACBACKLIGHTLEVEL", T::Int, 3),
    C(L"BATBACKLIGHTPOWER", T::Int, 2),
    C(L"ACBACKLIGHTPOWER", T::Int, 1),
    C(L"BATSHUTDOWN", T::Int, 3),
    C(L"ACSHUTDOWN", T::Int, 4),
    C(L"STATSOURCE", T::Channel, 0),
    C(L"STATTIME", T::Int, 0),
    C(L"TECCHAN", T::Int, 0),
    C(L"INMENU", T::Int, 0),
    C(L"BUFFERLEVEL", T::Float, 50.0),
    C(L"BATREFRESHFREQ", T::Int, 3),
    C(L"ACREFRESHFREQ", T::Int, 3),
    C(L"BATMEASUREMENTFREQ", T::MeasFreq, 6),
    C(L"ACMEASUREMENTFREQ", T::MeasFreq, 6),
};
} // namespace

// The span refers to the static table itself, so it stays valid for the whole run and copies no
// rows.
std::span<const SDataKey> DataKeyTable()
{
    return kKeys;
}
