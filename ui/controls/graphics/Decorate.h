#pragma once
// A drawn rectangle that decorates a screen, and the tick scale of the bar graph drawn
// the same way.
#include "platform/gui/Gui.h"
#include "ui/shell/PMControl.h"

class CDecorate : public CStatic, public PMControl
{
public:
    CDecorate();
    ~CDecorate() override;

    // Kept only when above 0.
    void SetPenWidth(int width);
    int GetPenWidth() const { return m_penWidth; }
    void SetBkColor(COLORREF c);                     // the fill
    void SetLineColor(COLORREF c) { m_lineClr = c; } // no redraw
    COLORREF GetBkColor() const { return m_fillClr; }
    COLORREF GetLineColor() const { return m_lineClr; }

    // A decoration reads no key and shows no value.
    void SetValue(BOOL bForce) override { (void)bForce; }
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    // Fill from the back index, line from the border index.
    void ApplyColorScheme(const CPMView& view) override;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

protected:
    COLORREF m_fillClr;
    COLORREF m_lineClr;
    int m_penWidth = 1;
};

class CTickMarks : public CDecorate
{
public:
    explicit CTickMarks(int divisions = 20) : m_divisions(divisions) {}

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    int GetDivisions() const { return m_divisions; }

    // Long marks at even divisions, short ones between.
    void OnPaint() override;

private:
    using CDecorate::Create;
    int m_divisions;
};
