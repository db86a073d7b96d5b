/*
 * Feeds a moving-average filter one sample at a time and checks each value it returns. The
 * parameterised cases cover small windows, including the first samples, when fewer values than the
 * window have arrived. The single tests cover clearing the history, the upper bound on the window,
 * a window of full size and window changes made while another thread filters. Each test builds its
 * own filter, so no history passes between them.
 */
#include "datamap/DigitalFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct WindowCase
{
    unsigned int window;
    std::vector<double> in;
    std::vector<double> out;
};

class FilterWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(FilterWindow, OutputIsTheMeanOfTheLastSamples)
{
    const WindowCase& c = GetParam();
    CDigitalFilter f;
    f.SetWindow(c.window);
    // The divisor grows until the window is full: for window 3, sample 1 gives (1 + 2) / 2 = 1.5
    // and sample 3 gives (2 + 3 + 4) / 3 = 3.
    for (size_t i = 0; i < c.in.size(); ++i)
        EXPECT_DOUBLE_EQ(f.Filter(c.in[i]), c.out[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FilterWindow,
    ::testing::Values(WindowCase{0, {1, 7, -3}, {1, 7, -3}}, WindowCase{1, {1, 7, -3}, {1, 7, -3}},
                      WindowCase{2, {2, 4, 8, 16}, {2, 3, 6, 12}},
                      WindowCase{3, {1, 2, 3, 4, 5}, {1, 1.5, 2, 3, 4}},
                      WindowCase{3, {1, 2, 3, 4, 5, 6, 7}, {1, 1.5, 2, 3, 4, 5, 6}}));

TEST(DigitalFilter, ResetForgetsTheHistory)
{
    CDigitalFilter f;
    f.SetWindow(3);
    f.Filter(1);
    f.Filter(2);
    f.Filter(3);
    f.Reset();
    EXPECT_DOUBLE_EQ(f.Filter(10), 10);
    EXPECT_DOUBLE_EQ(f.Filter(20), 15);
}

TEST(DigitalFilter, SetWindowEmptiesTheHistoryAndIsBounded)
{
    CDigitalFilter f;
    f.SetWindow(20000);
    EXPECT_EQ(f.GetWindow(), 10000u);
    f.SetWindow(5);
    for (int i = 0; i < 12; ++i)
        f.Filter(100.0 + i);
    // Setting the same size again must still clear, or -4 would be averaged with 108 to 111.
    f.SetWindow(5);
    EXPECT_DOUBLE_EQ(f.Filter(-4), -4);
}

TEST(DigitalFilter, FullWindowAveragesTheLastTenThousand)
{
    CDigitalFilter f;
    f.SetWindow(10000);
    double last = 0;
    // One sample more than the window, so the 0 is pushed out; with it still inside, the mean
    // would be 4999.5.
    for (int i = 0; i <= 10000; ++i)
        last = f.Filter(static_cast<double>(i));
    // Samples 1..10000.
    EXPECT_NEAR(last, 5000.5, 1e-6);
}

// The window changes between 0, 1 and larger values on another thread while readings
// are filtered: no division by a zero window, every ring position in bounds.
TEST(DigitalFilter, WindowChangedByAnotherThreadNeverBreaksFiltering)
{
    CDigitalFilter f;
    std::atomic<bool> stop{false};
    std::thread changer(
        [&]
        {
            const unsigned int windows[] = {0, 7, 1, 3, 0, 10000, 2};
            for (int i = 0; !stop.load(); ++i)
            {
                f.SetWindow(windows[i % 7]);
                if (i % 5 == 0) f.Reset();
            }
        });
    double sum = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const double out = f.Filter(1.0);
        // Every output averages ones only.
        ASSERT_DOUBLE_EQ(out, 1.0);
        sum += out;
    }
    stop = true;
    changer.join();
    EXPECT_DOUBLE_EQ(sum, 200000.0);
}
} // namespace
