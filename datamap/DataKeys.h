#pragma once
// The data map's keys: one row per key with its maps, value type, accessors and initial
// value. The data manager builds its three maps, its element slots and its plain typed
// accessors from this table and nothing else.
#include "datamap/ElementObject.h"

#include <span>

enum : unsigned
{
    kMapA = 1,
    kMapB = 2,
    kMapC = 4,
    kMapAB = kMapA | kMapB,
};

// X(Name, KEY, maps, type, access, initial...): maps AB (channels A and B) or C (the
// instrument); type an EElementType tag; initial one value for every map, the values of
// maps A and B, or the text of a string. The accessors CDataManager makes for Name:
//   GetSet  Get<Name> and Set<Name>
//   Get     Get<Name> only; the setter, if any, does more and is written out
//   Set     Set<Name> only
//   Prefix  Set<Name>(ch, index), which throws for an index outside 0 to 9
//   Own     a bound element; both accessors are written out
//   None    none: the controls and commands reach the key through Lookup
// clang-format off
#define ZE_DATA_KEYS(X)                                                                            \
    X(LMV, L"LMV", AB, Float, Get, 0)                                                             \
    X(LMVBU, L"LMVBU", AB, Float, GetSet, 0)                                                      \
    X(LDMV, L"LDMV", AB, Float, Get, 0)                                                           \
    X(LMP, L"LMP", AB, Float, Set, 0)                                                             \
    X(LMC, L"LMC", AB, UInt, GetSet, 0)                                                           \
    X(ADCCount, L"ADCCOUNT", AB, UInt, GetSet, 0)                                                 \
    X(LMFreq, L"LMFREQ", AB, Float, GetSet, 0)                                                    \
    X(WL, L"WL", AB, UShort, GetSet, 400)                                                         \
    X(Mode, L"MODE", AB, Modes, GetSet, 1)                                                        \
    X(Units, L"UNITS", AB, UnitType, GetSet, 2)                                                   \
    X(Range, L"RANGE", AB, UShort, Own, 7)                                                        \
    X(RangeMode, L"RANGEMODE", AB, RangeMode, GetSet, 1)                                          \
    X(AmpMode, L"AMPMODE", AB, AmpMode, GetSet, 0)                                                \
    X(AnalogFilter, L"ANALOGFILTER", AB, AnalogFilter, GetSet, 0)                                 \
    X(DigitalFilter, L"DIGITALFILTER", AB, UInt, Get, 0)                                          \
    X(AnalogOutput, L"ANALOGOUTPUT", AB, AnalogOutput, GetSet, 0)                                 \
    X(AnalogImp, L"ANALOGIMP", AB, AnalogImp, GetSet, 0)                                          \
    X(Responsivity, L"RESPONSIVITY", AB, Float, GetSet, 1.0)                                      \
    X(DisplayPrecision, L"DISPLAYPRECISION", AB, Int, Get, 4)                                     \
    X(UnitPrefixIndex, L"UNITPREFIX", AB, Int, Prefix, 5)                                         \
    X(PMaxUnitPrefixIndex, L"PMAXUNITPREFIX", AB, Int, Prefix, 5)                                 \
    X(PMinUnitPrefixIndex, L"PMINUNITPREFIX", AB, Int, Prefix, 5)                                 \
    X(PRgeUnitPrefixIndex, L"PRGEUNITPREFIX", AB, Int, Prefix, 5)                                 \
    X(PMeanUnitPrefixIndex, L"PMEANUNITPREFIX", AB, Int, Prefix, 5)                               \
    X(PStDevUnitPrefixIndex, L"PSTDEVUNITPREFIX", AB, Int, Prefix, 5)                             \
    X(LDMVUnitPrefixIndex, L"LDMVUNITPREFIX", AB, Int, GetSet, 5)                                 \
    X(FreqUnitPrefixIndex, L"FREQUNITPREFIX", AB, Int, Prefix, 5)                                 \
    X(RefUnitPrefixIndex, L"REFUNITPREFIX", AB, Int, Get, 5)                                      \
    X(Offset1Prefix, L"OFFSET1PREFIX", AB, Int, Get, 5)                                           \
    X(OffsetPrefix, L"OFFSETPREFIX", AB, Int, None, 5)                                            \
    X(Multiplier1, L"MULTIPLIER1", AB, Float, Get, 1.0)                                           \
    X(Multiplier2, L"MULTIPLIER2", AB, Float, Get, 1.0)                                           \
    X(Offset1, L"OFFSET1", AB, Float, Get, 0)                                                     \
    X(Offset1Scaled, L"OFFSET1SCALED", AB, Float, GetSet, 0)                                      \
    X(ZeroOffset, L"ZEROOFFSET", AB, Float, Get, 0)                                               \
    X(ZeroOffsetEnable, L"ZEROOFFSETENABLE", AB, Int, GetSet, 0)                                  \
    X(OffsetUnits, L"OFFSETUNITS", AB, UnitType, GetSet, 2)                                       \
    X(RefValue, L"REFVALUE", AB, Float, GetSet, 0.001, 0)                                         \
    X(RefValueScaled, L"REFVALUESCALED", AB, Float, GetSet, 0.001, 0)                             \
    X(RefUnits, L"REFUNITS", AB, UnitType, GetSet, 2)                                             \
    X(ChanID, L"CHANID", AB, Int, None, 0, 1)                                                     \
    X(DetPresent, L"DETPRESENT", AB, Int, GetSet, 0)                                              \
    X(AttSwitch, L"ATTSWITCH", AB, Int, GetSet, 0)                                                \
    X(TempCompEn, L"TEMPCOMPEN", AB, Int, GetSet, 0)                                              \
    X(RdbkThermAvail, L"RDBKTHERMAVAIL", AB, Int, GetSet, 0)                                      \
    X(DetectorTemp, L"DETECTORTEMP", AB, Float, GetSet, 25.0)                                     \
    X(RdgDetTemp, L"RDGDETTEMP", AB, Int, GetSet, 0)                                              \
    X(TempPoll, L"TEMPPOLL", AB, Int, GetSet, 1)                                                  \
    X(I2CFailure, L"I2CFAILURE", AB, Int, GetSet, 0)                                              \
    X(Rangeing, L"RANGEING", AB, Int, GetSet, 0)                                                  \
    X(BufferLevel, L"BUFFERLEVEL", AB, Float, GetSet, 0)                                          \
    X(FilterChange, L"FILTERCHANGE", AB, Int, None, 0)                                            \
    X(Lookup, L"LOOKUP", AB, Int, None, 0)                                                        \
    X(AmpCalGain, L"AMPCALGAIN", AB, Float, None, 1.0)                                            \
    X(AmpCalOffset, L"AMPCALOFFSET", AB, Float, None, 1.0)                                        \
    X(TriggerEdge, L"TRIGGEREDGE", AB, TriggerEdge, GetSet, 1)                                    \
    X(TriggerHoldoff, L"TRIGGERHOLDOFF", AB, Float, GetSet, 0)                                    \
    X(TrigStart, L"TRIGSTART", AB, TriggerStart, GetSet, 0)                                       \
    X(TrigStop, L"TRIGSTOP", AB, TriggerStop, GetSet, 0)                                          \
    X(TrigState, L"TRIGSTATE", AB, TriggerState, GetSet, 1)                                       \
    X(TrigStopVal, L"TRIGSTOPVAL", AB, Float, GetSet, 0)                                          \
    X(TrigStopTime, L"TRIGSTOPTIME", AB, Int, GetSet, 100)                                        \
    X(DetTimeDly, L"DETTIMEDLY", AB, Int, GetSet, 100)                                            \
    X(MeasTimeout, L"MEASTIMEOUT", AB, UInt, Get, 1000)                                           \
    X(PulseTimeout, L"PULSETIMEOUT", AB, Int, GetSet, 0)                                          \
    X(RMSFreq, L"RMSFREQ", AB, Float, GetSet, 5.027)                                              \
    X(RMSWindow, L"RMSWINDOW", AB, UInt, GetSet, 100)                                             \
    X(ThermPredict, L"THERMPREDICT", AB, Int, Get, 1)                                             \
    X(ThermAutoScale, L"THERMAUTOSCALE", AB, Int, Get, 1)                                         \
    /* Instrument map C. */                                                                       \
    X(HintText, L"HINTTEXT", C, String, Get, L" ")                                                \
    X(Run, L"RUN", C, Int, GetSet, 1)                                                             \
    X(AnalogChan, L"ANALOGCHAN", C, Int, GetSet, 1)                                               \
    X(Address, L"ADDRESS", C, Int, GetSet, 1)                                                     \
    X(Echo, L"ECHO", C, Int, Get, 1)                                                              \
    X(BeepEnabled, L"BEEPENABLED", C, Int, GetSet, 1)                                             \
    X(DfltBrightness, L"DFLTBRIGHTNESS", C, Int, Get, 6)                                          \
    X(CurrBrightness, L"CURRBRIGHTNESS", C, Int, Get, 6)                                          \
    X(ThumbDrive, L"THUMBDRIVE", C, Int, GetSet, 0)                                               \
    X(MeasView, L"MEASVIEW", C, Int, Get, 100)                                                    \
    X(MeasPriority, L"MEASPRIORITY", C, Int, GetSet, 75)                                          \
    X(TriggerExtEnable, L"TRIGGEREXTENABLE", C, UChar, GetSet, 3)                                 \
    X(StreamingEnabled, L"STREAMINGENABLED", C, Int, GetSet, 0)                                   \
    X(DownloadPercent, L"DOWNLOADPERCENT", C, Float, Get, 0)                                      \
    X(PwrMgmtState, L"PWRMGMTSTATE", C, PwrMgmtState, GetSet, 2)                                  \
    X(Calibration, L"CALIBRATION", C, Int, GetSet, 0)                                             \
    X(Stats, L"STATS", C, Float, None, 0)                                                         \
    X(StatUnits, L"STATUNITS", C, UnitType, None, 2)                                              \
    X(StatPrefix, L"STATPREFIX", C, Int, Set, 5)                                                  \
    X(StatType, L"STATTYPE", C, StatType, GetSet, 0)                                              \
    X(MathSrc1, L"MATHSRC1", C, MathSource, GetSet, 0)                                            \
    X(MathSrc2, L"MATHSRC2", C, MathSource, GetSet, 0)                                            \
    X(MathOperator, L"MATHOPERATOR", C, MathOperator, GetSet, 0)                                  \
    X(MathType, L"MATHTYPE", C, MathOperator, None, 0)                                            \
    X(MathDisp, L"MATHDISP", C, Int, Set, 0)                                                      \
    X(MathNum, L"MATHNUM", C, Float, None, 0)                                                     \
    X(MathUnits, L"MATHUNITS", C, UnitType, Set, 2)                                               \
    X(MathPrefix, L"MATHPREFIX", C, Int, None, 5)                                                 \
    X(BatBacklightLevel, L"BATBACKLIGHTLEVEL", C, Int, Get, 3)                                    \
    X(ACBacklightLevel, L"ACBACKLIGHTLEVEL", C, Int, Get, 3)                                      \
    X(BatBacklightPower, L"BATBACKLIGHTPOWER", C, Int, Get, 2)                                    \
    X(ACBacklightPower, L"ACBACKLIGHTPOWER", C, Int, GetSet, 1)                                   \
    X(BatShutdown, L"BATSHUTDOWN", C, Int, Get, 3)                                                \
    X(ACShutdown, L"ACSHUTDOWN", C, Int, Get, 4)                                                  \
    X(StatSource, L"STATSOURCE", C, Channel, None, 0)                                             \
    X(StatTime, L"STATTIME", C, Int, None, 0)                                                     \
    X(TECChan, L"TECCHAN", C, Int, None, 0)                                                       \
    X(InMenu, L"INMENU", C, Int, None, 0)                                                         \
    X(BufferLevel, L"BUFFERLEVEL", C, Float, None, 50.0)                                          \
    X(BatRefreshFreq, L"BATREFRESHFREQ", C, Int, None, 3)                                         \
    X(ACRefreshFreq, L"ACREFRESHFREQ", C, Int, None, 3)                                           \
    X(BatMeasurementFreq, L"BATMEASUREMENTFREQ", C, MeasFreq, None, 6)                            \
    X(ACMeasurementFreq, L"ACMEASUREMENTFREQ", C, MeasFreq, None, 6)
// clang-format on

// ZE_DATA_KEY_BOUND_<access>(x) is x for the kinds that bind an element slot, else nothing.
#define ZE_DATA_KEY_BOUND_GetSet(x) x
#define ZE_DATA_KEY_BOUND_Get(x) x
#define ZE_DATA_KEY_BOUND_Set(x) x
#define ZE_DATA_KEY_BOUND_Prefix(x) x
#define ZE_DATA_KEY_BOUND_Own(x) x
#define ZE_DATA_KEY_BOUND_None(x)

// The C++ value type of an element type tag.
template <EElementType> struct ElementCppType;
#define ZE_ELEMENT_CPP_TYPE(tag, type)                                                             \
    template <> struct ElementCppType<EElementType::tag>                                           \
    {                                                                                              \
        using Type = type;                                                                         \
    };
ZE_ELEMENT_TYPES(ZE_ELEMENT_CPP_TYPE)
#undef ZE_ELEMENT_CPP_TYPE
template <EElementType tag> using ElementValueType = typename ElementCppType<tag>::Type;

struct SDataKey
{
    const wchar_t* key;
    unsigned maps; // kMapA, kMapB, kMapC bits
    EElementType type;
    double initialA;     // initial value in map A, or in map C
    double initialB;     // initial value in map B
    const wchar_t* text; // initial value of a string element
};

std::span<const SDataKey> DataKeyTable();
