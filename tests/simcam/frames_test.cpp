// Frames of the simulated camera: layout of each pixel format, geometry (zoom, AOI, custom sizes,
// mirror), the capacity rule, stream modes, MJPG stills and the transfer size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/simcam/simcam_support.h"

namespace {

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenFreshSession();
        WriteControlFile("pattern=1\nfps=1000");
    }
};

// Expected bytes of one delivered pixel of the pattern in a format.
std::vector<uint8_t> ExpectedPixel(int32_t sensor, int32_t column, int32_t row, int32_t format)
{
    uint8_t bgr[3];
    if (sensor == 0) {
        bgr[0] = bgr[1] = bgr[2] = IrisPattern(column, row);
    } else {
        FacePattern(column, row, bgr);
    }
    switch (format) {
    case Bgr24:
        return {bgr[0], bgr[1], bgr[2]};
    case Rgb565: {
        const uint16_t v = static_cast<uint16_t>(((bgr[2] >> 3) << 11) | ((bgr[1] >> 2) << 5) | (bgr[0] >> 3));
        return {static_cast<uint8_t>(v & 255), static_cast<uint8_t>(v >> 8)};
    }
    default:
        if (sensor == 0)
            return {bgr[0]};
        return {static_cast<uint8_t>((29 * bgr[0] + 150 * bgr[1] + 77 * bgr[2] + 128) >> 8)};
    }
}

// Number of delivered pixels that differ from the pattern seen through the window.
int CountMismatches(const Frame& f, int32_t sensor, const Window& w)
{
    int wrong = 0;
    const int bpp = BytesPerPixelOf(f.format);
    for (int32_t y = 0; y < f.height; ++y) {
        const int32_t row = PatternRow(w, y);
        for (int32_t x = 0; x < f.width; ++x) {
            const std::vector<uint8_t> expected = ExpectedPixel(sensor, PatternColumn(w, x), row, f.format);
            if (memcmp(f.At(x, y), expected.data(), static_cast<size_t>(bpp)) != 0)
                ++wrong;
        }
    }
    return wrong;
}

struct FormatCase {
    int32_t sensor;
    int32_t format;
};

class FormatLayout : public Frames, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatLayout, EveryPixelIsThePatternInBottomUpRows)
{
    const FormatCase c = GetParam();
    StreamTable(c.sensor, Res640, 1, 0, 0, c.format, 1);
    const Frame f = FetchFrame(640, 480, c.format);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.count, 640u * 480u * BytesPerPixelOf(c.format));
    const Window w = c.sensor == 0 ? Window{IrisSensorWidth, IrisSensorHeight, 640, 480, 0, 0, false}
                                   : Window{FaceSensorWidth, FaceSensorHeight, 640, 480, 0, 0, false};
    EXPECT_EQ(CountMismatches(f, c.sensor, w), 0);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FormatLayout,
                         ::testing::Values(FormatCase{0, Grey8}, FormatCase{0, Bgr24}, FormatCase{0, Rgb565},
                                           FormatCase{1, Grey8}, FormatCase{1, Bgr24}, FormatCase{1, Rgb565}));

TEST_F(Frames, KnownPixelSitsAtItsBottomUpOffset)
{
    // Face sensor, 640 x 480 of the whole 2048 x 1536 field: column 100 of the top row shows sensor
    // column (2 * 100 + 1) * 2048 / 1280 = 321 and row 1536 / 960 = 1: B 321 & 255 = 65, G 1, R 1 << 4.
    StreamTable(1, Res640, 1, 0, 0, Bgr24, 1);
    const Frame f = FetchFrame(640, 480, Bgr24);
    ASSERT_EQ(f.status, 0);
    const size_t offset = (static_cast<size_t>(479) * 640 + 100) * 3;
    EXPECT_EQ(f.bits[offset + 0], 65);
    EXPECT_EQ(f.bits[offset + 1], 1);
    EXPECT_EQ(f.bits[offset + 2], 16);
}

struct GeometryCase {
    const char* name;
    int32_t sensor;
    bool custom;
    int32_t resolution, zoom;                 // table geometry
    int32_t destW, destH, srcW, srcH;         // custom geometry
    int32_t aoiX, aoiY;                       // as sent
    bool mirror;
    Window expected;                          // the window the camera must deliver
};

class Geometry : public Frames, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, FrameIsTheWindowOfTheResampledField)
{
    const GeometryCase c = GetParam();
    SET(CtlStreamMode, 0);
    SET(CtlSensor, c.sensor);
    if (c.custom) {
        SET(CtlDestWidth, c.destW);
        SET(CtlDestHeight, c.destH);
        SET(CtlSrcWidth, c.srcW);
        SET(CtlSrcHeight, c.srcH);
    } else {
        SET(CtlResolution, c.resolution);
        SET(CtlZoom, c.zoom);
    }
    SET(CtlAoiX, c.aoiX);
    SET(CtlAoiY, c.aoiY);
    SET(CtlMirror, c.mirror ? 1 : 0);
    SET(CtlFormat, c.sensor == 0 ? Grey8 : Bgr24);
    SET(CtlStreamMode, 2);
    const int32_t w = c.custom ? c.destW : (c.resolution == Res640 ? 640 : c.resolution == Res1280 ? 1280 : 160);
    const int32_t h = c.custom ? c.destH : (c.resolution == Res640 ? 480 : c.resolution == Res1280 ? 960 : 120);
    const Frame f = FetchFrame(w, h, c.sensor == 0 ? Grey8 : Bgr24);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(CountMismatches(f, c.sensor, c.expected), 0) << c.name;
}

constexpr int32_t IrisW = IrisSensorWidth, IrisH = IrisSensorHeight;
constexpr int32_t FaceW = FaceSensorWidth, FaceH = FaceSensorHeight;

INSTANTIATE_TEST_SUITE_P(
    Windows, Geometry,
    ::testing::Values(
        // Zoom 2, centred as the program centres it: the middle of the field at full resolution.
        GeometryCase{"zoom2 centred", 0, false, Res640, 2, 0, 0, 0, 0, 320, 240, false,
                     Window{IrisW, IrisH, 1280, 960, 320, 240, false}},
        // Offsets beyond the field are pulled back so that the window fits.
        GeometryCase{"aoi clamped", 0, false, Res640, 2, 0, 0, 0, 0, 5000, 5000, false,
                     Window{IrisW, IrisH, 1280, 960, 640, 480, false}},
        // Zoom 3 of 160 x 120 on the face sensor: a 480 x 360 field.
        GeometryCase{"zoom3 small", 1, false, 1, 3, 0, 0, 0, 0, 112, 88, false,
                     Window{FaceW, FaceH, 480, 360, 112, 88, false}},
        // Full field at full size, read out mirrored.
        GeometryCase{"mirror", 0, false, Res1280, 1, 0, 0, 0, 0, 0, 0, true,
                     Window{IrisW, IrisH, 1280, 960, 0, 0, true}},
        // Custom: 800 x 600 window of a 1600 x 1200 field (digital zoom beyond the iris sensor).
        GeometryCase{"custom", 0, true, 0, 0, 800, 600, 1600, 1200, 16, 8, false,
                     Window{IrisW, IrisH, 1600, 1200, 16, 8, false}},
        // Custom source smaller than the destination counts as the destination size.
        GeometryCase{"custom small source", 1, true, 0, 0, 640, 480, 320, 240, 32, 16, false,
                     Window{FaceW, FaceH, 640, 480, 0, 0, false}},
        // A width whose rows are not a multiple of four bytes: rows stay tightly packed.
        GeometryCase{"odd width", 1, true, 0, 0, 161, 121, 161, 121, 0, 0, false,
                     Window{FaceW, FaceH, 161, 121, 0, 0, false}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(Frames, GeometryIsKeptPerSensor)
{
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 0);
    StreamTable(1, Res640, 1, 0, 0, Bgr24, 0);
    SET(CtlSensor, 0);
    SET(CtlStreamMode, 1);
    Frame f = FetchFrame(1280, 960, Grey8);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.count, 1280u * 960u);
    SET(CtlSensor, 1);
    f = FetchFrame(640, 480, Bgr24);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.count, 640u * 480u * 3u);
}

TEST_F(Frames, FrameThatDoesNotFitIsRefusedWithoutWriting)
{
    StreamTable(0, Res640, 1, 0, 0, Bgr24, 1);
    std::vector<uint8_t> buffer(640 * 480 * 3, 0xAB);
    uint32_t count = 77;
    EXPECT_NE(DuoGetImage(buffer.data(), static_cast<uint32_t>(buffer.size() - 1), &count), 0);
    EXPECT_EQ(count, 0u);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 0xAB);
    EXPECT_NE(DuoGetImage(nullptr, static_cast<uint32_t>(buffer.size()), &count), 0);
    // A null count is allowed.
    EXPECT_EQ(DuoGetImage(buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr), 0);
}

TEST_F(Frames, StoppedStreamAndClosedSessionDeliverNothing)
{
    StreamTable(0, Res640, 1, 0, 0, Grey8, 0);
    EXPECT_NE(FetchFrame(640, 480, Grey8).status, 0);
    SET(CtlStreamMode, 1);
    EXPECT_EQ(FetchFrame(640, 480, Grey8).status, 0);
    DuoClose();
    EXPECT_NE(FetchFrame(640, 480, Grey8).status, 0);
}

TEST_F(Frames, FrameTooLargeForTheCameraIsRefused)
{
    // 16384 x 16384 is a valid side each, but more pixels than the camera delivers. Compressed, no
    // capacity check stops it beforehand: the camera must not even make the frame (no transfer).
    SET(CtlSensor, 1);
    SET(CtlDestWidth, 16384);
    SET(CtlDestHeight, 16384);
    SET(CtlSrcWidth, 16384);
    SET(CtlSrcHeight, 16384);
    SET(CtlFormat, Mjpg);
    SET(CtlStreamMode, 2);
    EXPECT_NE(FetchJpeg(1 << 20).status, 0);
    EXPECT_EQ(GET(CtlTransferSize), 0);
}

TEST_F(Frames, TransferSizeIsTheLastTransfer)
{
    EXPECT_EQ(GET(CtlTransferSize), 0);
    StreamTable(1, Res640, 1, 0, 0, Rgb565, 1);
    ASSERT_EQ(FetchFrame(640, 480, Rgb565).status, 0);
    EXPECT_EQ(GET(CtlTransferSize), 640 * 480 * 2);
    // Compressed transfer over the link is smaller than the frame it carries.
    SET(CtlCompressedTx, 1);
    ASSERT_EQ(FetchFrame(640, 480, Rgb565).status, 0);
    const int32_t compressed = GET(CtlTransferSize);
    EXPECT_GT(compressed, 0);
    EXPECT_LT(compressed, 640 * 480 * 2 / 3);
}

// Samples of a decoded MJPG still against the pattern: mean and largest difference per sample (for
// 5-6-5, per packed field).
void CompareDecoded(const Frame& decoded, int32_t sensor, const Window& w, double* mean, int* worst)
{
    double sum = 0;
    size_t samples = 0;
    *worst = 0;
    auto note = [&](int d) {
        d = std::abs(d);
        sum += d;
        ++samples;
        *worst = std::max(*worst, d);
    };
    for (int32_t y = 0; y < decoded.height; ++y)
        for (int32_t x = 0; x < decoded.width; ++x) {
            const std::vector<uint8_t> expected =
                ExpectedPixel(sensor, PatternColumn(w, x), PatternRow(w, y), decoded.format);
            const uint8_t* got = decoded.At(x, y);
            if (decoded.format == Rgb565) {
                const int a = got[0] | got[1] << 8;
                const int b = expected[0] | expected[1] << 8;
                note((a >> 11) - (b >> 11));
                note(((a >> 5) & 63) - ((b >> 5) & 63));
                note((a & 31) - (b & 31));
            } else {
                for (int i = 0; i < BytesPerPixelOf(decoded.format); ++i)
                    note(got[i] - expected[static_cast<size_t>(i)]);
            }
        }
    *mean = sum / static_cast<double>(samples);
}

TEST_F(Frames, MjpgStillIsBaselineJpegThatDecodesIntoEachFormat)
{
    // Quality 100: 4:4:4 and the finest quantisation, so the decoded pattern is close to the original.
    StreamTable(1, Res640, 1, 0, 0, Mjpg, 0);
    SET(CtlCompressionQuality, 100);
    SET(CtlStreamMode, 2);
    const Frame jpeg = FetchJpeg(640 * 480 * 3);
    ASSERT_EQ(jpeg.status, 0);
    ASSERT_GT(jpeg.count, 1000u);
    EXPECT_EQ(jpeg.bits[0], 0xFF);
    EXPECT_EQ(jpeg.bits[1], 0xD8);
    EXPECT_EQ(jpeg.bits[jpeg.count - 2], 0xFF);
    EXPECT_EQ(jpeg.bits[jpeg.count - 1], 0xD9);
    EXPECT_EQ(GET(CtlTransferSize), static_cast<int32_t>(jpeg.count));
    const Window w{FaceSensorWidth, FaceSensorHeight, 640, 480, 0, 0, false};
    for (int32_t format : {Bgr24, Rgb565, Grey8}) {
        Frame decoded;
        decoded.width = 640;
        decoded.height = 480;
        decoded.format = format;
        decoded.bits.assign(640 * 480 * static_cast<size_t>(BytesPerPixelOf(format)), 0);
        ASSERT_EQ(DuoDecompressMjpg(decoded.bits.data(), static_cast<uint32_t>(decoded.bits.size()), jpeg.bits.data(),
                                    jpeg.count, format),
                  0);
        double mean = 0;
        int worst = 0;
        CompareDecoded(decoded, 1, w, &mean, &worst);
        EXPECT_LT(mean, 1.0) << "format " << format;
        EXPECT_LE(worst, format == Rgb565 ? 1 : 4) << "format " << format;
    }
}

TEST_F(Frames, MjpgOfTheIrisSensorIsGrey)
{
    StreamTable(0, Res640, 1, 0, 0, Mjpg, 2);
    const Frame jpeg = FetchJpeg(640 * 480 * 3);
    ASSERT_EQ(jpeg.status, 0);
    // Start of frame: 8-bit samples, 480 x 640, one component.
    const uint8_t* sof = nullptr;
    for (size_t i = 2; i + 10 < jpeg.bits.size(); ++i)
        if (jpeg.bits[i] == 0xFF && jpeg.bits[i + 1] == 0xC0) {
            sof = &jpeg.bits[i];
            break;
        }
    ASSERT_NE(sof, nullptr);
    EXPECT_EQ(sof[4], 8);
    EXPECT_EQ(sof[5] << 8 | sof[6], 480);
    EXPECT_EQ(sof[7] << 8 | sof[8], 640);
    EXPECT_EQ(sof[9], 1);
}

TEST_F(Frames, JpegThatDoesNotFitFailsAndBadDecodesAreRefused)
{
    StreamTable(1, Res640, 1, 0, 0, Mjpg, 2);
    std::vector<uint8_t> small(100, 0x5A);
    uint32_t count = 9;
    EXPECT_NE(DuoGetImage(small.data(), static_cast<uint32_t>(small.size()), &count), 0);
    EXPECT_EQ(count, 0u);
    for (uint8_t b : small)
        ASSERT_EQ(b, 0x5A);

    const Frame jpeg = FetchJpeg(640 * 480 * 3);
    ASSERT_EQ(jpeg.status, 0);
    std::vector<uint8_t> dest(640 * 480 * 3 + 16, 0x11);
    // Too small a destination, an unknown format, no data, garbage and a cut-off file.
    EXPECT_NE(DuoDecompressMjpg(dest.data(), 640 * 480 * 3 - 1, jpeg.bits.data(), jpeg.count, Bgr24), 0);
    EXPECT_NE(DuoDecompressMjpg(dest.data(), 640 * 480 * 3, jpeg.bits.data(), jpeg.count, Mjpg), 0);
    EXPECT_NE(DuoDecompressMjpg(dest.data(), 640 * 480 * 3, nullptr, jpeg.count, Bgr24), 0);
    EXPECT_NE(DuoDecompressMjpg(dest.data(), 640 * 480 * 3, small.data(), static_cast<uint32_t>(small.size()), Bgr24), 0);
    for (size_t i = 0; i < dest.size(); ++i)
        ASSERT_EQ(dest[i], 0x11) << i;
    // Data cut short decodes without reading or writing out of bounds (whatever it yields).
    std::vector<uint8_t> cut(jpeg.bits.begin(), jpeg.bits.begin() + jpeg.count / 2);
    DuoDecompressMjpg(dest.data(), 640 * 480 * 3, cut.data(), static_cast<uint32_t>(cut.size()), Bgr24);
    for (size_t i = 640 * 480 * 3; i < dest.size(); ++i)
        ASSERT_EQ(dest[i], 0x11);
}

}  // namespace
