// Frame clock of the simulated camera: the rate that the USB link allows, the frame-rate cap of the
// control file, waiting for the next frame and the frame buffered while the caller was busy.
#include <gtest/gtest.h>

#include <string>

#include "tests/simcam/simcam_support.h"

namespace {

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Brings the caller onto the frame grid: the first frame of a process paints the scene, and frames
// completed meanwhile would come at once; a restart of streaming leaves nothing buffered, so the next
// fetch returns exactly when its frame is complete.
void WaitForFrameGrid(int32_t width, int32_t height, int32_t format)
{
    ASSERT_EQ(FetchFrame(width, height, format).status, 0);
    SET(CtlStreamMode, 1);
    ASSERT_EQ(FetchFrame(width, height, format).status, 0);
}

struct RateCase {
    const char* name;
    const char* control;     // control file
    int32_t sensor;
    int32_t resolution;
    int32_t width, height;
    int32_t format;
    double fps;              // expected frames per second
};

class FrameRate : public ::testing::TestWithParam<RateCase> {
protected:
    void SetUp() override { OpenFreshSession(); }
};

TEST_P(FrameRate, FramesArriveAtTheRateWithinFivePercent)
{
    const RateCase c = GetParam();
    WriteControlFile(c.control);
    StreamTable(c.sensor, c.resolution, 1, 0, 0, c.format, 1);
    WaitForFrameGrid(c.width, c.height, c.format);
    const int frames = static_cast<int>(c.fps * 1.5) + 2;
    const double start = Now();
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(FetchFrame(c.width, c.height, c.format).status, 0);
    const double measured = frames / (Now() - start);
    EXPECT_NEAR(measured, c.fps, c.fps * 0.05) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameRate,
    ::testing::Values(
        // 8-bit 1280 x 960 would pass the link 32.6 times a second; the sensor stops at 30.
        RateCase{"iris_grey_full", "", 0, Res1280, 1280, 960, Grey8, 30.0},
        // 24-bit 1280 x 960: 3686400 bytes at 40 MB/s.
        RateCase{"iris_colour_full", "", 0, Res1280, 1280, 960, Bgr24, 40.0e6 / 3686400.0},
        // 24-bit 2048 x 1536 of the face sensor: 9437184 bytes.
        RateCase{"face_colour_full", "", 1, Res2048, 2048, 1536, Bgr24, 40.0e6 / 9437184.0},
        // The control file caps the rate.
        RateCase{"capped", "fps=12", 1, Res640, 640, 480, Bgr24, 12.0},
        // A cap above 30 lets small frames come faster, up to the link's rate.
        RateCase{"uncapped_small", "fps=60", 0, 4, 320, 240, Grey8, 60.0}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenFreshSession();
        WriteControlFile("fps=10");
        StreamTable(0, 4, 1, 0, 0, Grey8, 1);
    }
};

TEST_F(FrameClock, FetchWaitsForTheNextFrame)
{
    WaitForFrameGrid(320, 240, Grey8);
    const double start = Now();
    ASSERT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    // One period (100 ms); the bounds leave room for a loaded machine but not for a missed or extra frame.
    const double waited = Now() - start;
    EXPECT_GT(waited, 0.07);
    EXPECT_LT(waited, 0.17);
}

TEST_F(FrameClock, FrameCompletedMeanwhileIsDeliveredAtOnce)
{
    WaitForFrameGrid(320, 240, Grey8);
    Sleep(250);  // two and a half frames go by
    const double start = Now();
    ASSERT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    EXPECT_LT(Now() - start, 0.05);
    // The next one is due on the same grid: half a frame later.
    const double next = Now();
    ASSERT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    const double half = Now() - next;
    EXPECT_GT(half, 0.02);
    EXPECT_LT(half, 0.09);
}

TEST_F(FrameClock, StreamingStartsTheClockAgain)
{
    WaitForFrameGrid(320, 240, Grey8);
    Sleep(300);
    SET(CtlStreamMode, 1);
    // Nothing was buffered across the restart: the first frame comes one period after it.
    const double start = Now();
    ASSERT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    const double waited = Now() - start;
    EXPECT_GT(waited, 0.07);
    EXPECT_LT(waited, 0.17);
}

}  // namespace
