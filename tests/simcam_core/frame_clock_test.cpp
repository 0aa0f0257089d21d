// The frame clock on the library clock that tests set: the rate the USB link allows, the frame-rate
// cap of the control file, a fetch waiting for the next frame, a frame completed meanwhile delivered at
// once, and streaming starting the clock again. Waits end at once with the clock at their end, so each
// time below is exact and a loaded machine cannot disturb it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/simcam_core/core_support.h"

namespace {

struct RateCase {
    const char* name;
    const char* control;   // control file
    int32_t sensor;
    int32_t resolution;
    int32_t format;
    int32_t compressed;    // CtlCompressedTx
    uint32_t capacity;     // bytes of a frame buffer that holds the frame
    double fps;            // expected frames per second
};

class FrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRate, FramesCompleteOnePeriodApart)
{
    const RateCase c = GetParam();
    OpenCoreSession(c.control);
    SET_OK(CtlSensor, c.sensor);
    SET_OK(CtlResolution, c.resolution);
    SET_OK(CtlFormat, c.format);
    SET_OK(CtlCompressedTx, c.compressed);
    SET_OK(CtlStreamMode, 1);
    const double start = ClockSeconds();
    constexpr int Frames = 4;
    for (int i = 1; i <= Frames; ++i) {
        ASSERT_EQ(FetchCoreFrame(c.capacity).status, 0) << c.name;
        // Frame i of the stream is complete i periods after streaming started.
        EXPECT_NEAR(ClockSeconds() - start, i / c.fps, 1e-9) << c.name << ", frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameRate,
    ::testing::Values(
        // 8-bit 1280 x 960 would pass the link 32.6 times a second; the sensor stops at 30.
        RateCase{"iris_grey_full", "", 0, 9, FormatRgb8, 0, 1280 * 960, 30.0},
        // 24-bit 1280 x 960: 3686400 bytes at 40 MB/s.
        RateCase{"iris_colour_full", "", 0, 9, FormatRgb24, 0, 1280 * 960 * 3, 40.0e6 / 3686400.0},
        // 24-bit 2048 x 1536 of the face sensor: 9437184 bytes.
        RateCase{"face_colour_full", "", 1, 12, FormatRgb24, 0, 2048 * 1536 * 3, 40.0e6 / 9437184.0},
        // 16-bit 2048 x 1536: two bytes a pixel.
        RateCase{"face_565_full", "", 1, 12, FormatRgb565, 0, 2048 * 1536 * 2, 40.0e6 / 6291456.0},
        // Compressed preview at the power-on quality 75 travels as 0.04 + 0.2 x 0.75 of its size.
        RateCase{"face_compressed", "", 1, 12, FormatRgb24, 1, 2048 * 1536 * 3, 40.0e6 / std::floor(9437184 * 0.19)},
        // The control file caps the rate.
        RateCase{"capped", "fps=12", 1, 6, FormatRgb24, 0, 640 * 480 * 3, 12.0},
        // A cap above 30 lets small frames come faster, up to the link's rate.
        RateCase{"uncapped_small", "fps=60", 0, 4, FormatRgb8, 0, 320 * 240, 60.0},
        RateCase{"link_bound_over_cap", "fps=1000", 0, 9, FormatRgb8, 0, 1280 * 960, 40.0e6 / 1228800.0}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenCoreSession("fps=10");
        SET_OK(CtlResolution, 4);  // 320 x 240
        SET_OK(CtlFormat, FormatRgb8);
        SET_OK(CtlStreamMode, 1);
        start = ClockSeconds();
    }
    static CoreFrame Fetch() { return FetchCoreFrame(320 * 240); }
    double start = 0;
};

TEST_F(FrameClock, FetchWaitsForTheNextFrame)
{
    ASSERT_EQ(Fetch().status, 0);
    EXPECT_NEAR(ClockSeconds() - start, 0.1, 1e-9);
    ASSERT_EQ(Fetch().status, 0);
    EXPECT_NEAR(ClockSeconds() - start, 0.2, 1e-9);
}

TEST_F(FrameClock, FrameCompletedMeanwhileIsDeliveredAtOnce)
{
    ASSERT_EQ(Fetch().status, 0);
    SetClockSeconds(start + 0.35);  // frames 2 and 3 complete while the caller is busy
    ASSERT_EQ(Fetch().status, 0);
    EXPECT_DOUBLE_EQ(ClockSeconds(), start + 0.35) << "the newest complete frame comes without waiting";
    // Frame 2 is passed over for good; the next one is due on the same grid.
    ASSERT_EQ(Fetch().status, 0);
    EXPECT_NEAR(ClockSeconds(), start + 0.4, 1e-9);
}

TEST_F(FrameClock, StreamingStartsTheClockAgain)
{
    ASSERT_EQ(Fetch().status, 0);
    SetClockSeconds(start + 0.73);
    SET_OK(CtlStreamMode, 1);
    // Nothing was buffered across the restart: the first frame comes one period after it.
    ASSERT_EQ(Fetch().status, 0);
    EXPECT_NEAR(ClockSeconds(), start + 0.83, 1e-9);
}

TEST_F(FrameClock, NewFrameSizeContinuesFromTheLastFrame)
{
    ASSERT_EQ(Fetch().status, 0);
    ASSERT_EQ(Fetch().status, 0);
    // 24-bit 2048 x 1536 of the face sensor on the same stream: its period counts from frame 2.
    SET_OK(CtlSensor, 1);
    SET_OK(CtlResolution, 12);
    SET_OK(CtlFormat, FormatRgb24);
    ASSERT_EQ(FetchCoreFrame(2048 * 1536 * 3).status, 0);
    EXPECT_NEAR(ClockSeconds() - start, 0.2 + 9437184.0 / 40.0e6, 1e-9);
}

TEST_F(FrameClock, StoppedStreamDeliversNothingAndLeavesTheClock)
{
    SET_OK(CtlStreamMode, 0);
    EXPECT_EQ(Fetch().status, 1);
    EXPECT_EQ(ClockSeconds(), start);
}

TEST_F(FrameClock, FrameLargerThanTheBufferIsRefused)
{
    const CoreFrame small = FetchCoreFrame(320 * 240 - 1);
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.count, 0u);
}

}  // namespace
