#pragma once
// A head described in board.json, turned into the description its EEPROM image is
// built from: the family's default head with the keys given laid over it.
#include "board/HeadImage.h"
#include "board/Json.h"

namespace board
{
// Throws ConfigError naming the key for a value of the wrong kind or out of range.
HeadDescription HeadFromJson(const json::Value& head);
} // namespace board
