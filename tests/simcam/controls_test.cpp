// Controls of the simulated camera: identity, sensor limits, per-sensor settings, bad input, the
// camera's own AGC and white balance as read back, and what each image control does to the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "tests/simcam/simcam_support.h"

namespace {

// AgcModes and Effects derive from this class, so the parameterised tests start from the same
// fresh session and control file as the plain ones.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenFreshSession();
        // The subject holds still, so two frames differ only by sensor noise.
        WriteControlFile("distance=300\nfps=1000");
    }
};

TEST_F(Controls, IdentityIsPlausibleAndTextsEndWithinTheirBuffer)
{
    for (int32_t id : {CtlHardwareVersion, CtlFirmwareVersion, CtlDriverVersion, CtlLibraryVersion}) {
        const int32_t version = GET(id);
        // A version holds its major number above bit 8 and its minor number in the low byte: 261
        // is 1 * 256 + 5 and reads as 1.05.
        EXPECT_GE(version >> 8, 1) << id;
        EXPECT_LT(version & 255, 100) << id;  // printed as two digits after the point
    }
    EXPECT_GT(GET(CtlManufacturerId), 0);
    EXPECT_GT(GET(CtlProductId), 0);
    for (int32_t id : {CtlManufacturerName, CtlProductName, CtlSerialNumber}) {
        wchar_t text[256];
        // With the buffer full of x, a missing terminator makes wcsnlen return 256, which the
        // upper bound below refuses.
        wmemset(text, L'x', 256);
        uint32_t count = 0;
        ASSERT_EQ(DuoGetControlValue(id, text, CtlTextBytes, &count), 0) << id;
        const size_t length = wcsnlen(text, 256);
        EXPECT_GT(length, 3u) << id;
        EXPECT_LT(length, 256u) << id;
        // The count is in bytes and includes the terminator. The 24 characters of "Ocuvant
        // Simulated Camera" give 25 * 2 = 50 with two-byte characters.
        EXPECT_EQ(count, (length + 1) * sizeof(wchar_t)) << id;
    }
    wchar_t product[256] = {};
    DuoGetControlValue(CtlProductName, product, CtlTextBytes, nullptr);
    EXPECT_NE(std::wstring(product).find(L"Ocuvant"), std::wstring::npos);
}

TEST_F(Controls, TextIsCutToASmallBufferAndStillTerminated)
{
    wchar_t text[8];
    wmemset(text, L'x', 8);
    // Four units of room: three characters and the terminator; the rest stays untouched.
    EXPECT_NE(DuoGetControlValue(CtlProductName, text, 8, nullptr), 0);
    EXPECT_EQ(text[3], L'\0');
    EXPECT_EQ(std::wstring(text), L"Ocu");
    EXPECT_EQ(text[4], L'x');
}

TEST_F(Controls, EachSensorReportsItsOwnLimits)
{
    SET(CtlSensor, 0);
    EXPECT_EQ(GET(CtlMaxRes), 9);
    EXPECT_EQ(GET(CtlMaxWidth), IrisSensorWidth);
    EXPECT_EQ(GET(CtlMaxHeight), IrisSensorHeight);
    EXPECT_GT(GET(CtlShutterClock), 0);
    SET(CtlSensor, 1);
    EXPECT_EQ(GET(CtlMaxRes), 12);
    EXPECT_EQ(GET(CtlMaxWidth), FaceSensorWidth);
    EXPECT_EQ(GET(CtlMaxHeight), FaceSensorHeight);
}

TEST_F(Controls, SettingsBelongToTheSelectedSensor)
{
    SET(CtlSensor, 0);
    SET(CtlBrightness, 10);
    SET(CtlGamma, 33);
    SET(CtlSensor, 1);
    // The other sensor gets a different brightness between the write and the second read of sensor
    // 0. If both shared one store, the last reads would give 200 and not 10.
    SET(CtlBrightness, 200);
    EXPECT_EQ(GET(CtlBrightness), 200);
    EXPECT_EQ(GET(CtlGamma), 75);  // the face sensor's own power-on value
    SET(CtlSensor, 0);
    EXPECT_EQ(GET(CtlBrightness), 10);
    EXPECT_EQ(GET(CtlGamma), 33);
}

// One write to be refused, in the argument order of DuoSetControlValue; width is the size of the
// value in bytes.
struct BadSet {
    int32_t id;
    int32_t value;
    int32_t width;
};

TEST_F(Controls, BadWritesAreRefusedAndChangeNothing)
{
    SET(CtlSensor, 0);
    // Each case has one thing wrong. The cases with a bad width carry the valid brightness 100, so
    // only the width can be the reason for the refusal.
    const BadSet cases[] = {
        {5, 1, 4},                       // no such control
        {200, 1, 4},
        {-1, 1, 4},
        {CtlBrightness, 251, 4},         // out of range
        {CtlBrightness, -1, 4},
        {CtlBrightness, 100, 0},         // wrong widths
        {CtlBrightness, 100, 1},
        {CtlBrightness, 100, 3},
        {CtlBrightness, 100, 8},
        {CtlBrightness, 100, -4},
        {CtlFormat, 3, 4},               // not a format
        {CtlResolution, 2, 4},           // not a resolution code
        {CtlResolution, 255, 4},
        {CtlZoom, 0, 4},
        {CtlSensor, 2, 4},
        {CtlShutter, 30001, 4},          // longer than a second
        {CtlIrIllumination, 32, 2},
        {CtlMaxRes, 3, 4},               // read-only
        {CtlDistance, 3, 4},
        {CtlProductName, 3, 4},
    };
    for (const BadSet& c : cases)
        EXPECT_NE(DuoSetControlValue(c.id, c.value, c.width), 0) << "id " << c.id << " value " << c.value;
    // The reads come after all the cases and expect power-on values. A brightness of 100 would
    // mean that a write with a wrong width had been stored after all.
    EXPECT_EQ(GET(CtlBrightness), 125);
    EXPECT_EQ(GET(CtlFormat), Bgr24);
    EXPECT_EQ(GET(CtlResolution), Res640);
    EXPECT_EQ(GET(CtlZoom), 1);
    EXPECT_EQ(GET(CtlIrIllumination), 26);
    EXPECT_EQ(GET(CtlMaxRes), 9);
}

TEST_F(Controls, BadReadsAreRefusedWithoutWriting)
{
    uint8_t buffer[16];
    // The pattern shows whether a refused read has touched the buffer.
    memset(buffer, 0xCD, sizeof(buffer));
    // The count starts at a value other than 0, so the 0 expected below must come from the calls
    // themselves.
    uint32_t count = 5;
    EXPECT_NE(DuoGetControlValue(5, buffer, 4, &count), 0);
    EXPECT_NE(DuoGetControlValue(CtlBrightness, buffer, 3, &count), 0);
    EXPECT_NE(DuoGetControlValue(CtlBrightness, buffer, 8, &count), 0);
    EXPECT_NE(DuoGetControlValue(CtlBrightness, buffer, 0, &count), 0);
    // One byte has no room even for the terminator of a wide string, so nothing at all may be
    // written, unlike the cut text in the test above.
    EXPECT_NE(DuoGetControlValue(CtlProductName, buffer, 1, &count), 0);
    EXPECT_NE(DuoGetControlValue(CtlBrightness, nullptr, 4, &count), 0);
    EXPECT_EQ(count, 0u);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0xCD);
    // Width 2 writes two bytes and no more.
    ASSERT_EQ(DuoGetControlValue(CtlBrightness, buffer, 2, &count), 0);
    // The low byte comes first: 125 is stored as 125, 0.
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 125);
    EXPECT_EQ(buffer[2], 0xCD);
    EXPECT_EQ(count, 2u);
}

TEST_F(Controls, NothingAnswersWithoutASession)
{
    DuoClose();
    int32_t value = 0;
    EXPECT_NE(DuoSetControlValue(CtlBrightness, 100, 4), 0);
    EXPECT_NE(DuoGetControlValue(CtlBrightness, &value, 4, nullptr), 0);
    // The identity of the camera needs an open session just as the settings do.
    EXPECT_NE(DuoGetControlValue(CtlProductId, &value, 4, nullptr), 0);
}

TEST_F(Controls, ReopeningStartsFromThePowerOnState)
{
    // 9 differs from the power-on value 125, so a setting that outlived the session would show.
    SET(CtlBrightness, 9);
    DuoClose();
    ASSERT_EQ(DuoOpen(), 0);
    EXPECT_EQ(GET(CtlBrightness), 125);
    EXPECT_EQ(GET(CtlStreamMode), 0);
}

// Picture of the iris sensor at 640 x 480 with manual exposure: nominal shutter and illumination.
void StreamIrisManual(int32_t format = Grey8)
{
    // The last argument is 0, so the stream stays off while the settings are made and starts with
    // the final line.
    StreamTable(0, Res640, 1, 0, 0, format, 0);
    // Automatic exposure has to be off, or the camera's own shutter and illumination would rule
    // the picture in place of the two values set below.
    SET(CtlAgc, 0);
    SET(CtlOverlay, 0);
    // The shutter is counted in ticks of the shutter clock, so a sixtieth of the clock is 1/60 of
    // a second. At a clock of 30000 that is 500 ticks.
    SET(CtlShutter, GET(CtlShutterClock) / 60);
    SET(CtlIrIllumination, 26);
    SET(CtlStreamMode, 1);
}

void StreamFaceManual()
{
    StreamTable(1, Res640, 1, 0, 0, Bgr24, 0);
    SET(CtlAgc, 0);
    // With automatic white balance on, the camera would replace the two balances set next. 125 is
    // the neutral value for both.
    SET(CtlWhiteBalance, 0);
    SET(CtlRedBalance, 125);
    SET(CtlBlueBalance, 125);
    SET(CtlShutter, GET(CtlShutterClock) / 60);
    SET(CtlStreamMode, 1);
}

// A failed fetch is recorded, but the frame is returned all the same, so the test goes on.
// ASSERT_EQ cannot be used here because it needs a function that returns void.
Frame Fetch640(int32_t format)
{
    Frame f = FetchFrame(640, 480, format);
    EXPECT_EQ(f.status, 0);
    return f;
}

TEST_F(Controls, AgcChoosesShutterAndIlluminationAndReportsThem)
{
    StreamIrisManual();
    const int32_t clock = GET(CtlShutterClock);
    SET(CtlShutter, clock / 2000);  // far too short
    // 3 lies below the range of 4 to 31 expected from the automatic control, so the value set by
    // hand and the camera's choice cannot be confused later.
    SET(CtlIrIllumination, 3);
    const double dark = MeanGrey(Fetch640(Grey8));
    EXPECT_LT(dark, 30);

    SET(CtlAgc, 1);
    Frame f;
    // The control settles over several frames, so fifteen are fetched and only the last one is
    // measured.
    for (int i = 0; i < 15; ++i)
        f = Fetch640(Grey8);
    const double mean = MeanGrey(f);
    EXPECT_NEAR(mean, 118, 20);
    // While AGC is on, these reads answer what the camera chose and not what was written.
    const int32_t shutter = GET(CtlShutter);
    const int32_t ir = GET(CtlIrIllumination);
    EXPECT_GT(shutter, clock / 2000);
    EXPECT_LE(shutter, clock);
    EXPECT_GE(ir, 4);
    EXPECT_LE(ir, 31);
    EXPECT_NE(ir, 3);

    // Back to manual: the values set by hand answer again and rule the picture.
    SET(CtlAgc, 0);
    // The values set by hand were kept while AGC was on; switching it off brings them back without
    // another write.
    EXPECT_EQ(GET(CtlShutter), clock / 2000);
    EXPECT_EQ(GET(CtlIrIllumination), 3);
    EXPECT_LT(MeanGrey(Fetch640(Grey8)), 30);
}

// 99th percentile of the grey levels.
double Peak(const Frame& f)
{
    std::vector<int> histogram(256, 0);
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            ++histogram[static_cast<size_t>(GreyAt(f, x, y))];
    // This is a number of pixels: for 640 x 480 it is 304128, so about 3072 brighter pixels, such
    // as small highlights, do not move the result. An empty frame gives level 0, as 0 >= 0 holds
    // at once.
    const double wanted = 0.99 * f.width * f.height;
    double seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[static_cast<size_t>(v)];
        if (seen >= wanted)
            return v;
    }
    return 255;
}

// mode is the value written to CtlAgc. The target is a grey level of the quantity this mode
// meters, which is not the mean in every mode.
struct AgcCase {
    int32_t mode;
    double target;
    double tolerance;
};

class AgcModes : public Controls, public ::testing::WithParamInterface<AgcCase> {};

TEST_P(AgcModes, MeteredLevelReachesTheTarget)
{
    const AgcCase c = GetParam();
    StreamIrisManual();
    // The start is far shorter than the nominal 1/60 of a second, so the target is not met merely
    // because the exposure was right from the beginning.
    SET(CtlShutter, GET(CtlShutterClock) / 1000);
    SET(CtlAgc, c.mode);
    Frame f;
    for (int i = 0; i < 15; ++i)
        f = Fetch640(Grey8);
    double metered = 0;
    // The result is judged by what the mode meters: a part of the picture for 2, the bright end of
    // the levels for 3, the whole mean otherwise. The plain mean would say little about a mode
    // that steers by highlights.
    switch (c.mode) {
    case 2: metered = MeanGrey(f, 160, 120, 480, 360); break;
    case 3: metered = Peak(f); break;
    default: metered = MeanGrey(f); break;
    }
    EXPECT_NEAR(metered, c.target, c.tolerance);
}

// The peak in mode 3 must lie between 223 and 247, so a picture driven to 255 fails. Modes 1 and 2
// accept a mean from 98 to 138.
INSTANTIATE_TEST_SUITE_P(Modes, AgcModes,
                         ::testing::Values(AgcCase{1, 118, 20}, AgcCase{2, 118, 20}, AgcCase{3, 235, 12}));

TEST_F(Controls, AutomaticWhiteBalanceCorrectsTheWarmRoomAndReportsItsBalance)
{
    StreamFaceManual();
    const Frame manual = Fetch640(Bgr24);
    // Under the room's warm light a neutral balance leaves red above blue.
    EXPECT_GT(MeanChannel(manual, 2) - MeanChannel(manual, 0), 20);

    SET(CtlWhiteBalance, 1);
    Frame f;
    for (int i = 0; i < 15; ++i)
        f = Fetch640(Bgr24);
    const int32_t red = GET(CtlRedBalance);
    const int32_t blue = GET(CtlBlueBalance);
    // The correction works against the light: red goes below neutral and blue above it.
    EXPECT_LT(red, 125);
    EXPECT_GT(blue, 125);
    EXPECT_NEAR(MeanChannel(f, 2), MeanChannel(f, 1), 12);
    EXPECT_NEAR(MeanChannel(f, 0), MeanChannel(f, 1), 12);

    SET(CtlWhiteBalance, 0);
    EXPECT_EQ(GET(CtlRedBalance), 125);
    EXPECT_EQ(GET(CtlBlueBalance), 125);
}

// Spread of the grey levels.
double Deviation(const Frame& f)
{
    const double mean = MeanGrey(f);
    double sum = 0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            const double d = GreyAt(f, x, y) - mean;
            sum += d * d;
        }
    return std::sqrt(sum / (f.width * f.height));
}

// Colourfulness: mean distance of red and blue from green.
double Chroma(const Frame& f)
{
    double sum = 0;
    const size_t n = static_cast<size_t>(f.width) * f.height;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(f.bits[3 * i + 2] - f.bits[3 * i + 1]) + std::abs(f.bits[3 * i] - f.bits[3 * i + 1]);
    return sum / static_cast<double>(n);
}

// Fine detail: mean absolute Laplacian of the grey levels.
double Detail(const Frame& f)
{
    double sum = 0;
    for (int32_t y = 1; y < f.height - 1; ++y)
        for (int32_t x = 1; x < f.width - 1; ++x)
            sum += std::fabs(4 * GreyAt(f, x, y) - GreyAt(f, x - 1, y) - GreyAt(f, x + 1, y) - GreyAt(f, x, y - 1) -
                             GreyAt(f, x, y + 1));
    return sum / ((f.width - 2.0) * (f.height - 2.0));
}

// The two "over green" measures are signed differences and may be negative; Colourfulness adds
// absolute distances, so it cannot tell which colour dominates.
enum Metric { MeanLevel, Spread, Colourfulness, RedOverGreen, BlueOverGreen, Sharpness };

// One control with the two values to compare. The name appears in the failure message and, after
// the change made at the end of the list, in the name of the test.
struct EffectCase {
    const char* name;
    int32_t sensor;
    int32_t control;
    int32_t low, high;
    Metric metric;
    double margin;  // the high setting must raise the metric by at least this much
};

class Effects : public Controls, public ::testing::WithParamInterface<EffectCase> {};

double Measure(Metric metric, const Frame& f)
{
    // There is no default case, so a compiler that checks enum switches can warn when a new metric
    // is not handled here. The return below is for values outside the enum.
    switch (metric) {
    case MeanLevel: return MeanGrey(f);
    case Spread: return Deviation(f);
    case Colourfulness: return Chroma(f);
    case RedOverGreen: return MeanChannel(f, 2) - MeanChannel(f, 1);
    case BlueOverGreen: return MeanChannel(f, 0) - MeanChannel(f, 1);
    case Sharpness: return Detail(f);
    }
    return 0;
}

TEST_P(Effects, HigherSettingRaisesItsMeasure)
{
    const EffectCase c = GetParam();
    // The iris sensor is streamed in 24-bit colour too, because the frames below are fetched as
    // Bgr24 and the colour measures need three channels.
    if (c.sensor == 0)
        StreamIrisManual(Bgr24);
    else
        StreamFaceManual();
    // Everything else keeps its manual setting, so the two frames differ in this one control. With
    // AGC on, the camera could even out a change of brightness. The first frame after each write
    // must already show the new value, as only one is fetched.
    SET(c.control, c.low);
    const double low = Measure(c.metric, Fetch640(Bgr24));
    SET(c.control, c.high);
    const double high = Measure(c.metric, Fetch640(Bgr24));
    // The rise must be greater than the margin: for brightness with margin 60, a low level of 70
    // needs more than 130.
    EXPECT_GT(high, low + c.margin) << c.name << ": low " << low << ", high " << high;
}

// The margins are in units of their measure, so those of different metrics cannot be compared. For
// the shutter, 6.4 times the exposure must raise the mean by more than 80 levels.
INSTANTIATE_TEST_SUITE_P(
    Picture, Effects,
    ::testing::Values(EffectCase{"brightness", 0, CtlBrightness, 50, 200, MeanLevel, 60},
                      EffectCase{"contrast", 0, CtlContrast, 40, 220, Spread, 12},
                      EffectCase{"gamma", 0, CtlGamma, 0, 150, MeanLevel, 30},
                      EffectCase{"ir", 0, CtlIrIllumination, 6, 31, MeanLevel, 50},
                      EffectCase{"shutter", 0, CtlShutter, 125, 800, MeanLevel, 80},
                      EffectCase{"sharpness", 0, CtlSharpness, 0, 250, Sharpness, 8},
                      EffectCase{"saturation", 1, CtlSaturation, 0, 250, Colourfulness, 60},
                      EffectCase{"red balance", 1, CtlRedBalance, 60, 200, RedOverGreen, 45},
                      EffectCase{"blue balance", 1, CtlBlueBalance, 60, 200, BlueOverGreen, 35},
                      EffectCase{"white light", 1, CtlWhiteIllumination, 0, 255, MeanLevel, 20}),
    [](const ::testing::TestParamInfo<EffectCase>& info) {
        // Test names may not contain spaces, so "red balance" becomes "red_balance". The results
        // must also differ from each other, as two tests of a suite cannot share a name.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(Controls, SaturationZeroGivesGrey)
{
    StreamFaceManual();
    SET(CtlSaturation, 0);
    // An exact comparison is right here: with red, green and blue equal, each term is an integer
    // difference of 0 and no rounding enters.
    EXPECT_EQ(Chroma(Fetch640(Bgr24)), 0.0);
}

TEST_F(Controls, InvertGivesTheComplement)
{
    StreamIrisManual();
    const double normal = MeanGrey(Fetch640(Grey8));
    SET(CtlInvert, 1);
    const double inverted = MeanGrey(Fetch640(Grey8));
    // Replacing each level v by 255 - v turns a mean of 118 into 137. The tolerance is there
    // because the two means come from different frames, each with its own noise.
    EXPECT_NEAR(inverted, 255 - normal, 1.5);
}

TEST_F(Controls, MirrorFlipsThePictureLeftToRight)
{
    StreamIrisManual();
    const Frame normal = Fetch640(Grey8);
    SET(CtlMirror, 1);
    const Frame mirrored = Fetch640(Grey8);
    // Both sums are needed. If the control did nothing, the two would change places: the direct
    // comparison would show only noise and the flipped one the difference between the halves.
    double flipped = 0, same = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            flipped += std::abs(*mirrored.At(x, y) - *normal.At(639 - x, y));
            same += std::abs(*mirrored.At(x, y) - *normal.At(x, y));
        }
    flipped /= 640 * 480;
    same /= 640 * 480;
    // Flipped, the two frames differ by their sensor noise alone (about 2 levels on average); the
    // nearly symmetric eye still differs clearly from its mirror image.
    EXPECT_LT(flipped, 3.0);
    EXPECT_GT(same, 5.0);
}

// Pixels of the pure colours of the guide (green in range, red out of range).
int GuidePixels(const Frame& f)
{
    int n = 0;
    for (size_t i = 0; i + 2 < f.bits.size(); i += 3) {
        const uint8_t b = f.bits[i], g = f.bits[i + 1], r = f.bits[i + 2];
        if (b == 0 && ((g == 255 && r == 0) || (g == 0 && r == 255)))
            ++n;
    }
    return n;
}

TEST_F(Controls, OverlayGuideIsDrawnOnPreviewFramesOnly)
{
    StreamIrisManual(Bgr24);
    // StreamIrisManual switches the overlay off, so this 0 shows that the picture itself holds no
    // such colours and the later count comes from the guide.
    EXPECT_EQ(GuidePixels(Fetch640(Bgr24)), 0);
    SET(CtlOverlay, 1);
    EXPECT_GT(GuidePixels(Fetch640(Bgr24)), 500);
    // The overlay stays switched on; only the stream mode changes, so the guide must vanish
    // because of the mode alone.
    SET(CtlStreamMode, 2);
    EXPECT_EQ(GuidePixels(Fetch640(Bgr24)), 0);
}

}  // namespace
