#pragma once
// The screen as a bitmap file image, and the hexadecimal transfer of bytes to a port.
#include "platform/kernel/Types.h"

#include <vector>

class CDC;

// Fills buffer with a bitmap file of the whole screen: 14-byte file header, 40-byte info
// header, then 24-bit rows (blue, green, red), the bottom row first, each padded to a
// multiple of 4 bytes. FALSE (buffer left empty) when a drawing call fails.
BOOL CaptureScreen(std::vector<BYTE>& buffer);
// The same of the width x height area at the origin of source.
BOOL CaptureDC(CDC* source, int width, int height, std::vector<BYTE>& buffer);

// Sends the bytes raw to the port of a source: "Size=%u\r\n", then two upper-case hex digits
// a byte, 64 bytes a line, each line ended by a line feed, then "End of Data\r\n".
void SendHexDump(int source, const BYTE* begin, const BYTE* end);
