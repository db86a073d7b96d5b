#pragma once
// A picture centred in the control: the frames of an image file, a BMP or a multi-frame GIF
// (the splash picture by default), shown in turn, one per display refresh; while the
// instrument is asleep or off, one of two full-screen pictures of the program's own
// (standby, black).
//
// The refresh (display-update thread) replaces and steps the frames; the paint
// (user-interface thread) draws the current one. Both hold the control's lock.
#include "platform/gui/Gui.h"
#include "ui/shell/PMControl.h"

#include <mutex>
#include <vector>

class CXMLControl;

class CBitmapDisplay : public CStatic, public PMControl
{
public:
    static constexpr UINT kStandbyBitmap = 142; // asleep: "Entering Standby Mode..."
    static constexpr UINT kOffBitmap = 143;     // off: all black
    static constexpr int kPictureWidth = 320;
    static constexpr int kPictureHeight = 240;

    CBitmapDisplay();
    ~CBitmapDisplay() override;

    // Before the window is created: the file decoded at creation.
    void SetFileName(CString name);
    CString GetFileName() const;
    // Appends the frames of an image file (a device path); returns how many it added.
    // A path that is not a device path, or a file that cannot be read or decoded, adds none.
    int LoadImageFrames(const CString& path);
    // Takes a bitmap as the next frame (owned from now on).
    void AddFrame(HBITMAP frame);

    int GetFrameCount() const;
    int GetFrameIndex() const;
    UINT GetResourceShown() const;
    // The bitmap shown now (null when none).
    HBITMAP GetShownFrame() const;

    void SetValue(BOOL bForce) override;
    void SetValue(CDataObject* pValue) override { (void)pValue; }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;

private:
    void DeleteFrames();

    mutable std::mutex m_lock;
    CString m_fileName = L"\\Windows\\Splash.bmp";
    std::vector<HBITMAP> m_frames;
    int m_frameIndex = 0;
    UINT m_resourceShown = kStandbyBitmap;
};

// The program's two full-screen pictures, registered as resource bitmaps 142 and 143.
void RegisterStandbyPictures();

class CPMView;
// The view factory's maker of type 93.
PMControl* MakeBitmapDisplay(CPMView& view, const CXMLControl& record, const CRect& rect);
