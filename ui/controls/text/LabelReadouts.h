#pragma once
// Settings and states shown as words: the unit labels beside the numbers (with the prefix
// letters those chose), mode, range, wavelength, statistics and math types and units,
// trigger state, reference value and unit, zero offset, responsivity, the head's serial
// number and the data-store progress. Each touches its window only when its text changes.
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/controls/text/StatusFormat.h"

// The main reading's unit: blank while there is no reading; the font is fitted once per
// unit and then frozen, so a new prefix letter alone keeps it.
class CUnitsDisplay : public CStatusText
{
public:
    CUnitsDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_prefix;
    readout::IntElement m_units;
    int m_fitUnit = 0;
};

// A prefix letter and a unit from two keys (the statistics, statistics-number and
// reference units).
class CPrefixUnitLabel : public CStatusText
{
public:
    struct SKeys
    {
        const wchar_t* className;
        int selector; // the map to read: -1 the control's channel, 2 the instrument, 3 current
        const wchar_t* prefixKey;
        const wchar_t* unitsKey;
        bool blankAtT; // blank while the prefix index is 9 or more
    };
    explicit CPrefixUnitLabel(const SKeys& keys) : m_keys(keys) {}
    void SetValue(BOOL bForce) override;

private:
    const SKeys& m_keys;
    int m_ch = -1;
    readout::IntElement m_prefix;
    readout::IntElement m_units;
};

class CPMaxUnitDisplay : public CPrefixUnitLabel
{
public:
    CPMaxUnitDisplay();
};
class CPMinUnitDisplay : public CPrefixUnitLabel
{
public:
    CPMinUnitDisplay();
};
class CPRgeUnitDisplay : public CPrefixUnitLabel
{
public:
    CPRgeUnitDisplay();
};
class CPMeanUnitDisplay : public CPrefixUnitLabel
{
public:
    CPMeanUnitDisplay();
};
class CPStDevUnitDisplay : public CPrefixUnitLabel
{
public:
    CPStDevUnitDisplay();
};
class CStatUnits : public CPrefixUnitLabel
{
public:
    CStatUnits();
};
class CRefUnitDisplay : public CPrefixUnitLabel
{
public:
    CRefUnitDisplay();
};

// A word for each code of one key; a code without a word keeps the text.
class CCodeLabel : public CStatusText
{
public:
    struct SCodes
    {
        const wchar_t* className;
        int selector; // -1 the control's channel, 2 the instrument
        const wchar_t* key;
        readout::IntFinder find;
        const wchar_t* const* words;
        int count;
        bool framed; // created centred with a border and a fixed font, else fitted
        const wchar_t* createText;
    };
    explicit CCodeLabel(const SCodes& codes)
        : CStatusText(codes.framed ? ELook::Boxed : ELook::Fitted), m_codes(codes)
    {
    }
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    const SCodes& m_codes;
    readout::IntElement m_key;
    int m_lastCode = -1;
};

class CModeDisplay : public CCodeLabel
{
public:
    CModeDisplay();
};
class CStatsType : public CCodeLabel
{
public:
    CStatsType();
};

// "Auto", or the range's full scale with its prefix and unit.
class CRangeDisplay : public CStatusText
{
public:
    CRangeDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    readout::IntElement m_range;
    readout::IntElement m_rangeMode;
    readout::IntElement m_units;
    int m_lastRange = 255;
    int m_lastRangeMode = -1;
    int m_lastUnits = -1;
    float m_lastFullScale = -1.0f;
};

// "%d nm" of the wavelength.
class CWLDisplay : public CStatusText
{
public:
    CWLDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_wl;
    int m_lastWl = 0;
};

// "Armed" (blinking) or "Triggered" while a trigger start or stop is set.
class CTrigStat : public CStatusText
{
public:
    CTrigStat() : CStatusText(ELook::Boxed) {}
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_state;
    readout::IntElement m_start;
    readout::IntElement m_stop;
    int m_lastState = -1;
};

// The math result's unit, shown while MATHDISP is set.
class CMathUnits : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;

private:
    readout::IntElement m_prefix;
    readout::IntElement m_units;
    readout::IntElement m_disp;
    int m_lastDisp = -1;
    int m_lastPrefix = -1;
    int m_lastUnits = -1;
    int m_fitUnit = 0;
};

// The math function on two lines: " A+" over "B".
class CMathType : public CStatusText
{
public:
    CMathType();
    void SetValue(BOOL bForce) override;
    static CString TextOf(int src1, int op, int src2);

private:
    readout::IntElement m_type;
    readout::IntElement m_operator;
    readout::IntElement m_src1;
    readout::IntElement m_src2;
    readout::IntElement m_disp;
    int m_lastDisp = -1;
    int m_lastOp = -1;
    int m_lastSrc1 = -1;
    int m_lastSrc2 = -1;
};

// The current channel's reference value with its unit.
class CRefValDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;

private:
    float m_value = -1.0f;
    int m_prefix = -1;
    int m_units = -1;
    int m_present = -1;
};

// The current channel's zero offset in its unit; shows 213 and 313 of views 100 and 122
// while the offset is enabled.
class CZeroOffsetDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    // The offset converted to its unit with its prefix, as the label prints it.
    static CString Format(int ch, bool cut);

private:
    float m_offset = -1.0f;
    int m_units = -1;
    int m_present = -1;
    float m_responsivity = -1.0f;
    float m_spot = -1.0f;
    int m_enabled = -1;
};

// The current channel's responsivity as "5.000E-1".
class CResponsivityDisplay : public CStatusText
{
public:
    CResponsivityDisplay() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;
    static CString Format(float responsivity);

private:
    float m_lastResponsivity = -1.0f;
};

// The head's serial number, or "No Det.".
class CSerialNumberDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;
};

// "count of capacity = percent%" of the channel's data store.
class CProgressInfo : public CStatusText
{
public:
    CProgressInfo() : CStatusText(ELook::Fitted) {}
    void SetValue(BOOL bForce) override;

private:
    long long m_lastCount = -1;
};
