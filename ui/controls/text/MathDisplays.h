#pragma once
// The math result's unit and the math function, shown while MATHDISP is set. Each touches
// its window only when its text changes.
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/controls/text/StatusFormat.h"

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
