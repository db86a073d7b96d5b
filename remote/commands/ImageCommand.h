#pragma once
// "OP:DI?": the screen as a bitmap file, sent raw in hexadecimal to the asking port.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(CImage)
