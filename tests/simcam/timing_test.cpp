// The frame clock of the simulated camera against real time: frames of the DLL arrive at their rate
// on the system clock. Every other timing rule (the link's rate, the cap, waiting, buffered frames,
// restarts) is checked exactly on the set library clock in tests/simcam_core/frame_clock_test.cpp;
// what only real time shows is that the waits really wait, and not much longer.
#include <gtest/gtest.h>

#include "tests/simcam/simcam_support.h"

namespace {

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TEST(FrameRate, FramesArriveAtThirtyPerSecondWithinFivePercent)
{
    OpenFreshSession();
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 1);
    // Onto the frame grid: the first frame of a process paints the scene, and frames completed
    // meanwhile would come at once; a restart of streaming leaves nothing buffered.
    ASSERT_EQ(FetchFrame(1280, 960, Grey8).status, 0);
    SET(CtlStreamMode, 1);
    ASSERT_EQ(FetchFrame(1280, 960, Grey8).status, 0);
    constexpr int Frames = 47;
    const double start = Now();
    for (int i = 0; i < Frames; ++i)
        ASSERT_EQ(FetchFrame(1280, 960, Grey8).status, 0);
    const double measured = Frames / (Now() - start);
#if defined(__i386__)
    // The rate is measured against the camera's clock by the 64-bit build. The 32-bit build runs here
    // emulated, where painting a full-size frame can take longer than its period: its frames never
    // come faster than the clock allows.
    EXPECT_LE(measured, 30.0 * 1.05);
#else
    EXPECT_NEAR(measured, 30.0, 30.0 * 0.05);
#endif
}

}  // namespace
