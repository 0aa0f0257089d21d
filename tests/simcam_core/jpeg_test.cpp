// Our JPEG codec in-process: pictures encoded and decoded again (grey, 4:2:0 below quality 90, 4:4:4
// from 90, odd sizes), decoding into each frame format with exactly the capacity a picture needs, and
// data the decoder must refuse without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/simcam_core/core_support.h"

namespace {

// A smooth picture with some detail, like the camera's frames: top-down, 1 or 3 channels.
std::vector<uint8_t> Smooth(int32_t width, int32_t height, int channels)
{
    // Samples are interleaved without row padding. They stay within 128 +- 90, that is 38 to 218,
    // so the cast to a byte never wraps.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
                    static_cast<uint8_t>(128 + 90 * std::sin(0.11 * x + 0.7 * c) * std::cos(0.07 * y + 0.3 * c));
    return pixels;
}

// Averages over all samples of all channels. b must be at least as long as a, and a must not be
// empty, or the division is 0 / 0.
double MeanAbsoluteError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// One picture and how far its decoded samples may stray. For three channels the quality also
// selects the colour sampling, so 89 and 90 take different paths.
struct RoundTrip {
    const char* name;
    int32_t width, height;
    int channels;
    int quality;
    double meanError;   // largest mean absolute error per sample
};

class JpegRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JpegRoundTrip, DecodesToWhatWasEncoded)
{
    const RoundTrip c = GetParam();
    const std::vector<uint8_t> pixels = Smooth(c.width, c.height, c.channels);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(pixels.data(), c.width, c.height, c.channels, c.quality, jpeg));
    // The marker checks below read the first two and the last two bytes.
    ASSERT_GE(jpeg.size(), 4u);
    // A JPEG stream opens with the start-of-image marker FF D8 and closes with the end-of-image
    // marker FF D9.
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xff);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xd9);
    WorkImage image;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_EQ(image.channels, c.channels);
    // MeanAbsoluteError walks both vectors by the size of the first, so unequal sizes must end the
    // test here.
    ASSERT_EQ(image.pixels.size(), pixels.size());
    // JPEG is lossy, so the mean error is bounded instead of the bytes being compared; quality 5
    // is allowed 16 levels, quality 100 only 1.5.
    EXPECT_LE(MeanAbsoluteError(image.pixels, pixels), c.meanError);
}

// The odd sizes leave partly filled blocks at the right and bottom edges: 33 x 17 is one pixel
// more than two 16-pixel units across and one down. The names become part of the test names, so
// they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegRoundTrip,
    ::testing::Values(RoundTrip{"grey", 64, 48, 1, 75, 2.0}, RoundTrip{"grey_odd", 37, 19, 1, 90, 1.5},
                      RoundTrip{"grey_one_pixel", 1, 1, 1, 50, 3.0}, RoundTrip{"colour_420", 64, 48, 3, 75, 3.0},
                      RoundTrip{"colour_420_odd", 33, 17, 3, 89, 3.0}, RoundTrip{"colour_444", 64, 48, 3, 90, 2.0},
                      RoundTrip{"colour_444_odd", 9, 31, 3, 100, 1.5}, RoundTrip{"colour_low_quality", 40, 40, 3, 5, 16.0}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(JpegSampling, ColourBelowQuality90IsSubsampledAndFrom90Not)
{
    // The sampling factors of the first component in the frame header: 0x22 is 4:2:0, 0x11 is 4:4:4.
    const std::vector<uint8_t> pixels = Smooth(16, 16, 3);
    for (const auto& [quality, factors] : {std::pair<int, uint8_t>{89, 0x22}, {90, 0x11}}) {
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(EncodeJpeg(pixels.data(), 16, 16, 3, quality, jpeg));
        size_t at = 0;
        // Looks for FF C0, the marker of a baseline frame header. If there is none, the loop stops
        // near the end and the assertion below fails.
        while (at + 1 < jpeg.size() && !(jpeg[at] == 0xff && jpeg[at + 1] == 0xc0))
            ++at;
        ASSERT_LT(at + 11, jpeg.size()) << "no baseline frame header";
        // After the marker come two bytes of length, one of precision, two each of height and
        // width, the component count and the first component's id; its sampling factors are
        // therefore at offset 11.
        EXPECT_EQ(jpeg[at + 11], factors) << "quality " << quality;
    }
}

struct FormatCase {
    int32_t format;
    int bytesPerPixel;
};

TEST(DecompressFrame, FillsExactlyTheCapacityThePictureNeedsInEveryFormat)
{
    const std::vector<uint8_t> pixels = Smooth(21, 13, 3);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(pixels.data(), 21, 13, 3, 95, jpeg));
    for (const FormatCase c : {FormatCase{FormatRgb24, 3}, {FormatRgb565, 2}, {FormatRgb8, 1}}) {
        // Rows are packed without padding: 273 pixels need 819, 546 or 273 bytes. An odd width of
        // 21 would show any rounding of the row length.
        const uint32_t needed = 21u * 13u * static_cast<uint32_t>(c.bytesPerPixel);
        // A guard byte beyond the capacity must stay as it was.
        std::vector<uint8_t> frame(needed + 1, 0xa5);
        // The short call has to come first: once the picture has been written, the first byte no
        // longer tells whether a refused call touched the buffer.
        EXPECT_EQ(DecompressFrame(frame.data(), needed - 1, jpeg.data(), static_cast<uint32_t>(jpeg.size()), c.format), 1)
            << "format " << c.format;
        EXPECT_EQ(frame[0], 0xa5) << "a frame that does not fit leaves the buffer alone";
        EXPECT_EQ(DecompressFrame(frame.data(), needed, jpeg.data(), static_cast<uint32_t>(jpeg.size()), c.format), 0)
            << "format " << c.format;
        EXPECT_EQ(frame[needed], 0xa5) << "format " << c.format;
    }
    std::vector<uint8_t> frame(21 * 13 * 3);
    // The buffer has room for the 24-bit picture, so these two refusals come from the format code
    // and not from the capacity.
    EXPECT_EQ(DecompressFrame(frame.data(), static_cast<uint32_t>(frame.size()), jpeg.data(),
                              static_cast<uint32_t>(jpeg.size()), FormatMjpg), 1);
    EXPECT_EQ(DecompressFrame(frame.data(), static_cast<uint32_t>(frame.size()), jpeg.data(),
                              static_cast<uint32_t>(jpeg.size()), 3), 1);
}

TEST(DecompressFrame, GreyOfAColourPictureIsItsLuma)
{
    // A flat colour survives JPEG almost exactly; its grey is (29 B + 150 G + 77 R + 128) / 256.
    std::vector<uint8_t> pixels(16 * 16 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 40;        // B
        pixels[i + 1] = 160;   // G
        pixels[i + 2] = 220;   // R
    }
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(pixels.data(), 16, 16, 3, 100, jpeg));
    std::vector<uint8_t> grey(16 * 16);
    ASSERT_EQ(DecompressFrame(grey.data(), 256, jpeg.data(), static_cast<uint32_t>(jpeg.size()), FormatRgb8), 0);
    // Traced: 1160 + 24000 + 16940 + 128 = 42228, and 42228 / 256 gives 164. The tolerance of 2
    // takes up the rounding of the colour conversion and the codec.
    const int expected = (29 * 40 + 150 * 160 + 77 * 220 + 128) / 256;
    for (uint8_t g : grey)
        ASSERT_NEAR(g, expected, 2);
}

// Data the decoder refuses: not a JPEG, cut short (also inside the scan), frames that are not
// baseline, bad segment lengths.
TEST(DecodeJpeg, RefusesWhatItCannotDecode)
{
    const std::vector<uint8_t> pixels = Smooth(32, 32, 3);
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeJpeg(pixels.data(), 32, 32, 3, 80, good));
    // Finds the frame header in the intact stream. The copies below have the same layout until
    // patched, so the offset holds for them too. The search has no end check and relies on the
    // encoder having written a baseline header.
    auto frameHeader = [&good] {
        size_t at = 0;
        while (!(good[at] == 0xff && good[at + 1] == 0xc0))
            ++at;
        return at;
    };
    struct Broken {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Broken> cases;
    // An empty vector may give a null data pointer, so the decoder has to go by the size of 0.
    cases.push_back({"empty", {}});
    cases.push_back({"start of image only", {0xff, 0xd8, 0xff, 0xd9}});
    cases.push_back({"no start of image", std::vector<uint8_t>(good.begin() + 2, good.end())});
    cases.push_back({"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
    // Cut in the entropy-coded data: the rest of the picture is not there to decode.
    cases.push_back({"cut in the scan", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 3 / 4)});
    std::vector<uint8_t> progressive = good;
    // FF C2 starts a progressive frame and FF C9 an arithmetic-coded one; just the marker changes,
    // the data behind it stays baseline.
    progressive[frameHeader() + 1] = 0xc2;
    cases.push_back({"progressive", progressive});
    std::vector<uint8_t> arithmetic = good;
    arithmetic[frameHeader() + 1] = 0xc9;
    cases.push_back({"arithmetic", arithmetic});
    std::vector<uint8_t> twelveBit = good;
    // Offset 4 from the marker is the sample precision, which is 8 in a baseline frame.
    twelveBit[frameHeader() + 4] = 12;
    cases.push_back({"12-bit samples", twelveBit});
    std::vector<uint8_t> zeroWidth = good;
    // The width is the big-endian pair at offsets 7 and 8, so both bytes must be zero.
    zeroWidth[frameHeader() + 7] = 0;
    zeroWidth[frameHeader() + 8] = 0;
    cases.push_back({"no width", zeroWidth});
    std::vector<uint8_t> longSegment = good;
    // This is the high byte of the segment length, which then claims at least 65280 bytes.
    longSegment[frameHeader() + 2] = 0xff;
    cases.push_back({"segment longer than the data", longSegment});
    // Each case gets a fresh image, and EXPECT lets the remaining cases run after a failure.
    for (const Broken& c : cases) {
        WorkImage image;
        EXPECT_FALSE(DecodeJpeg(c.bytes.data(), c.bytes.size(), image)) << c.name;
    }
}

}  // namespace
