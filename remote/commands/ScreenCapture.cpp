/*
 * Copies a screen or device context into a 24-bit bitmap file image in memory, and sends byte
 * ranges out as hexadecimal text. CaptureScreen supplies the screen's context and size to
 * CaptureDC, which copies the area into a bitmap of its own, reads the pixels back and writes
 * headers and rows. SendHexDump is independent of the capture: it takes a begin and end pointer,
 * so a caller can pass it the filled buffer or other bytes.
 */
#include "remote/commands/ScreenCapture.h"

#include "cegui/dcdraw.h"
#include "platform/gui/Gdi.h"
#include "platform/text/CString.h"
#include "remote/CommandExecutive.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
// Far above any screen; keeps the sizes well inside 32 bits.
constexpr int kMaxSide = 16384;

void Put16(std::vector<BYTE>& b, DWORD v)
{
    b.push_back(static_cast<BYTE>(v & 0xFF));
    b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}

void Put32(std::vector<BYTE>& b, DWORD v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
} // namespace

BOOL CaptureScreen(std::vector<BYTE>& buffer)
{
    CWindowDC screen(nullptr);
    return CaptureDC(&screen, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), buffer);
}

BOOL CaptureDC(CDC* source, int width, int height, std::vector<BYTE>& buffer)
{
    // Cleared before the first check and filled only after the last one, so every FALSE return
    // leaves it empty, whatever the caller passed in.
    buffer.clear();
    if (!DCDRAW_VERIFY(source != nullptr) ||
        !DCDRAW_VERIFY(width > 0 && width <= kMaxSide && height > 0 && height <= kMaxSide))
        return FALSE;

    CCompatibleDC memory(source);
    if (!DCDRAW_VERIFY(memory.IsCreated())) return FALSE;
    // The layer's bitmaps hold 32-bit pixels; the rows become 24-bit as they are written.
    CBitmap section;
    // Made compatible with source, not with memory: a new memory context holds a one-pixel
    // monochrome bitmap, and a bitmap matched to that would lose the colours.
    if (!DCDRAW_VERIFY(section.CreateCompatibleBitmap(source, width, height))) return FALSE;
    // Declared after memory and section, so it is destroyed before them. Keep this order, because
    // GDI does not delete a bitmap that is still selected into a context.
    CSelectObjectGuard selected(&memory, &section, FALSE);
    if (!DCDRAW_VERIFY(selected.IsSelected())) return FALSE;
    if (!DCDRAW_VERIFY(memory.BitBlt(0, 0, width, height, source, 0, 0, SRCCOPY))) return FALSE;

    const DWORD count = static_cast<DWORD>(width) * static_cast<DWORD>(height);
    std::vector<DWORD> pixels(count); // 0x00RRGGBB, top row first
    // A short read counts as failure. At the largest size count * 4 is 16384 * 16384 * 4 =
    // 1073741824, which still fits a DWORD.
    if (!DCDRAW_VERIFY(section.GetBitmapBits(count * 4, pixels.data()) == count * 4)) return FALSE;

    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16, a width of 4 needs 12
    // and stays at 12.
    const DWORD rowLength = (static_cast<DWORD>(width) * 3 + 3) / 4 * 4;
    const DWORD pixelBytes = rowLength * static_cast<DWORD>(height);
    const DWORD fileSize = pixelBytes + kPixelOffset;
    buffer.reserve(fileSize);

    Put16(buffer, 0x4D42); // "BM"
    Put32(buffer, fileSize);
    Put32(buffer, 0);
    Put32(buffer, kPixelOffset);

    Put32(buffer, kInfoHeaderSize);
    Put32(buffer, static_cast<DWORD>(width));
    Put32(buffer, static_cast<DWORD>(height)); // positive: bottom row first
    Put16(buffer, 1);
    Put16(buffer, 24);
    Put32(buffer, 0); // no compression
    Put32(buffer, pixelBytes);
    Put32(buffer, 0);
    Put32(buffer, 0);
    Put32(buffer, 0);
    Put32(buffer, 0);

    // The rows written in place; their padding stays zero.
    std::size_t at = buffer.size();
    buffer.resize(fileSize);
    // The pixels are top row first and the file is bottom row first, so y runs down while at runs
    // up. Moving at by rowLength, not by the bytes written, steps over the padding.
    for (int y = height - 1; y >= 0; --y, at += rowLength)
    {
        const DWORD* row = pixels.data() + static_cast<size_t>(y) * width;
        BYTE* p = buffer.data() + at;
        for (int x = 0; x < width; ++x)
        {
            *p++ = static_cast<BYTE>(row[x] & 0xFF);
            *p++ = static_cast<BYTE>((row[x] >> 8) & 0xFF);
            *p++ = static_cast<BYTE>((row[x] >> 16) & 0xFF);
        }
    }
    return TRUE;
}

void SendHexDump(int source, const BYTE* begin, const BYTE* end)
{
    static const char kDigits[] = "0123456789ABCDEF";
    constexpr size_t kBytesPerLine = 64;
    CCommandExecutive* exec = CCommandExecutive::GetInstance();
    // A null begin or an end not after begin gives size 0: the header and the closing line are
    // still sent, with no data lines between.
    const size_t size = (begin && end > begin) ? static_cast<size_t>(end - begin) : 0;

    char head[32];
    std::snprintf(head, sizeof head, "Size=%u\r\n", static_cast<unsigned>(size));
    exec->SendRaw("", source, TRUE);
    exec->SendRaw(head, source, TRUE);

    // Room for 128 digits, the line feed and the closing zero.
    char line[kBytesPerLine * 2 + 2];
    for (size_t done = 0; done < size; done += kBytesPerLine)
    {
        // The last line may be shorter: 130 bytes go out as lines of 64, 64 and 2.
        const size_t n = std::min(kBytesPerLine, size - done);
        char* p = line;
        for (size_t i = 0; i < n; ++i)
        {
            const BYTE b = begin[done + i];
            *p++ = kDigits[b >> 4];
            *p++ = kDigits[b & 0x0F];
        }
        *p++ = '\n';
        *p = '\0';
        exec->SendRaw(line, source, FALSE);
    }
    exec->SendRaw("End of Data\r\n", source, TRUE);
}
