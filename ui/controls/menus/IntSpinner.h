#pragma once
// A one-item menu showing an integer that Up and Down step within a range, without wrap.
#include "ui/controls/menus/StrSelMenu.h"

class CIntSpinner : public CStrSelMenu
{
public:
    int GetIntValue() const { return m_value; }
    // Ignored unless max >= min; the value is clamped into the range (the text stays).
    void SetRange(int min, int max);
    // Kept only inside the range; the text is refreshed either way.
    void SetIntValue(int v);
    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

protected:
    void UpdateText();

    int m_value = 0;
    int m_min = 0;
    int m_max = 99;
};
