// The picture control: a BMP or the frames of a GIF decoded and centred (clipped when larger), names that are not
// the instrument's own files refused, frames in turn, the standby and black pictures by
// power state, and refreshes replacing the frames while paints draw them.
#include "MeterChartFixture.h"
#include "platform/gui/GifWriter.h"

#include "platform/gui/Bmp.h"
#include "platform/gui/Surface.h"
#include "ui/controls/graphics/BitmapDisplay.h"

#include <fstream>
#include <functional>
#include <thread>

using namespace meterchart;

namespace
{
// Must stay equal to the id="40" that PictureRecord writes, because StartPicture finds the control
// by this number.
constexpr int kPictureId = 40;

// A 24-bit bottom-up BMP of w x h pixels of colour(x, y).
void WriteBmp(const std::filesystem::path& path, int w, int h,
              const std::function<COLORREF(int, int)>& colour)
{
    // BMP rows are padded to a multiple of four bytes: w = 30 needs 90 bytes and takes 92, w = 9
    // needs 27 and takes 28.
    const int row = (w * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill supplies the row
    // padding and the header fields not set below, among them compression 0, meaning plain pixels.
    std::vector<std::uint8_t> d(54 + static_cast<size_t>(row) * h, 0);
    // Writes v low byte first, as BMP headers store their numbers.
    auto put32 = [&](size_t o, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            d[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    d[0] = 'B', d[1] = 'M';
    put32(2, static_cast<std::uint32_t>(d.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    // A positive height is what marks the rows as running bottom-up.
    put32(22, static_cast<std::uint32_t>(h));
    // One plane and 24 bits per pixel. Both fields are 16 bits wide, and their high bytes stay
    // zero from the fill.
    d[26] = 1, d[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const COLORREF c = colour(x, y);
            // Image row 0 goes last in the file. For 30 x 20 with rows of 92 bytes, y = 19 starts
            // at 54 and y = 0 at 54 + 19 * 92 = 1802.
            const size_t o = 54 + static_cast<size_t>(h - 1 - y) * row + x * 3;
            d[o] = GetBValue(c), d[o + 1] = GetGValue(c), d[o + 2] = GetRValue(c);
        }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}
// Within the sizes compared pixel by pixel (up to 40 x 30) no two pixels share a colour, so a
// picture shifted by a single pixel fails. The constant blue of 200 also keeps it apart from the
// view's background.
COLORREF Gradient(int x, int y)
{
    return RGB(x * 5, y * 7, 200);
}
// An empty file name leaves the text element out altogether, which gives a control that starts
// with no frames.
std::string PictureRecord(const std::string& file, const CRect& r)
{
    return "<control id=\"40\" channels=\"3\"><type>BITMAP</type>" +
           (file.empty() ? std::string() : "<text>" + file + "</text>") + "<xpos>" +
           std::to_string(r.left) + "</xpos><ypos>" + std::to_string(r.top) + "</ypos><width>" +
           std::to_string(r.Width()) + "</width><height>" + std::to_string(r.Height()) +
           "</height></control>";
}
HBITMAP Solid(COLORREF c)
{
    CBitmap b;
    b.CreateBitmap(10, 10, 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&b);
    dc.FillSolidRect(0, 0, 10, 10, c);
    // The bitmap has to leave the DC before its handle is passed on. Detach then stops b from
    // deleting it at the end of the scope, so the handle outlives this function.
    dc.SelectObject(old);
    return static_cast<HBITMAP>(b.Detach());
}
} // namespace

class BitmapDisplayTest : public GraphicsTest
{
protected:
    // Null when no view came up or when the control with that ID is of another class, so callers
    // assert on the result first.
    CBitmapDisplay* StartPicture(const std::string& file, const CRect& r)
    {
        return StartOne<CBitmapDisplay>(PictureRecord(file, r), kPictureId);
    }
};

TEST_F(BitmapDisplayTest, PictureIsCentredAndClippedOnEverySide)
{
    struct Case
    {
        const char* name;
        int w, h;
        CRect control;
    };
    const Case cases[] = {
        {"smaller", 30, 20, CRect(100, 50, 160, 110)}, // 15 and 20 pixels of margin
        {"larger", 40, 30, CRect(200, 50, 220, 70)},   // 10 and 5 pixels cut on each side
        {"odd halves", 9, 9, CRect(20, 150, 40, 170)}, // (20 - 9) / 2 = 5
    };
    std::string records;
    for (int i = 0; i < 3; ++i)
    {
        const std::string file = "Pic" + std::to_string(i) + ".bmp";
        WriteBmp(m_dir / "Windows" / file, cases[i].w, cases[i].h, &Gradient);
        records += PictureRecord("\\Windows\\" + file, cases[i].control);
        // The record just appended is the only one still carrying id="40", 7 characters long. The
        // three controls become 50, 51 and 52 and can share one view.
        records.replace(records.rfind("id=\"40\""), 7, "id=\"" + std::to_string(50 + i) + "\"");
    }
    // This looks up control 50 only; the loop below checks each of the three for presence and
    // class.
    ASSERT_NE(StartOne<CBitmapDisplay>(records, 50), nullptr);
    platform::gui::PaintNow();
    SaveScreen("pictures-centred");
    for (int i = 0; i < 3; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto* p = dynamic_cast<CBitmapDisplay*>(m_frame->GetCurrentView()->GetDlgItem(50 + i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetFrameCount(), 1);
        // For "larger", x0 = 200 + (20 - 40) / 2 = 190 and y0 = 50 + (20 - 30) / 2 = 45, so the
        // control's corner (200, 50) must show picture pixel (10, 5). Both negative differences
        // are even, so the rounding direction plays no part.
        const int x0 = c.control.left + (c.control.Width() - c.w) / 2;
        const int y0 = c.control.top + (c.control.Height() - c.h) / 2;
        int checked = 0;
        for (int y = c.control.top; y < c.control.bottom; ++y)
            for (int x = c.control.left; x < c.control.right; ++x)
            {
                const int ix = x - x0, iy = y - y0;
                // Margin pixels inside the control but outside the picture are passed over.
                if (ix >= 0 && ix < c.w && iy >= 0 && iy < c.h)
                {
                    ASSERT_EQ(probe::Pixel(x, y), Gradient(ix, iy)) << x << "," << y;
                    ++checked;
                }
            }
        // Proves that the loop compared the whole visible part: 600 pixels for "smaller", 400 for
        // "larger" and 81 for "odd halves".
        EXPECT_EQ(checked, std::min(c.w, c.control.Width()) * std::min(c.h, c.control.Height()));
        // Nothing of the picture beyond the control.
        EXPECT_EQ(probe::InkBox(
                      CRect(c.control.right, c.control.top, c.control.right + 5, c.control.bottom),
                      Night(5)),
                  CRect());
    }
}

TEST_F(BitmapDisplayTest, OnlyReadableBmpFilesOfTheInstrumentsDrivesGiveFrames)
{
    // The process ID keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / ("ze-outside-" + std::to_string(::getpid()));
    // The same picture as Good.bmp, so a count of 0 for it comes from where it lies and not from
    // its content.
    WriteBmp(outside / "Pic.bmp", 4, 4, &Gradient);
    std::ofstream(m_dir / "Windows" / "Text.bmp") << "not a picture";
    WriteBmp(m_dir / "Windows" / "Good.bmp", 4, 4, &Gradient);
    struct Case
    {
        std::string name;
        int frames;
    };
    const Case cases[] = {
        {"\\Windows\\Good.bmp", 1},
        {"\\WINDOWS\\good.BMP", 1}, // device paths ignore case
        {"\\Windows\\Missing.bmp", 0},
        {"\\Windows\\Text.bmp", 0},
        {(outside / "Pic.bmp").string(), 0}, // a host path: refused
        {"\\..\\" + outside.filename().string() + "\\Pic.bmp", 0},
        {" ", 0},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        // A new display for each name, so frames from an earlier case cannot be counted again.
        CBitmapDisplay d;
        EXPECT_EQ(d.LoadImageFrames(CString(c.name.c_str())), c.frames) << c.name;
        EXPECT_EQ(d.GetFrameCount(), c.frames) << c.name;
    }
    // The comparisons above are EXPECTs, which do not leave the test, so the folder is removed
    // even after a mismatch.
    std::filesystem::remove_all(outside);
}

TEST_F(BitmapDisplayTest, FramesShowInTurnOnePerRefresh)
{
    CBitmapDisplay* p = StartPicture("", CRect(0, 0, 10, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFrameCount(), 0);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (COLORREF c : colours)
        p->AddFrame(Solid(c));
    // A paint with no refresh before it must show frame 0; only the refreshes below move on.
    p->Invalidate();
    platform::gui::PaintNow();
    EXPECT_EQ(probe::Pixel(5, 5), colours[0]);
    // Four steps over three frames give the indexes 1, 2, 0, 1, which takes in the wrap and the
    // step after it.
    for (int i = 1; i <= 4; ++i)
    {
        RefreshAndPaint();
        EXPECT_EQ(p->GetFrameIndex(), i % 3);
        EXPECT_EQ(probe::Pixel(5, 5), colours[i % 3]) << i;
    }
}

// A GIF of three frames on the instrument's drive: the display shows them in turn, one per
// display refresh, and goes round again.
TEST_F(BitmapDisplayTest, FramesOfAGifFileCycle)
{
    // Entries are 0xRRGGBB, the reverse byte order of COLORREF, so entry 1 is the red that
    // RGB(255, 0, 0) names below.
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<giftest::Frame> frames;
    for (std::uint8_t i = 1; i <= 3; ++i)
    {
        giftest::Frame f;
        f.w = 10, f.h = 10;
        // Each frame is one solid colour: 10 x 10 pixels all holding palette index i. Frame 0
        // therefore uses entry 1, and black never appears.
        f.indices.assign(100, i);
        frames.push_back(f);
    }
    const std::vector<std::uint8_t> gif = giftest::Write(10, 10, palette, 2, frames);
    std::filesystem::create_directories(m_dir / "Windows");
    std::ofstream(m_dir / "Windows" / "Turn.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    CBitmapDisplay* p = StartPicture("\\Windows\\Turn.gif", CRect(0, 0, 10, 10));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetFrameCount(), 3);
    platform::gui::PaintNow();
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // The count goes on from whichever frame is up now, so the test does not depend on how many
    // refreshes the start made.
    const int start = p->GetFrameIndex();
    EXPECT_EQ(probe::Pixel(5, 5), colours[start]);
    // Six steps are two full rounds of the three frames.
    for (int i = 1; i <= 6; ++i)
    {
        RefreshAndPaint();
        EXPECT_EQ(p->GetFrameIndex(), (start + i) % 3) << i;
        EXPECT_EQ(probe::Pixel(5, 5), colours[(start + i) % 3]) << i;
    }
}

TEST_F(BitmapDisplayTest, PowerStatesPutUpTheStandbyAndTheBlackPicture)
{
    WriteBmp(m_dir / "Windows" / "Splash.bmp", 320, 240, &Gradient);
    CBitmapDisplay* p = StartPicture("\\Windows\\Splash.bmp", CRect(0, 0, 320, 240));
    ASSERT_NE(p, nullptr);
    // Kept so that the ON and DIMMED steps can show that the very same bitmap stays up, not an
    // equal copy.
    const HBITMAP splash = p->GetShownFrame();
    ASSERT_NE(splash, nullptr);
    struct Step
    {
        T_PWR_MGMT_STATE state;
        BOOL force;
        UINT resource;
        const char* shows; // "splash", "standby", "black"
    };
    // The order matters, as each step starts from the picture the last one left: ON shows the
    // splash at first, but after ASLEEP an unforced ON keeps the standby picture. Resource 142 is
    // reported for both splash and standby, so the pixels have to tell them apart.
    const Step steps[] = {
        {PWR_MGMT_ON, FALSE, 142, "splash"},  {PWR_MGMT_DIMMED, FALSE, 142, "splash"},
        {PWR_MGMT_OFF, FALSE, 143, "black"},  {PWR_MGMT_ASLEEP, FALSE, 142, "standby"},
        {PWR_MGMT_ON, FALSE, 142, "standby"}, {PWR_MGMT_ASLEEP, TRUE, 142, "standby"},
        {PWR_MGMT_OFF, TRUE, 143, "black"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.shows);
        DM()->SetPwrMgmtState(s.state);
        RefreshAndPaint(s.force);
        EXPECT_EQ(p->GetResourceShown(), s.resource);
        // A new picture replaces the old frame; it is not added to it.
        EXPECT_EQ(p->GetFrameCount(), 1);
        const std::string shows = s.shows;
        if (shows == "splash")
        {
            EXPECT_EQ(p->GetShownFrame(), splash);
            // The picture fills the control exactly, so there is no margin and screen pixel (10,
            // 20) is picture pixel (10, 20), RGB(50, 140, 200).
            EXPECT_EQ(probe::Pixel(10, 20), Gradient(10, 20));
        }
        else if (shows == "black")
            EXPECT_TRUE(probe::AllPixels(CRect(0, 0, 320, 240), RGB(0, 0, 0)));
        else
        {
            EXPECT_TRUE(probe::FindText(L"Entering Standby Mode..."));
            // Dark letters on the pale band in the middle.
            CRect box;
            // Fatal on failure, because the checks below mean nothing without a found box.
            ASSERT_TRUE(probe::FindText(L"Entering Standby Mode...", &box));
            EXPECT_GT(box.Width(), 240);
            EXPECT_GT(box.top, 90);
            EXPECT_LT(box.bottom, 150);
            EXPECT_EQ(probe::Pixel(4, 100), RGB(206, 214, 228));
            EXPECT_GT(probe::CountPixels(box, RGB(20, 28, 64)), 200);
            SaveScreen("standby-picture");
        }
    }
}

// The refresh replaces the frames (deleting the old bitmaps) while the paint draws one.
TEST_F(BitmapDisplayTest, RefreshesReplacingFramesRacePaintsSafely)
{
    CBitmapDisplay* p = StartPicture("", CRect(0, 0, 320, 240));
    ASSERT_NE(p, nullptr);
    // Puts up the standby picture before the thread starts, so that even the first paint has one
    // of the two expected pictures to show.
    DM()->SetPwrMgmtState(PWR_MGMT_ASLEEP);
    p->SetValue(TRUE);
    std::atomic<bool> stop{false};
    // The thread uses stop and p by reference, and destroying a joinable std::thread ends the
    // program. Keep ASSERTs and early returns out of the code between here and the join.
    std::thread refresher(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                DM()->SetPwrMgmtState(i % 2 ? PWR_MGMT_OFF : PWR_MGMT_ASLEEP);
                p->SetValue(TRUE);
                std::this_thread::yield();
            }
        });
    int torn = 0;
    for (int i = 0; i < 60; ++i)
    {
        p->Invalidate();
        platform::gui::PaintNow();
        // Either the whole black picture or the standby band: never a mix of frames.
        const bool black = probe::AllPixels(CRect(0, 0, 320, 240), RGB(0, 0, 0));
        const bool standby = probe::Pixel(4, 100) == RGB(206, 214, 228);
        // The two can only be equal when both are false, since the band pixel is not black: the
        // paint showed neither whole picture.
        if (black == standby) ++torn;
    }
    stop = true;
    // Joined before the test ends, so the thread no longer sets the power state when TearDown puts
    // it back to ON.
    refresher.join();
    EXPECT_EQ(torn, 0);
}
