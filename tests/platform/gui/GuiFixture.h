#pragma once
#include "platform/gui/Gui.h"
#include "platform/gui/Surface.h"
#include "platform/kernel/Debug.h"
#include "support/Probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Runs each test on the UI thread (the test's own) with an empty screen and no windows.
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::gui::SetUiThread();
        platform::gui::PumpMessages();
        platform::gui::probe::ClearScreen(0);
        platform::gui::probe::ClearMessageBoxes();
        m_windows = platform::gui::WindowCount();
    }
    void TearDown() override
    {
        platform::gui::PumpMessages();
        EXPECT_EQ(platform::gui::WindowCount(), m_windows) << "windows left behind";
    }
    static void Pump() { platform::gui::PumpMessages(); }

    int m_windows = 0;
};

// A window that fills its client area with one colour and logs its messages.
class ColorWnd : public CWnd
{
public:
    explicit ColorWnd(COLORREF c = RGB(255, 255, 255)) : color(c) {}
    BOOL Make(CWnd* parent, CRect r, UINT id = 1, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return Create(nullptr, L"", style, r, parent, id);
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, color);
        ++paints;
    }
    COLORREF color;
    int paints = 0;
};
