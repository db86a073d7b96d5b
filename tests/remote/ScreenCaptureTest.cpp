/*
 * Checks the screen capture from pixels to port: the bitmap file built in memory, the guard that
 * selects a bitmap into a context, the hex dump of bytes and the OP:DI? command that joins them.
 * SetUp paints a known pattern on the screen, so a capture can be compared pixel by pixel. Output
 * is read from the recording sinks and turned back into bytes by Decode, which checks the framing
 * on the way. The hint text is global state, so it is saved before a test and restored after it.
 */
#include "RemoteTestSupport.h"

#include "board/Board.h"
#include "cegui/dcdraw.h"
#include "datamap/DataManager.h"
#include "platform/gui/Gdi.h"
#include "platform/kernel/Debug.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/commands/ImageCommand.h"
#include "remote/commands/ScreenCapture.h"
#include "support/Probe.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using remote_test::Executive;
using remote_test::Sink;

namespace
{
using Bytes = std::vector<BYTE>;

// A colour per pixel that no other pixel of the screen shares in all three channels.
COLORREF PatternAt(int x, int y)
{
    // Red repeats every 256 columns, so blue has to tell such columns apart: pixel (256,0) has red
    // and green 0 like (0,0), but blue 64. Green alone identifies the row, as y stays below 240.
    return RGB(x & 0xFF, y & 0xFF, ((x >> 8) * 64 + (x * 7 + y * 3)) & 0xFF);
}

void DrawPattern()
{
    // A null window gives the context of the whole screen.
    CWindowDC screen(nullptr);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            screen.SetPixel(x, y, PatternAt(x, y));
}

// Reads a little-endian value. The top byte is widened to DWORD before the shift so that a value
// of 0x80 or more does not reach the sign bit of an int.
DWORD U32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}
WORD U16(const Bytes& b, size_t at)
{
    return static_cast<WORD>(b[at] | (b[at + 1] << 8));
}

// Checks the two headers of a width x height capture.
void ExpectHeaders(const Bytes& image, int width, int height)
{
    // Rounds a row up to a multiple of four bytes: 13 pixels are 39 bytes, (39 + 3) / 4 * 4 = 40.
    const DWORD row = (width * 3 + 3) / 4 * 4;
    // The headers take 14 + 40 = 54 bytes. A wrong size ends the function here, before fields are
    // read from a buffer that may be too short.
    ASSERT_EQ(image.size(), row * height + 54u);
    struct Field
    {
        size_t offset;
        int size;
        DWORD value;
        const char* name;
    };
    // Offsets count from the start of the file, so the second header begins at 14. 0x4D42 stands
    // in the file as the letters BM, and the positive height marks rows stored from the bottom up.
    const Field fields[] = {
        {0, 2, 0x4D42, "type"},
        {2, 4, row * height + 54, "file size"},
        {6, 4, 0, "reserved"},
        {10, 4, 54, "pixel offset"},
        {14, 4, 40, "header size"},
        {18, 4, static_cast<DWORD>(width), "width"},
        {22, 4, static_cast<DWORD>(height), "height"},
        {26, 2, 1, "planes"},
        {28, 2, 24, "bits per pixel"},
        {30, 4, 0, "compression"},
        {34, 4, row * height, "pixel bytes"},
        {38, 4, 0, "x resolution"},
        {42, 4, 0, "y resolution"},
        {46, 4, 0, "colours used"},
        {50, 4, 0, "colours important"},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 2 ? U16(image, f.offset) : U32(image, f.offset), f.value) << f.name;
}

// Each pixel of the capture against the pattern: bottom row first, blue-green-red, rows
// padded with zeros.
void ExpectPixels(const Bytes& image, int width, int height)
{
    const size_t row = (width * 3 + 3) / 4 * 4;
    int wrong = 0;
    // Gives up after the row in which the fifth wrong pixel is found, so a broken capture does not
    // flood the log.
    for (int y = 0; y < height && wrong < 5; ++y)
    {
        // In a 320 x 240 capture row 239 starts at 54 and row 0 at 54 + 239 * 960 = 229494.
        const size_t start = 54 + (height - 1 - y) * row;
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = PatternAt(x, y);
            const size_t p = start + x * 3;
            if (image[p] != GetBValue(c) || image[p + 1] != GetGValue(c) ||
                image[p + 2] != GetRValue(c))
            {
                ADD_FAILURE() << "pixel " << x << "," << y;
                ++wrong;
            }
        }
        // Runs from the last pixel to the end of the row; a 320 pixel row fills its 960 bytes, so
        // there is nothing to check.
        for (size_t p = start + width * 3; p < start + row; ++p)
            EXPECT_EQ(image[p], 0) << "padding of row " << y;
    }
}

// Splits the transfer into its lines (the line feed removed).
std::vector<std::string> Lines(const std::string& raw)
{
    // Just the line feed is removed, so a carriage return stays visible at the end of a line. Text
    // after the last line feed counts as a line, and empty input gives none.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < raw.size())
    {
        size_t nl = raw.find('\n', at);
        if (nl == std::string::npos) nl = raw.size();
        lines.push_back(raw.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

// The bytes of a transfer, checking its frame: size line, data lines of 128 digits but the
// last, end line.
Bytes Decode(const std::string& raw)
{
    std::vector<std::string> lines = Lines(raw);
    Bytes out;
    EXPECT_GE(lines.size(), 2u);
    // EXPECT does not stop the function, and front and back need a line to refer to.
    if (lines.size() < 2) return out;
    const std::string& size = lines.front();
    EXPECT_EQ(size.rfind("Size=", 0), 0u) << size;
    EXPECT_EQ(lines.back(), "End of Data\r");
    const std::string digits = "0123456789ABCDEF";
    // Skips the size line and the end line. i + 2 < lines.size() holds for the data lines before
    // the last, which must be full; the last may be shorter but not empty.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        const std::string& l = lines[i];
        if (i + 2 < lines.size())
        {
            EXPECT_EQ(l.size(), 128u) << "line " << i;
        }
        EXPECT_TRUE(l.size() > 0 && l.size() <= 128 && l.size() % 2 == 0) << "line " << i;
        for (size_t k = 0; k + 1 < l.size(); k += 2)
        {
            // Lower-case digits are not found and so count as errors.
            const size_t hi = digits.find(l[k]), lo = digits.find(l[k + 1]);
            EXPECT_TRUE(hi != std::string::npos && lo != std::string::npos) << l;
            out.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
    }
    // Compared after decoding, because the announced size must match the bytes that really came.
    EXPECT_EQ(size, "Size=" + std::to_string(out.size()) + "\r");
    return out;
}

class ScreenCapture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_board = new board::Board();
        s_board->Attach();
        Executive(); // with the keyword table and the recording sinks
    }
    static void TearDownTestSuite()
    {
        s_board->Detach();
        delete s_board;
        // Clears the pattern so that suites run later do not find it on the screen.
        platform::gui::probe::ClearScreen();
    }
    void SetUp() override
    {
        remote_test::SetEcho(false);
        remote_test::ClearSinks();
        remote_test::DrainErrors();
        m_hint = CDataManager::GetInstance()->GetHintText();
        DrawPattern();
    }
    void TearDown() override { CDataManager::GetInstance()->SetHintText(m_hint); }

    // Empties the error queue while collecting the codes, so a second call reports just what came
    // in between.
    static std::vector<int> Errors()
    {
        std::vector<int> errors;
        while (CErrorQueue::GetInstance()->GetCount() > 0)
        {
            CErrorReply* e = CErrorQueue::GetInstance()->Pop(TRUE);
            errors.push_back(e->GetCode());
            CErrorReply::Release(e);
        }
        return errors;
    }

    static board::Board* s_board;
    CString m_hint;
};
board::Board* ScreenCapture::s_board = nullptr;

TEST_F(ScreenCapture, WholeScreenIsA24BitBottomUpBitmapFile)
{
    Bytes image{1, 2, 3}; // emptied first
    ASSERT_TRUE(CaptureScreen(image));
    // 960 bytes a row times 240 rows plus 54.
    EXPECT_EQ(image.size(), 230454u);
    ExpectHeaders(image, 320, 240);
    ExpectPixels(image, 320, 240);
    // First pixel bytes: the bottom-left pixel; last: the top-right one.
    EXPECT_EQ(image[54], GetBValue(PatternAt(0, 239)));
    EXPECT_EQ(image[56], GetRValue(PatternAt(0, 239)));
    EXPECT_EQ(image.back(), GetRValue(PatternAt(319, 0)));
}

TEST_F(ScreenCapture, RowsArePaddedToFourBytes)
{
    // Row lengths 3 -> 4, 6 -> 8, 9 -> 12, 12, 39 -> 40, 957 -> 960.
    const int widths[] = {1, 2, 3, 4, 13, 319};
    for (int width : widths)
    {
        SCOPED_TRACE(width);
        // Captures the top-left corner of the patterned screen, so the pattern's own coordinates
        // apply.
        CWindowDC screen(nullptr);
        Bytes image;
        ASSERT_TRUE(CaptureDC(&screen, width, 5, image));
        ExpectHeaders(image, width, 5);
        ExpectPixels(image, width, 5);
    }
}

TEST_F(ScreenCapture, AFailedCopyIsLoggedAndGivesNothing)
{
    // Has to exist before the failing call, whose debug output it collects.
    platform::debug::Capture debug;
    CDC detached; // draws nowhere: the copy from it fails
    Bytes image{1, 2, 3};
    EXPECT_FALSE(CaptureDC(&detached, 320, 240, image));
    EXPECT_TRUE(image.empty());
    // The log quotes the failing call as it is written in the source, so rewording that call or
    // renaming its file changes the text expected here.
    EXPECT_TRUE(debug.Contains(L"FAILED: 'memory.BitBlt(0, 0, width, height, source, 0, 0, "
                               L"SRCCOPY)' == 0 with GetLastError() == "));
    EXPECT_TRUE(debug.Contains(L"in 'ScreenCapture.cpp' at line "));

    // Sizes no screen has are refused the same way.
    CWindowDC screen(nullptr);
    EXPECT_FALSE(CaptureDC(&screen, 0, 240, image));
    EXPECT_FALSE(CaptureDC(&screen, 320, -1, image));
    EXPECT_TRUE(image.empty());
}

TEST_F(ScreenCapture, SelectionGuardRestoresAndDeletesOnlyWhatItOwns)
{
    for (BOOL dontDelete : {FALSE, TRUE})
    {
        SCOPED_TRACE(dontDelete);
        CCompatibleDC memory(nullptr);
        ASSERT_TRUE(memory.IsCreated());
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 4, 4));
        // Kept apart because the bitmap object loses its handle when the guard deletes the bitmap.
        const HGDIOBJ handle = bitmap.m_hObject;
        {
            // The inner block ends the guard's life; its destructor does the restoring and, unless
            // dontDelete is set, the deleting that is checked below.
            CSelectObjectGuard guard(&memory, &bitmap, dontDelete);
            ASSERT_TRUE(guard.IsSelected());
            memory.SetPixel(1, 1, RGB(255, 0, 0));
        }
        // The stock bitmap is back in the context: drawing no longer reaches the bitmap.
        memory.SetPixel(2, 2, RGB(0, 0, 255));
        if (dontDelete)
        {
            ASSERT_EQ(bitmap.m_hObject, handle);
            DWORD px[16] = {};
            ASSERT_EQ(bitmap.GetBitmapBits(sizeof px, px), sizeof px);
            // Pixel (1,1) is entry 1 * 4 + 1 = 5. Bitmap memory holds blue in the low byte, so red
            // reads 0xFF0000, while RGB(255, 0, 0) is 0x0000FF.
            EXPECT_EQ(px[1 * 4 + 1], 0xFF0000u);
            EXPECT_EQ(px[2 * 4 + 2], 0u);
        }
        else
        {
            // Both sides are checked: the object has let go of the handle, and the handle no
            // longer finds a GDI object.
            EXPECT_EQ(bitmap.m_hObject, nullptr);
            EXPECT_EQ(platform::gui::LookupGdi(handle), nullptr);
        }
    }
}

TEST_F(ScreenCapture, HexDumpFraming)
{
    struct Case
    {
        Bytes data;
        std::string expected;
    };
    // 64 bytes make exactly one full line of 128 digits, with the values 3, 7 and so on up to 255.
    Bytes full(64);
    for (int i = 0; i < 64; ++i)
        full[i] = static_cast<BYTE>(i * 4 + 3);
    std::string fullLine;
    for (BYTE b : full)
    {
        const char d[] = "0123456789ABCDEF";
        fullLine += d[b >> 4];
        fullLine += d[b & 15];
    }
    // The 65th byte must open a second line and keep its leading zero.
    Bytes longer = full;
    longer.push_back(0x0F);
    // Size and end lines close with CR LF, data lines with LF alone. No data means no data line at
    // all, and a full line must not be followed by an empty one.
    const Case cases[] = {
        {{}, "Size=0\r\nEnd of Data\r\n"},
        {{0xAB}, "Size=1\r\nAB\nEnd of Data\r\n"},
        {{0x00, 0xFF, 0x5a}, "Size=3\r\n00FF5A\nEnd of Data\r\n"},
        {full, "Size=64\r\n" + fullLine + "\nEnd of Data\r\n"},
        {longer, "Size=65\r\n" + fullLine + "\n0F\nEnd of Data\r\n"},
    };
    for (const Case& c : cases)
    {
        // The second pointer is one past the last byte; for the empty case both are equal and
        // nothing may be read.
        SendHexDump(COMM_PORT_COM2, c.data.data(), c.data.data() + c.data.size());
        EXPECT_EQ(Sink(COMM_PORT_COM2).TakeRaw(), c.expected);
        EXPECT_EQ(Sink(COMM_PORT_COM1).TakeRaw(), "");
    }
}

TEST_F(ScreenCapture, HexDumpOfTheScreenHas3600FullLinesAndOneOf108Digits)
{
    Bytes image;
    ASSERT_TRUE(CaptureScreen(image));
    SendHexDump(COMM_PORT_COM2, image.data(), image.data() + image.size());
    const std::string raw = Sink(COMM_PORT_COM2).TakeRaw();
    const std::vector<std::string> lines = Lines(raw);
    // 230454 bytes are 3600 lines of 64 with 54 bytes left, which make the 108 digits of the last
    // data line.
    ASSERT_EQ(lines.size(), 1u + 3601u + 1u);
    EXPECT_EQ(lines.front(), "Size=230454\r");
    for (size_t i = 1; i <= 3600; ++i)
        ASSERT_EQ(lines[i].size(), 128u) << "line " << i;
    EXPECT_EQ(lines[3601].size(), 108u);
    // The search begins behind the size line, so the first carriage return found must be the one
    // in the final CR LF.
    EXPECT_EQ(raw.find('\r', lines.front().size() + 1), raw.size() - 2) << "data lines end in LF";
    EXPECT_EQ(Decode(raw), image);
}

TEST_F(ScreenCapture, ImageQuerySendsTheScreenToItsOwnPort)
{
    for (int source : {COMM_PORT_COM2, COMM_PORT_COM1, COMM_PORT_BLUETOOTH})
    {
        SCOPED_TRACE(source);
        CDataManager::GetInstance()->SetHintText(CString(L"before"));
        // Lower case is accepted for the keyword. The picture has to come back on the port that
        // asked, whichever it is.
        Executive()->Submit(CString(L"op:di?"), source);
        const Bytes image = Decode(Sink(source).TakeRaw());
        ASSERT_EQ(image.size(), 230454u);
        ExpectHeaders(image, 320, 240);
        ExpectPixels(image, 320, 240);
        // The hint is still shown after the command has ended.
        EXPECT_EQ(CDataManager::GetInstance()->GetHintText(),
                  CString(L"Sending BMP. Please Wait."));
        for (int other : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_BLUETOOTH})
        {
            // The dump is written to the port directly and not queued as a reply, so RunLine would
            // return no reply for this command.
            EXPECT_TRUE(Sink(other).TakeReplies().empty()) << "no reply object";
            if (other != source)
            {
                EXPECT_EQ(Sink(other).TakeRaw(), "");
            }
        }
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(ScreenCapture, ImageSetFormOnlyReports126)
{
    // One, no and two parameters are refused alike. The hint must stay as it was, which shows that
    // the refusal comes before any part of the transfer begins.
    for (const wchar_t* line : {L"OP:DI 1", L"OP:DI", L"OP:DI 1,2"})
    {
        SCOPED_TRACE(CString(line).ToUtf8());
        CDataManager::GetInstance()->SetHintText(CString(L"kept"));
        Executive()->Submit(CString(line), COMM_PORT_COM2);
        EXPECT_EQ(Errors(), std::vector<int>{ERR_ARGUMENT_COUNT});
        EXPECT_EQ(Sink(COMM_PORT_COM2).TakeRaw(), "");
        EXPECT_TRUE(Sink(COMM_PORT_COM2).TakeReplies().empty());
        EXPECT_EQ(CDataManager::GetInstance()->GetHintText(), CString(L"kept"));
    }
}
} // namespace
