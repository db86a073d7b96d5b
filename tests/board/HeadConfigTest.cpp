/*
 * Checks how a head description is read from parsed JSON: the keys given lay over the defaults of
 * the head's family, and a wrong value raises a ConfigError whose text names the key. An accepted
 * description must also build into an image of the fixed size.
 */
#include "board/BoardConfig.h"
#include "board/HeadConfig.h"
#include "board/Json.h"

#include <gtest/gtest.h>

using board::HeadFromJson;

TEST(HeadConfig, KeysLayOverTheFamilyDefault)
{
    auto d = HeadFromJson(board::json::Parse(
        R"({"family": 3, "model": "PE-9", "serial": "S1", "area": 0.5, "configuration": 4,
            "table": [[300, 10.0], [400, 20.0, 5.0]], "someLaterKey": true})"));
    board::HeadDescription base = board::DefaultHead(3);
    EXPECT_EQ(d.family, 3);
    EXPECT_EQ(d.model, "PE-9");
    EXPECT_EQ(d.serial, "S1");
    EXPECT_FLOAT_EQ(d.area, 0.5f);
    EXPECT_EQ(d.configuration, 4);
    EXPECT_EQ(d.units, base.units); // untouched keys keep the family's values
    EXPECT_EQ(d.endWavelength, base.endWavelength);
    ASSERT_EQ(d.table.size(), 2u);
    // The JSON has no key for the start wavelength; 300 matches the wavelength of the first table
    // row.
    EXPECT_EQ(d.startWavelength, 300);
    EXPECT_FLOAT_EQ(d.table[0].attResponsivity, 10.0f); // one value serves both tables
    EXPECT_FLOAT_EQ(d.table[1].attResponsivity, 5.0f);
    EXPECT_EQ(board::BuildHeadImage(d).size(), board::kHeadImageSize);
}

TEST(HeadConfig, BadValuesNameTheirKey)
{
    // Table rows are named by a zero-based index, and a top level that is no object yields just
    // the "head." prefix.
    struct Case
    {
        const char* json;
        const char* key;
    } cases[] = {
        {R"({"family": 6})", "head.family"},
        {R"({"family": 1.5})", "head.family"},
        {R"({"model": 7})", "head.model"},
        {R"({"area": -1})", "head.area"},
        {R"({"table": [[400]]})", "head.table[0]"},
        {R"({"table": 5})", "head.table"},
        {R"([1, 2])", "head."},
    };
    for (const auto& c : cases)
    {
        try
        {
            HeadFromJson(board::json::Parse(c.json));
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.json;
        }
        catch (const board::ConfigError& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}
