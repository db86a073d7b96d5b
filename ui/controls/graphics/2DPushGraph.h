#pragma once
// The strip chart of the current channel's data store: 270 columns of the store's
// decimated copy scaled to 120 % of its maximum, a grid, a cursor moved by the arrow keys
// (with auto-repeat on the display refresh), the value and time under it, the time span
// of the view and a zoom by powers of two.
//
// The refresh (display-update thread) rebuilds the points and moves the cursor; keys and
// paint (user-interface thread) move the cursor and draw the points. One lock covers the
// lines, the cursor and the texts; it is recursive because a paint forced on the
// user-interface thread (UpdateWindow) may come from inside a locked refresh.
#include "platform/gui/Gui.h"
#include "ui/shell/PMControl.h"

#include <memory>
#include <mutex>
#include <vector>

class CPMView;
class CXMLControl;

struct PushGraphLine
{
    explicit PushGraphLine(int lineId) : id(lineId) {}
    COLORREF colour = RGB(0, 255, 0);
    int id;
    BOOL bar = FALSE;
    std::vector<int> points; // chart units
    std::vector<float> raw;  // the stored reading of each point
};

class C2DPushGraph : public CWnd, public PMControl
{
public:
    static constexpr int kColumns = 270;
    static constexpr int kStoreLine = 1;

    C2DPushGraph();
    ~C2DPushGraph() override;

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    virtual void DrawGrid(CDC* dc, RECT& rect);
    virtual void DrawLines(CDC* dc, RECT& rect);
    virtual void DrawBar(CDC* dc, RECT* rect, PushGraphLine* line);
    virtual void DrawLabels(CDC* dc, RECT& rect);
    virtual void DrawCursor(CDC* dc, RECT& rect);

    BOOL AddLine(int id, COLORREF colour);
    void RemoveLine(int id);
    // The last line with that ID, or null. Use under the chart's own calls only.
    PushGraphLine* FindLine(int id);
    // Appends value (limited to the chart's range) and its reading to line id.
    BOOL PushValue(int value, float raw, int id);
    void SetCursor(float position);

    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    CWnd* TakeFocus() override { return SetFocus(); }

    void SetLabelColor(COLORREF c) { Store(m_labelColour, c); }
    void SetBkColor(COLORREF c) { Store(m_bkColour, c); }
    void SetGridColor(COLORREF c) { Store(m_gridColour, c); }
    void SetCursorColor(COLORREF c) { Store(m_cursorColour, c); }
    // Below 3 gives 3.
    void SetGridSpacing(int spacing);
    void SetRange(int min, int max);
    void SetTopLabel(const CString& s) { Store(m_topLabel, s); }
    void SetBottomLabel(const CString& s) { Store(m_bottomLabel, s); }
    void SetLeftTime(const CString& s) { Store(m_leftTime, s); }
    void SetRightTime(const CString& s) { Store(m_rightTime, s); }
    void SetCursorTime(const CString& s) { Store(m_cursorTime, s); }

    // "<number> <prefix><unit>" with five significant digits.
    static CString FormatValue(float value, int unit);
    // A sample in chart units 0..100 against the chart's top value; a top of 0 or one that
    // is not finite, and a sample that is not a number, give 0.
    static int ChartUnits(float sample, double top);

    // What the chart holds, for tests.
    int GetCursor() const { return Locked(m_cursor); }
    int GetZoom() const { return Locked(m_zoom); }
    int GetCursorSample() const { return Locked(m_cursorSample); }
    int GetFirstSample() const { return Locked(m_firstSample); }
    float GetSamplesPerColumn() const { return Locked(m_samplesPerColumn); }
    BOOL IsDataShown() const { return Locked(m_dataShown); }
    BOOL IsCursorShown() const { return Locked(m_cursorShown); }
    CString GetTopLabel() const { return Locked(m_topLabel); }
    CString GetCursorValueText() const { return Locked(m_cursorValue); }
    CString GetCursorTimeText() const { return Locked(m_cursorTime); }
    CString GetLeftTime() const { return Locked(m_leftTime); }
    CString GetRightTime() const { return Locked(m_rightTime); }
    std::vector<int> GetPoints(int id) const;
    // The y of a point value in a plot of height h, as the drawing places it.
    int PointY(int value, int height) const;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    // A copy of a field taken under the lock.
    template <class T> T Locked(const T& field) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return field;
    }
    template <class T> void Store(T& field, const T& value)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        field = value;
    }
    void UpdateCursorText(int id);
    void InvalidateCursorStrip(int column);
    void PassToView(UINT msg, UINT nChar, UINT nRepCnt, UINT nFlags);
    const PushGraphLine* FindLineConst(int id) const;

    mutable std::recursive_mutex m_lock;

    COLORREF m_labelColour = RGB(255, 255, 0);
    COLORREF m_bkColour = RGB(0, 0, 0);
    COLORREF m_gridColour = RGB(100, 100, 0);
    COLORREF m_cursorColour = RGB(0, 0, 255);
    CString m_topLabel = L"100%";
    CString m_bottomLabel = L"0%";
    CString m_cursorValue;
    CString m_leftTime = L"0.00s";
    CString m_rightTime = L"1.00s";
    CString m_cursorTime = L"0.50s";
    BOOL m_labelsShown = TRUE;
    BOOL m_gridShown = TRUE;
    BOOL m_dataShown = FALSE;
    BOOL m_cursorShown = TRUE;
    BOOL m_memoryMade = FALSE;
    int m_capacity = -1;
    int m_max = 100, m_min = 0;
    int m_gridSpacing = 15;
    int m_offset = 0;
    int m_cursor = kColumns / 2;
    int m_zoom = 1;
    // The zoom last loaded; 0 asks for a load. Each chart keeps its own.
    int m_loadedZoom = 0;
    float m_samplesPerColumn = 0.0f;
    int m_cursorSample = -1;
    int m_firstSample = 0;
    DWORD m_leftDown = 0, m_rightDown = 0;
    CBitmap m_memBitmap;
    CDC m_memDC;
    int m_step = 1;
    std::vector<std::unique_ptr<PushGraphLine>> m_lines;
    float m_samples[kColumns] = {};
};

// The view factory's maker of type 58.
PMControl* MakePushGraph(CPMView& view, const CXMLControl& record, const CRect& rect);
