#pragma once
// The numbers of the statistics and math screens: one statistic of the channel's data
// store each, the instrument's STATS value, and the math result over two sources.
#include "datamap/ElementObject.h"
#include "ui/controls/text/NumericDisplay.h"

class CDataManager;

// One statistic of the channel's store, scaled to a prefix written to its own key.
class CStoreStatDisplay : public CNumericDisplay
{
public:
    struct SStat
    {
        const wchar_t* className;
        float (CDataManager::*get)(int ch) const;
        bool hasNoValueMark;
        float noValueMark; // the statistic of a store without one: keep the text
        void (CDataManager::*setPrefix)(int ch, int index);
    };
    explicit CStoreStatDisplay(const SStat& stat) : m_stat(stat) {}
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override { return CreateWithFiveDigits(cs); }

private:
    const SStat& m_stat;
    float m_last = 0.0f;
};

class CPowerMaxDisplay : public CStoreStatDisplay
{
public:
    CPowerMaxDisplay();
};
class CPowerMinDisplay : public CStoreStatDisplay
{
public:
    CPowerMinDisplay();
};
class CPowerRgeDisplay : public CStoreStatDisplay
{
public:
    CPowerRgeDisplay();
};
class CPowerMeanDisplay : public CStoreStatDisplay
{
public:
    CPowerMeanDisplay();
};
class CPowerStDevDisplay : public CStoreStatDisplay
{
public:
    CPowerStDevDisplay();
};

// The instrument-wide STATS value with STATPREFIX.
class CStatsNumber : public CNumericDisplay
{
public:
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override { return CreateWithFiveDigits(cs); }

private:
    CElementObject<float>* m_stats = nullptr;
    float m_last = 0.0f;
};

// MATHSRC1 MATHOPERATOR MATHSRC2 over the readings and reference values of A and B, shown
// while MATHDISP is set (with the companion 253 of views 100 and 103).
class CMathNumber : public CNumericDisplay
{
public:
    void SetValue(BOOL bForce) override;
    using CNumericDisplay::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override { return CreateWithFiveDigits(cs); }

    // The result of an operator over a and b of equal units; FLT_MAX where none can be
    // formed. The unit of the result is written to unit (-1 for a plain ratio).
    static float Compute(int op, float a, float b, int sourceUnit, int& unit);

private:
    void ShowWithCompanion(bool show);

    CElementObject<float>* m_mathNum = nullptr;
    CElementObject<int>* m_prefix = nullptr;
    CElementObject<enumMathOperator>* m_operator = nullptr;
    CElementObject<enumMathSource>* m_src1 = nullptr;
    CElementObject<enumMathSource>* m_src2 = nullptr;
    CElementObject<int>* m_disp = nullptr;
    float m_last = 0.0f;
    int m_lastDisp = -1;
};
