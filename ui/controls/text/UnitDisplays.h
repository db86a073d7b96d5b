#pragma once
// The unit labels beside the numbers: the main reading's unit, and the prefix letter and unit
// of the statistics, statistics-number and reference read-outs. Each touches its window only
// when its text changes.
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
