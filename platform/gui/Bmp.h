#pragma once
// BMP decoding: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel (also bit fields),
// bottom-up or top-down. Run-length compressed files are refused.
#include "platform/gui/GuiTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gui
{
class Surface;
// The picture, or null when the data is not a BMP this decoder reads.
std::shared_ptr<Surface> DecodeBmp(const std::vector<std::uint8_t>& data);
// A bitmap handle (delete with DeleteObject) of a file: a device path ("\Windows\Splash.bmp",
// through the data folder) or a host path. Null when it cannot be read or decoded.
HBITMAP LoadBmpFile(const wchar_t* path);
// The bytes of a picture file, by the same path rules.
std::optional<std::vector<std::uint8_t>> ReadPictureFile(const wchar_t* path);
} // namespace platform::gui
