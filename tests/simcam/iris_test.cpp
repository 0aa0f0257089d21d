// DuoGetIrisImage of the simulated camera: the eye found in real stills of the iris sensor at several
// distances, the crop and circles it reports, stills without an eye, and malformed requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/simcam/simcam_support.h"

namespace {

// Where the simulated eye is: at 300 mm its iris centre lies 2 pixels right of and 16 below the middle
// of the 1280 x 960 field, with radius 118; the pupil centre 4 right and 17 below, radius 44. Nearer
// or farther the picture scales about the middle with 300 / distance.
struct EyeTruth {
    double irisX, irisY, irisRadius;
    double pupilX, pupilY, pupilRadius;
};

EyeTruth TruthAt(double distance, double scale = 1.0, double shiftX = 0, double shiftY = 0)
{
    // Everything is measured from the middle of the field, so only the offsets and radii grow with
    // nearness. At 250 mm m is 1.2, which puts the iris centre at (642.4, 499.2) with radius
    // 141.6. With scale 1.5625 at 300 mm the middle itself moves to (1000, 750) and the iris
    // centre to (1003.1, 775).
    const double m = 300.0 / distance * scale;
    return {640 * scale + 2 * m - shiftX,  480 * scale + 16 * m - shiftY, 118 * m,
            640 * scale + 4 * m - shiftX,  480 * scale + 17 * m - shiftY, 44 * m};
}

class IrisImage : public ::testing::Test {
protected:
    void SetUp() override { OpenFreshSession(); }

    // Preview as the program runs it (640 x 480 RGB24 with the AGC at work), then one 1280 x 960
    // 8-bit still: the whole field, or the window of a custom source size.
    Frame TakeStill(int32_t sourceWidth = 0, int32_t sourceHeight = 0)
    {
        StreamTable(0, Res640, 1, 0, 0, Bgr24, 1);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(FetchFrame(640, 480, Bgr24).status, 0);
        // The stream is stopped before its size and format change, and the mode is set again last,
        // the same order StreamTable keeps.
        SET(CtlStreamMode, 0);
        // A width of 0 selects the whole field, whatever the height argument says.
        if (sourceWidth == 0) {
            SET(CtlResolution, Res1280);
            SET(CtlZoom, 1);
        } else {
            // The source size is what the field is resampled to, the destination size what is
            // delivered of it, so a source larger than 1280 x 960 acts as a zoom.
            SET(CtlDestWidth, 1280);
            SET(CtlDestHeight, 960);
            SET(CtlSrcWidth, sourceWidth);
            SET(CtlSrcHeight, sourceHeight);
        }
        SET(CtlFormat, Grey8);
        SET(CtlOverlay, 0);
        SET(CtlStreamMode, 2);
        return FetchFrame(1280, 960, Grey8);
    }

    IrisImageRequest Request(Frame& still)
    {
        // The request is given pointers into the still and into iris, so the still must outlive it
        // and must not be resized before DuoGetIrisImage has returned.
        return IrisRequestFor(still.bits.data(), still.width, still.height, iris.data());
    }

    std::vector<uint8_t> iris = std::vector<uint8_t>(640 * 480, 0);
};

// A 1280 x 960 8-bit still of one grey level, as the program would hand it over.
Frame UniformStill(uint8_t level)
{
    Frame still;
    still.width = 1280;
    still.height = 960;
    still.format = Grey8;
    still.bits.assign(static_cast<size_t>(still.width) * still.height, level);
    return still;
}

void ExpectFindings(const IrisImageRequest& r, const EyeTruth& t, int32_t width, int32_t height)
{
    // The circles are relative to the crop, so adding the crop's origin gives positions in the
    // still. The crop is centred on the iris, not the pupil, then held inside the picture: an iris
    // found at (642, 496) gives a crop at (322, 256). Away from the borders this requires Circle2X
    // to be 320 and Circle2Y 240.
    EXPECT_EQ(r.CropX, std::clamp(static_cast<int32_t>(std::lround(r.CropX + r.Circle2X)) - 320, 0, width - 640));
    EXPECT_EQ(r.CropY, std::clamp(static_cast<int32_t>(std::lround(r.CropY + r.Circle2Y)) - 240, 0, height - 480));
    EXPECT_NEAR(r.CropX + r.Circle1X, t.pupilX, 3);
    EXPECT_NEAR(r.CropY + r.Circle1Y, t.pupilY, 3);
    EXPECT_NEAR(r.Circle1Radius, t.pupilRadius, 3);
    EXPECT_NEAR(r.CropX + r.Circle2X, t.irisX, 5);
    EXPECT_NEAR(r.CropY + r.Circle2Y, t.irisY, 5);
    EXPECT_NEAR(r.Circle2Radius, t.irisRadius, 5);
}

class AtDistance : public IrisImage, public ::testing::WithParamInterface<int> {};

TEST_P(AtDistance, EyeIsFoundWhereItIs)
{
    const int distance = GetParam();
    // Fixing the distance holds the eye still, which is what lets TruthAt predict where it must be
    // found.
    WriteControlFile("fps=1000\ndistance=" + std::to_string(distance));
    Frame still = TakeStill();
    ASSERT_EQ(still.status, 0);
    IrisImageRequest r = Request(still);
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    // Two answers are checked: the return value says whether the request was accepted, Result
    // whether an eye was found. A still without an eye returns 0 with a Result other than 0.
    ASSERT_EQ(r.Result, 0);
    ExpectFindings(r, TruthAt(distance), 1280, 960);
    EXPECT_CROP_OF_STILL(still.bits.data(), still.width, still.height, r, iris.data());
}

// These distances take the iris radius from 141.6 pixels at 250 mm down to 98.3 at 360 mm.
INSTANTIATE_TEST_SUITE_P(Distances, AtDistance, ::testing::Values(250, 275, 300, 330, 360));

TEST_F(IrisImage, EyeIsFoundWhileTheSubjectMoves)
{
    // No distance is given, so the true position is unknown here and only the proportions of the
    // two circles can be checked.
    WriteControlFile("fps=1000");
    for (int i = 0; i < 4; ++i) {
        Frame still = TakeStill();
        ASSERT_EQ(still.status, 0);
        IrisImageRequest r = Request(still);
        ASSERT_EQ(DuoGetIrisImage(&r), 0);
        EXPECT_EQ(r.Result, 0) << "still " << i;
        // For a pupil radius of 44 the iris radius must be above 66 and the centres less than 22
        // pixels apart; the painted eye at 300 mm has 118 and about 2.2.
        EXPECT_GT(r.Circle2Radius, r.Circle1Radius * 3 / 2);
        EXPECT_LT(std::hypot(r.Circle2X - r.Circle1X, r.Circle2Y - r.Circle1Y), r.Circle1Radius / 2.0);
        // The pauses spread the four stills over at least 2.1 seconds, so that they catch the eye
        // at different moments of its movement.
        Sleep(700);
    }
}

TEST_F(IrisImage, CropIsMovedInsideTheStillNearItsBorder)
{
    // Digital zoom: the field resampled to 2000 x 1500, the still its top-left 1280 x 960, so that the
    // eye sits low and to the right.
    WriteControlFile("fps=1000\ndistance=300");
    Frame still = TakeStill(2000, 1500);
    ASSERT_EQ(still.status, 0);
    IrisImageRequest r = Request(still);
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    ASSERT_EQ(r.Result, 0);
    // The iris centre lies near (1003, 775), so a centred crop would start at (683, 535). The
    // furthest start that fits is 1280 - 640 = 640 and 960 - 480 = 480.
    EXPECT_EQ(r.CropX, 640);
    EXPECT_EQ(r.CropY, 480);
    const EyeTruth t = TruthAt(300, 2000.0 / 1280.0);
    EXPECT_NEAR(r.CropX + r.Circle1X, t.pupilX, 3);
    EXPECT_NEAR(r.CropY + r.Circle1Y, t.pupilY, 3);
    EXPECT_NEAR(r.Circle2Radius, t.irisRadius, 6);
    EXPECT_CROP_OF_STILL(still.bits.data(), still.width, still.height, r, iris.data());
}

TEST_F(IrisImage, MirroredEyeIsFoundMirrored)
{
    WriteControlFile("fps=1000\ndistance=300");
    SET(CtlSensor, 0);
    // TakeStill does not set the mirror control, so the value given here stays in force for the
    // still.
    SET(CtlMirror, 1);
    Frame still = TakeStill();
    IrisImageRequest r = Request(still);
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    ASSERT_EQ(r.Result, 0);
    // Mirroring turns the pupil's 644 into 636; the height is not affected.
    EXPECT_NEAR(r.CropX + r.Circle1X, 1280 - TruthAt(300).pupilX, 3);
}

struct NoEyeCase {
    const char* name;
    const char* control;
    int32_t sensor;
};

class NoEye : public IrisImage, public ::testing::WithParamInterface<NoEyeCase> {};

TEST_P(NoEye, ResultSaysSoAndNothingIsWritten)
{
    const NoEyeCase c = GetParam();
    WriteControlFile(c.control);
    StreamTable(c.sensor, Res1280, 1, 0, 0, Grey8, 2);
    Frame still = FetchFrame(1280, 960, Grey8);
    ASSERT_EQ(still.status, 0);
    // A marker other than zero is needed, because iris starts out zeroed and a library that
    // cleared it would go unnoticed.
    std::fill(iris.begin(), iris.end(), 0x77);
    IrisImageRequest r = Request(still);
    // Starting from 0, the value that means success, proves that the call itself wrote the
    // failure.
    r.Result = 0;
    EXPECT_EQ(DuoGetIrisImage(&r), 0);
    EXPECT_NE(r.Result, 0) << c.name;
    EXPECT_EQ(std::count(iris.begin(), iris.end(), 0x77), 640 * 480);
}

INSTANTIATE_TEST_SUITE_P(Stills, NoEye,
                         ::testing::Values(NoEyeCase{"face", "fps=1000", 1}, NoEyeCase{"pattern", "pattern=1", 0}),
                         [](const ::testing::TestParamInfo<NoEyeCase>& info) { return std::string(info.param.name); });

TEST_F(IrisImage, UniformStillHasNoEye)
{
    Frame still = UniformStill(90);
    IrisImageRequest r = Request(still);
    EXPECT_EQ(DuoGetIrisImage(&r), 0);
    EXPECT_NE(r.Result, 0);
}

struct BadRequest {
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*spoil)(IrisImageRequest&);
};

class BadRequests : public IrisImage, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(BadRequests, AreRefusedWithoutTouchingTheBuffers)
{
    // The still and the iris buffer get different values, 60 and 0x33 (51), so a copy in either
    // direction would change one of the counts below.
    Frame still = UniformStill(60);
    std::fill(iris.begin(), iris.end(), 0x33);
    IrisImageRequest r = Request(still);
    GetParam().spoil(r);
    // Set after the spoiling. A full-size record must have it changed, while a record that
    // declares only 40 bytes must keep the 0, as Result may lie beyond what the caller owns.
    r.Result = 0;
    EXPECT_NE(DuoGetIrisImage(&r), 0) << GetParam().name;
    if (r.Size >= IrisRequestSize)
        EXPECT_NE(r.Result, 0) << GetParam().name;
    else
        EXPECT_EQ(r.Result, 0) << GetParam().name << ": a short record is not written";
    EXPECT_EQ(std::count(iris.begin(), iris.end(), 0x33), 640 * 480);
    EXPECT_EQ(std::count(still.bits.begin(), still.bits.end(), 60), 1280 * 960);
}

// Each case spoils one field of an otherwise valid request, so a refusal can be traced to that
// field. The widths and heights of the stills are too small to hold a 640 x 480 crop: 600 is below
// 640, and 400 below 480.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadRequests,
    ::testing::Values(BadRequest{"short", [](IrisImageRequest& r) { r.Size = 40; }},
                      BadRequest{"no_source", [](IrisImageRequest& r) { r.SourceBits = nullptr; }},
                      BadRequest{"no_destination", [](IrisImageRequest& r) { r.DestBits = nullptr; }},
                      BadRequest{"dest_width", [](IrisImageRequest& r) { r.DestWidth = 320; }},
                      BadRequest{"dest_height", [](IrisImageRequest& r) { r.DestHeight = 0; }},
                      BadRequest{"narrow_still", [](IrisImageRequest& r) { r.SourceWidth = 600; }},
                      BadRequest{"low_still", [](IrisImageRequest& r) { r.SourceHeight = 400; }},
                      BadRequest{"negative", [](IrisImageRequest& r) { r.SourceHeight = -960; }}),
    [](const ::testing::TestParamInfo<BadRequest>& info) { return std::string(info.param.name); });

TEST_F(IrisImage, NullRequestIsRefused)
{
    EXPECT_NE(DuoGetIrisImage(nullptr), 0);
}

}  // namespace
