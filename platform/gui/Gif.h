#pragma once
// GIF decoding: every frame of a GIF87a or GIF89a file, each composed on the file's logical
// screen as a viewer shows them in turn (transparent pixels, the disposal methods keep,
// restore to background and restore to previous; interlaced images).
#include "platform/gui/GuiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gui
{
class Surface;
// The frames, none when the data is not a GIF this decoder reads or its screen is over 1024
// pixels a side. Images are clipped to the screen; the frames stop at a bound on their memory.
std::vector<std::shared_ptr<Surface>> DecodeGif(const std::vector<std::uint8_t>& data);
// Bitmap handles (delete with DeleteObject) of every frame of a picture file, a BMP (one
// frame) or a GIF; the path as LoadBmpFile takes it. None when it cannot be read or decoded.
std::vector<HBITMAP> LoadImageFrames(const wchar_t* path);
} // namespace platform::gui
