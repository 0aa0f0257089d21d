// Geometry and frame output of the core: where each delivered pixel comes from (the test pattern of
// the control file shows it), AOI offsets pulled back into the source, custom sizes, mirror, and the
// three uncompressed formats written from one working picture.
#include <gtest/gtest.h>

#include "tests/simcam_core/core_support.h"

namespace {

// Checks where delivered pixels come from, in three stages. Controls are written to a fresh
// session and the geometry the core resolves from them is compared with fixed numbers. Then
// pattern frames are fetched and each pixel is compared with the sensor position that the core's
// own mapping gives for it. Last, ConvertFrame is run on a hand-made picture, without any session.
struct GeometryCase {
    const char* name;
    bool custom;
    int32_t resolution, zoom;            // table geometry
    int32_t destW, destH, srcW, srcH;    // custom geometry
    int32_t aoiX, aoiY;
    FrameGeometry expected;              // dest, src, aoi, area, mirror
};

TEST(Geometry, ResolvesTableAndCustomModes)
{
    // At zoom 2 a 640 x 480 frame lies in a 1280 x 960 source, so the offsets can reach 1280 - 640
    // = 640 and 960 - 480 = 480, and 5000 becomes those. Where source and frame are equal the only
    // offset is 0. A custom source of 100 x 50 is raised to the frame's 300 x 200, which also
    // leaves no room for an offset.
    const GeometryCase cases[] = {
        {"table", false, 6, 1, 0, 0, 0, 0, 0, 0, {640, 480, 640, 480, 0, 0, 1280, 960, false}},
        {"zoom 2 with AOI", false, 6, 2, 0, 0, 0, 0, 320, 240, {640, 480, 1280, 960, 320, 240, 1280, 960, false}},
        {"AOI pulled back", false, 6, 2, 0, 0, 0, 0, 5000, 5000, {640, 480, 1280, 960, 640, 480, 1280, 960, false}},
        {"AOI without room", false, 9, 1, 0, 0, 0, 0, 10, 10, {1280, 960, 1280, 960, 0, 0, 1280, 960, false}},
        {"above the sensor", false, 14, 1, 0, 0, 0, 0, 0, 0, {2560, 1920, 2560, 1920, 0, 0, 1280, 960, false}},
        {"custom", true, 0, 0, 300, 200, 600, 400, 7, 9, {300, 200, 600, 400, 7, 9, 1280, 960, false}},
        {"custom source too small", true, 0, 0, 300, 200, 100, 50, 7, 9, {300, 200, 300, 200, 0, 0, 1280, 960, false}},
        {"custom odd width", true, 0, 0, 333, 1, 333, 1, 0, 0, {333, 1, 333, 1, 0, 0, 1280, 960, false}},
    };
    for (const GeometryCase& c : cases) {
        // A new session for each case, so that custom sizes, zoom and offsets of the case before
        // do not carry over.
        OpenCoreSession();
        if (c.custom) {
            SET_OK(CtlDestWidth, c.destW);
            SET_OK(CtlDestHeight, c.destH);
            SET_OK(CtlSrcWidth, c.srcW);
            SET_OK(CtlSrcHeight, c.srcH);
        } else {
            SET_OK(CtlZoom, c.zoom);
            SET_OK(CtlResolution, c.resolution);
        }
        // Offsets beyond the room must be accepted by the write itself; they are pulled back in
        // the resolved geometry.
        SET_OK(CtlAoiX, c.aoiX);
        SET_OK(CtlAoiY, c.aoiY);
        FrameGeometry g{};
        ASSERT_TRUE(ResolveGeometry(IrisSensor, &g)) << c.name;
        const FrameGeometry& e = c.expected;
        EXPECT_EQ(g.destWidth, e.destWidth) << c.name;
        EXPECT_EQ(g.destHeight, e.destHeight) << c.name;
        EXPECT_EQ(g.srcWidth, e.srcWidth) << c.name;
        EXPECT_EQ(g.srcHeight, e.srcHeight) << c.name;
        EXPECT_EQ(g.aoiX, e.aoiX) << c.name;
        EXPECT_EQ(g.aoiY, e.aoiY) << c.name;
        EXPECT_EQ(g.areaWidth, e.areaWidth) << c.name;
        EXPECT_EQ(g.areaHeight, e.areaHeight) << c.name;
    }
}

TEST(Geometry, SensorLimitsOfTheControlFileAreThePixelArea)
{
    // Keys are separated by newlines. The three values cover a usable limit, a limit of 0 that is
    // ignored, and one so large that it is held at MaxFrameSide.
    OpenCoreSession("iris_max_width=800\niris_max_height=0\nface_max_height=99999\n");
    FrameGeometry g{};
    ASSERT_TRUE(ResolveGeometry(IrisSensor, &g));
    EXPECT_EQ(g.areaWidth, 800);
    EXPECT_EQ(g.areaHeight, 960) << "a limit of 0 leaves the sensor's own area";
    ASSERT_TRUE(ResolveGeometry(FaceSensor, &g));
    EXPECT_EQ(g.areaHeight, MaxFrameSide);
}

// Every pixel of a pattern frame shows the sensor pixel that the geometry maps it to.
TEST(FrameOutput, PatternFramesShowTheMappedSensorPixels)
{
    struct Case {
        int32_t sensor, format, zoom, aoiX, aoiY, mirror;
    };
    const Case cases[] = {
        {IrisSensor, FormatRgb8, 1, 0, 0, 0}, {IrisSensor, FormatRgb8, 2, 320, 100, 1},
        {IrisSensor, FormatRgb24, 3, 999, 0, 0}, {FaceSensor, FormatRgb24, 1, 0, 0, 0},
        {FaceSensor, FormatRgb24, 2, 17, 33, 1},
    };
    for (const Case& c : cases) {
        OpenCoreSession("pattern=1");
        SET_OK(CtlSensor, c.sensor);
        SET_OK(CtlZoom, c.zoom);
        SET_OK(CtlResolution, 4);  // 320 x 240
        SET_OK(CtlAoiX, c.aoiX);
        SET_OK(CtlAoiY, c.aoiY);
        SET_OK(CtlMirror, c.mirror);
        SET_OK(CtlFormat, c.format);
        SET_OK(CtlStreamMode, 1);
        const int bpp = BytesPerPixel(c.format);
        const CoreFrame frame = FetchCoreFrame(320 * 240 * bpp);
        ASSERT_EQ(frame.status, 0);
        FrameGeometry g{};
        // Resolved from the same controls the frame was made with. The numbers of the geometry are
        // held by the tests above; this one ties the rendered pixels to it.
        ASSERT_TRUE(ResolveGeometry(c.sensor, &g));
        // Mismatches are counted so that a wrong mapping gives one message per case and not up to
        // 76800 of them.
        int wrong = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                const int32_t col = SourceColumn(g, x);
                const int32_t row = SourceRow(g, y);
                // The frame is bottom-up while y counts from the top, so y = 0 is found in stored
                // row 239.
                const uint8_t* p = &frame.bits[(static_cast<size_t>(239 - y) * 320 + x) * bpp];
                if (c.sensor == IrisSensor) {
                    // Column 300 and row 5 give 300 xor 5 = 297, whose low byte is 41. In the
                    // 24-bit iris frame all three channels must carry this same grey.
                    const uint8_t grey = static_cast<uint8_t>((col ^ row) & 255);
                    for (int k = 0; k < bpp; ++k)
                        wrong += p[k] != grey;
                } else {
                    // Column 1300 and row 700 give B = 20, G = 188 and R = (5 << 4) | 2 = 82; R
                    // holds the high bits that the two low bytes lose.
                    wrong += p[0] != (col & 255) || p[1] != (row & 255) ||
                             p[2] != ((((col >> 8) << 4) | (row >> 8)) & 255);
                }
            }
        EXPECT_EQ(wrong, 0) << "sensor " << c.sensor << " zoom " << c.zoom << " mirror " << c.mirror;
    }
}

TEST(FrameOutput, ConvertsOnePictureIntoEachFormatBottomUp)
{
    WorkImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 3;
    // Top-down B, G, R.
    image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 8, 4, 252};
    // ConvertFrame is given no capacity, so each buffer must be sized beforehand: six pixels at 3,
    // 2 and 1 bytes, with no row padding.
    std::vector<uint8_t> bgr(18), rgb565(12), grey(6);
    ConvertFrame(image, FormatRgb24, bgr.data());
    ConvertFrame(image, FormatRgb565, rgb565.data());
    ConvertFrame(image, FormatRgb8, grey.data());
    // Row 0 of the picture is the last row of the frame.
    EXPECT_EQ(std::vector<uint8_t>(bgr.begin() + 9, bgr.end()),
              std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 9));
    EXPECT_EQ(std::vector<uint8_t>(bgr.begin(), bgr.begin() + 9),
              std::vector<uint8_t>(image.pixels.begin() + 9, image.pixels.end()));
    // Each 16-bit pixel is stored low byte first. Indexes 3 to 5 are the last stored row, which is
    // the picture's top row of blue, green and red.
    auto pixel565 = [&rgb565](int index) { return static_cast<uint16_t>(rgb565[2 * index] | rgb565[2 * index + 1] << 8); };
    EXPECT_EQ(pixel565(3), 0x001f) << "pure blue in the low bits";
    EXPECT_EQ(pixel565(4), 0x07e0) << "pure green in the middle";
    EXPECT_EQ(pixel565(5), 0xf800) << "pure red in the high bits";
    // The weights 29, 150 and 77 add up to 256, and 128 rounds to the nearest level: blue gives
    // 7523 / 256 = 29, green 149 and red 77.
    EXPECT_EQ(grey[3], (29 * 255 + 128) / 256);
    EXPECT_EQ(grey[4], (150 * 255 + 128) / 256);
    EXPECT_EQ(grey[5], (77 * 255 + 128) / 256);
    // The mixed pixel at the bottom left comes first in the frame: 290 + 3000 + 2310 + 128 = 5728,
    // and 5728 / 256 gives 22.
    EXPECT_EQ(grey[0], (29 * 10 + 150 * 20 + 77 * 30 + 128) / 256);
}

}  // namespace
