/*
 * Drives the simulated acquisition one interrupt at a time and checks what Fill leaves in the
 * board's pages, FPGA registers and last setup. A test writes the control latch, plugs a head or
 * sets the light, calls Fill, then reads pages 0 and 1 for channel A or 2 and 3 for channel B.
 * Fill alternates between the two halves, so the page to inspect depends on how many fills came
 * before.
 */
#include "board/Acquisition.h"

#include <gtest/gtest.h>

using namespace board;

namespace
{
// The board is declared before the acquisition because the acquisition is constructed on it.
class AcquisitionFill : public ::testing::Test
{
protected:
    AcquisitionFill() : acq(b) {}
    // The FPGA control latch as the program writes it: enables and input selects.
    void Control(bool enableA, bool enableB, int selectA = 0, int selectB = 0)
    {
        // Bits 4 and 5 enable the channels, and the input selects start at bits 6 and 9. Enabling
        // both with select 0 writes 0x30.
        const std::uint32_t v = (enableA ? 1u << 4 : 0u) | (enableB ? 1u << 5 : 0u) |
                                (static_cast<std::uint32_t>(selectA) << 6) | (static_cast<std::uint32_t>(selectB) << 9);
        b.GetFpga().Write(Fpga::kControl, v, 4);
    }
    std::uint32_t* Page(int i) { return b.GetAcquisitionPages().Page(i); }

    Board b;
    Acquisition acq;
};

// Word 250 holds the page's sequence number. The third fill returns to page 0, because its 1 is
// older than page 1's 2.
TEST_F(AcquisitionFill, OlderHalfGetsTheNextSequenceForBothChannels)
{
    Control(true, true);
    acq.Fill(b);
    EXPECT_EQ(Page(0)[250], 1u);
    EXPECT_EQ(Page(2)[250], 1u);
    acq.Fill(b);
    EXPECT_EQ(Page(1)[250], 2u);
    EXPECT_EQ(Page(3)[250], 2u);
    acq.Fill(b);
    EXPECT_EQ(Page(0)[250], 3u);
    // The program's rule: channel A's page with the larger sequence is fresh.
    EXPECT_GT(Page(0)[250], Page(1)[250]);
    EXPECT_EQ(acq.Interrupts(), 3u);
}

TEST_F(AcquisitionFill, DisabledChannelKeepsItsSamples)
{
    Control(true, false);
    Page(2)[10] = 0xABCD;
    acq.Fill(b);
    EXPECT_EQ(Page(2)[10], 0xABCDu);
    EXPECT_NE(Page(0)[10], 0u); // channel A's samples are written (mid-scale without a head)
}

// Three zero coefficients stand for the default thermistor curve. The second fill lands in page 1,
// where word 249 is no longer the thermistor count once the input is back to normal.
TEST_F(AcquisitionFill, ThermistorWordOnlyWhileSelectedAndPeriodFromThePulseRate)
{
    HeadDescription h = DefaultHead(1);
    b.PlugHead(0, BuildHeadImage(h));
    b.SetLight(0, Light{1e-3, 633, 250});
    acq.SetHeadTemperature(0, 30.0);
    const float none[3] = {0, 0, 0};
    Control(true, false, kInputThermistor);
    acq.Fill(b);
    EXPECT_EQ(Page(0)[249], ThermistorCount(30.0, none));
    EXPECT_EQ(b.GetFpga().Read(Fpga::kPeriodA, 4), 80000u); // 20 MHz / 250 Hz
    Control(true, false, kInputNormal);
    acq.Fill(b);
    EXPECT_NE(Page(1)[249], ThermistorCount(30.0, none));
}

TEST_F(AcquisitionFill, AttenuatorSwitchSelectsTheAttenuatedTable)
{
    HeadDescription h = DefaultHead(1);
    // The attenuated responsivities count only for a head with an attenuator serial, so one is
    // given before the image is built.
    h.attSerial = "AT1";
    for (auto& p : h.table)
        p.attResponsivity = p.responsivity / 100.0f;
    b.PlugHead(0, BuildHeadImage(h));
    b.SetLight(0, Light{1e-3, 633, 0});
    Control(true, false);
    acq.Fill(b);
    const double plain = acq.LastSetup(0).responsivity;
    b.SetAttenuator(0, true);
    acq.Fill(b);
    EXPECT_NEAR(acq.LastSetup(0).responsivity, plain / 100.0, plain * 1e-3);
    b.UnplugHead(0);
    acq.Fill(b);
    EXPECT_EQ(acq.LastSetup(0).responsivity, 0.0);
}

// Channel 1 names neither noise nor temperature and gets 0 and 25.
TEST_F(AcquisitionFill, ConfigureReadsNoiseAndTemperature)
{
    acq.Configure(R"({"channels": [{"light": {"power": 1, "noise": 2e-6}, "temperature": 35},
                                   {"head": {"family": 2}}]})");
    Control(true, true);
    acq.Fill(b);
    EXPECT_EQ(acq.LastSetup(0).light.noise, 2e-6);
    EXPECT_EQ(acq.LastSetup(0).light.temperature, 35.0);
    EXPECT_EQ(acq.LastSetup(1).light.noise, 0.0);
    EXPECT_EQ(acq.LastSetup(1).light.temperature, 25.0);
}

// The message must contain the full key path so that a user can find the bad entry. Negative
// noise, a text temperature and malformed JSON raise the same exception type, and the noise set
// beforehand still reaches the next fill.
TEST_F(AcquisitionFill, ConfigureRejectsBadValuesByKeyAndKeepsTheOldOnes)
{
    acq.SetNoise(0, 1e-6);
    try
    {
        acq.Configure(R"({"channels": [{"light": {"noise": -1}}]})");
        FAIL() << "no error";
    }
    catch (const ConfigError& e)
    {
        EXPECT_NE(std::string(e.what()).find("channels[0].light.noise"), std::string::npos);
    }
    EXPECT_THROW(acq.Configure(R"({"channels": [{"temperature": "warm"}]})"), ConfigError);
    EXPECT_THROW(acq.Configure("{"), ConfigError);
    Control(true, false);
    acq.Fill(b);
    EXPECT_EQ(acq.LastSetup(0).light.noise, 1e-6);
}
} // namespace
