// board.json: parsed, and each head it describes built into its EEPROM image, as the
// simulated board does at start.
#include "fuzz/FuzzTarget.h"

#include "board/BoardConfig.h"
#include "board/HeadConfig.h"

namespace
{
int FuzzBoardJson(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const board::BoardConfig config =
            board::ParseBoardConfig(std::string(reinterpret_cast<const char*>(data), size));
        for (const auto& channel : config.channels)
            if (channel.head) board::BuildHeadImage(board::HeadFromJson(*channel.head));
    }
    catch (const board::ConfigError&)
    {
    }
    catch (const board::json::ParseError&)
    {
    }
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("board_json", FuzzBoardJson)
