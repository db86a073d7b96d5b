#pragma once
// The window and drawing layer in one include.
#include "platform/gui/Backend.h"
#include "platform/gui/Bmp.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Wnd.h"
