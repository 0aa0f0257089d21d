// The camera session against the recording camera: the whole order of the reads and writes of opening,
// the image controls, the preview mode and the still mode, and the test that picks the iris-image path.
#include <gtest/gtest.h>

#include <cwchar>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/session.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Joins partial call lists in the order given, so that an expected sequence can be put together
// from named steps. An empty part adds nothing.
Lines Cat(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The code under test works on globals such as CameraOpen, VideoSource and the two settings
// records. Resetting on both sides of a test keeps it independent of what ran before and leaves
// nothing behind for other fixtures.
class Session : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

// ---- OpenCamera ----------------------------------------------------------------------------------------

const Lines IdentityReads = {
    Set(CtlSessionEnable, 1),
    Get(CtlHardwareVersion),
    Get(CtlFirmwareVersion),
    Get(CtlDriverVersion),
    Get(CtlLibraryVersion),
    GetWithCount(CtlManufacturerId),
    GetWithCount(CtlManufacturerName, 512),
    GetWithCount(CtlProductId),
    GetWithCount(CtlProductName, 512),
    GetWithCount(CtlSerialNumber, 512),
};

// The sensor has to be selected before its limits are read, because the same three control ids
// serve both sensors.
const Lines LimitReads = {
    Set(CtlSensor, 0), Get(CtlMaxRes), Get(CtlMaxWidth), Get(CtlMaxHeight),
    Set(CtlSensor, 1), Get(CtlMaxRes), Get(CtlMaxWidth), Get(CtlMaxHeight),
};

// One starting state and the outcome expected from it. The two flags at the end choose which
// values the test looks for: the fresh answers of the camera or the marks planted beforehand.
struct OpenCase {
    const char* name;
    int32_t cameraOpenBefore;
    int32_t openResult;
    Lines calls;
    int32_t result;
    int32_t cameraOpenAfter;
    bool identityRead;
    bool limitsRead;
};
// GoogleTest finds this overload by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenCameraCases : public Session, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCameraCases, WholeSequence)
{
    const OpenCase& c = GetParam();
    // A value of 1 stands for a camera that is already open; the expected calls then contain
    // neither the open nor the identity reads.
    CameraOpen = c.cameraOpenBefore;
    Camera.openResult = c.openResult;
    // What an earlier opening left behind; only a fresh opening replaces it.
    DeviceInfo.HardwareVersion = 0x0909;
    // 99 matches none of the answers queued below, so a limit that was not read again is still
    // recognisable at the end.
    IrisSettings.MaxRes = FaceSettings.MaxRes = 99;
    // Iris first, then face: the last value of each queue repeats, so each sensor gets its own answer.
    Camera.controlValues[CtlMaxRes] = {14, 12};
    // Each queue is used up in step with the sensor selection: the iris read takes 2560 and the
    // face read 2048. Reading the face sensor first would swap the values and fail the checks at
    // the end.
    Camera.controlValues[CtlMaxWidth] = {2560, 2048};
    Camera.controlValues[CtlMaxHeight] = {1920, 1536};
    Camera.controlValues[CtlHardwareVersion] = {0x0102};
    Camera.controlValues[CtlFirmwareVersion] = {0x0203};
    Camera.controlValues[CtlDriverVersion] = {0x0304};
    Camera.controlValues[CtlLibraryVersion] = {0x0405};
    Camera.controlValues[CtlManufacturerId] = {0x1234};
    Camera.controlValues[CtlProductId] = {0x5678};
    Camera.textValues[CtlManufacturerName] = L"Maker";
    Camera.textValues[CtlProductName] = L"Dual Sensor";
    Camera.textValues[CtlSerialNumber] = L"SN-0042";

    // Any nonzero answer from opening the device is expected to come back as 1: the rows with 1
    // and -5 share that result.
    EXPECT_EQ(OpenCamera(), c.result);
    // Both lists are compared as single texts, so a missing, additional or misplaced call fails
    // the test and the message shows both whole sequences.
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(c.calls));
    EXPECT_EQ(CameraOpen, c.cameraOpenAfter);

    if (c.identityRead) {
        EXPECT_EQ(DeviceInfo.HardwareVersion, 0x0102u);
        EXPECT_EQ(DeviceInfo.FirmwareVersion, 0x0203u);
        EXPECT_EQ(DeviceInfo.DriverVersion, 0x0304u);
        EXPECT_EQ(DeviceInfo.LibraryVersion, 0x0405u);
        EXPECT_EQ(DeviceInfo.ManufacturerId, 0x1234u);
        EXPECT_EQ(DeviceInfo.ProductId, 0x5678u);
        EXPECT_STREQ(DeviceInfo.ManufacturerName, L"Maker");
        EXPECT_STREQ(DeviceInfo.ProductName, L"Dual Sensor");
        EXPECT_STREQ(DeviceInfo.SerialNumber, L"SN-0042");
    } else {
        // Without a fresh opening the planted version survives and the name is still empty from
        // the reset, which shows that no identity field was written.
        EXPECT_EQ(DeviceInfo.HardwareVersion, 0x0909u);
        EXPECT_STREQ(DeviceInfo.ManufacturerName, L"");
    }
    // The limits are read on every successful call, even when the camera was open already, unlike
    // the identity.
    if (c.limitsRead) {
        EXPECT_EQ(IrisSettings.MaxRes, 14u);
        EXPECT_EQ(IrisSettings.MaxWidth, 2560u);
        EXPECT_EQ(IrisSettings.MaxHeight, 1920u);
        EXPECT_EQ(FaceSettings.MaxRes, 12u);
        EXPECT_EQ(FaceSettings.MaxWidth, 2048u);
        EXPECT_EQ(FaceSettings.MaxHeight, 1536u);
    } else {
        EXPECT_EQ(IrisSettings.MaxRes, 99u);
        EXPECT_EQ(FaceSettings.MaxRes, 99u);
    }
}

// clang-format off
const OpenCase OpenCases[] = {
    // name             open before  DuoOpen  calls                                         result open after identity limits
    {"Closed",          0,           0,       Cat({{"open"}, IdentityReads, LimitReads}),   0,     1,         true,    true},
    {"AlreadyOpen",     1,           0,       LimitReads,                                   0,     1,         false,   true},
    {"OpenFails",       0,           1,       {"open"},                                     1,     0,         false,   false},
    {"OpenFailsOther",  0,           -5,      {"open"},                                     1,     0,         false,   false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Opening, OpenCameraCases, ::testing::ValuesIn(OpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(Session, UnterminatedTextsAreCutWithinTheirBuffers)
{
    // The stand-in terminates every text it writes; a failed read leaves the 512 bytes as they were, which
    // is how an answer filling the whole buffer without a terminator is set up here.
    for (wchar_t* text : {DeviceInfo.ManufacturerName, DeviceInfo.ProductName, DeviceInfo.SerialNumber})
        std::wmemset(text, L'M', 256);
    // A nonzero status makes the read of these three controls fail, so the filled buffers reach
    // the code under test unchanged.
    for (int32_t id : {CtlManufacturerName, CtlProductName, CtlSerialNumber})
        Camera.getStatus[id] = 1;
    Camera.controlValues[CtlProductId] = {0x5678};

    // Opening is expected to succeed although three identity reads fail; a failed text read does
    // not fail the whole call.
    ASSERT_EQ(OpenCamera(), 0);
    for (const wchar_t* text : {DeviceInfo.ManufacturerName, DeviceInfo.ProductName, DeviceInfo.SerialNumber}) {
        // Each buffer holds 256 characters. A length of 255 means the terminator went into the
        // last element; without one, wcsnlen would stop at its limit and return 256.
        EXPECT_EQ(wcsnlen(text, 256), 255u);
        // The character before the terminator is kept, so no more than the last one is given up.
        EXPECT_EQ(text[254], L'M');
    }
    // The field after the manufacturer's name is read after it and is not touched by the cut.
    EXPECT_EQ(DeviceInfo.ProductId, 0x5678u);
}

// ---- ApplyImageControls --------------------------------------------------------------------------------

// Every field a different value, so that a control sent from the wrong field shows.
void FillDistinct(CameraSettings& s, uint32_t base)
{
    // Treats the record as a plain array of 32-bit values, which holds only while every field of
    // CameraSettings is 32 bits wide. With base 1000 the first field gets 1000 and the third 1002.
    uint32_t* fields = reinterpret_cast<uint32_t*>(&s);
    for (size_t i = 0; i < sizeof s / sizeof(uint32_t); ++i)
        fields[i] = base + static_cast<uint32_t>(i);
}

// The expected writes for one record, in the exact order. The stream is stopped and the sensor
// selected first, so that the values after them go to an idle camera and to the right sensor. A
// new image control has to be added here at the position where the code sends it.
Lines ImageControlWrites(const CameraSettings& s, int32_t source)
{
    // The records hold unsigned values while the camera calls take signed ones.
    auto v = [](uint32_t field) { return static_cast<int32_t>(field); };
    return {
        Set(CtlStreamMode, 0),
        Set(CtlSensor, source),
        Set(CtlAgc, v(s.Agc)),
        Set(CtlBacklight, v(s.Backlight)),
        Set(CtlBlueBalance, v(s.BlueBalance)),
        Set(CtlBrightness, v(s.Brightness)),
        Set(CtlCompressionQuality, v(s.CompressionQuality)),
        Set(CtlContrast, v(s.Contrast)),
        Set(CtlFlickerFrequency, v(s.FlickerFrequency)),
        Set(CtlGamma, v(s.Gamma)),
        Set(CtlInvert, v(s.Invert)),
        Set(CtlMirror, v(s.Mirror)),
        Set(CtlRedBalance, v(s.RedBalance)),
        Set(CtlSaturation, v(s.Saturation)),
        Set(CtlSharpness, v(s.Sharpness)),
        Set(CtlWhiteBalance, v(s.WhiteBalance)),
        Set(CtlAudioOutMode, v(s.AudioOutMode)),
        Set(CtlAudioOutVolume, v(s.AudioOutVolume)),
        Set(CtlAutoAcquire, v(s.AutoAcquire)),
        Set(CtlAutoAcquireHoldTime, v(s.AutoAcquireHoldTime)),
        Set(CtlFlashMode, v(s.FlashMode)),
        Set(CtlFlashIllumination, v(s.FlashIllumination)),
        Set(CtlIrIllumination, v(s.IrIllumination)),
        Set(CtlRgbLed, v(s.RgbLed)),
        Set(CtlWhiteIllumination, v(s.WhiteIllumination)),
    };
}

std::wstring MainWindowTitle()
{
    wchar_t title[100] = {};
    GetWindowTextW(MainWindow, title, 100);
    return title;
}

class ImageControls : public Session {
protected:
    // The base reset comes first, since it would otherwise undo the values filled in here. The
    // bases 1000 and 2000 keep the two records apart, so a value taken from the other sensor's
    // record shows in the call list.
    void SetUp() override
    {
        Session::SetUp();
        CreateTestMainWindow();
        FillDistinct(IrisSettings, 1000);
        FillDistinct(FaceSettings, 2000);
    }
    void TearDown() override
    {
        // The window goes before the program state is reset, the reverse of the order in SetUp.
        DestroyTestMainWindow();
        Session::TearDown();
    }
};

TEST_F(ImageControls, IrisSendsItsRecordInOrderAndRetitles)
{
    // The source number picks the record, is written to CtlSensor and decides the window title; 0
    // is iris and 1 is face.
    VideoSource = 0;
    EXPECT_EQ(ApplyImageControls(), 0);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(ImageControlWrites(IrisSettings, 0)));
    EXPECT_EQ(MainWindowTitle(), L"Ocuvant - Iris");
}

TEST_F(ImageControls, FaceSendsItsRecordInOrderAndRetitles)
{
    VideoSource = 1;
    EXPECT_EQ(ApplyImageControls(), 0);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(ImageControlWrites(FaceSettings, 1)));
    EXPECT_EQ(MainWindowTitle(), L"Ocuvant - Face");
}

TEST_F(ImageControls, SourceOutOfRangeTouchesNothing)
{
    // A title that the code never sets itself, so any retitling would show.
    SetWindowTextW(MainWindow, L"before");
    // The nearest values on both sides of the valid range 0 to 1, and one far outside it. The call
    // list is not cleared between rounds, so a call made in any round fails the check.
    for (int32_t source : {2, -1, 255}) {
        VideoSource = source;
        EXPECT_EQ(ApplyImageControls(), 1) << source;
        EXPECT_TRUE(Camera.calls.empty()) << JoinLines(Camera.calls);
        EXPECT_EQ(MainWindowTitle(), L"before");
    }
}

// ---- ConfigurePreviewMode and ConfigureStillMode -------------------------------------------------------

// One record for both sensors; every value distinct so that a control sent from the wrong field shows.
void UseModeSettings()
{
    // Both records get the same values, so the cases for iris and face can share the expected
    // lists below. Fields not named here are zero, which the later checks of the shutter clocks
    // rely on.
    for (CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        *s = CameraSettings{};
        s->PreviewRes = 6;
        s->PreviewZoom = 2;
        s->PreviewResDestWidth = 800;
        s->PreviewResDestHeight = 600;
        s->PreviewResSrcWidth = 1600;
        s->PreviewResSrcHeight = 1200;
        s->PreviewAoiX = 11;
        s->PreviewAoiY = 12;
        s->PreviewFormat = FormatRgb565;
        s->PreviewShutter = 77;  // from an earlier configuration
        s->StillRes = 9;
        s->StillZoom = 3;
        s->StillResDestWidth = 1280;
        s->StillResDestHeight = 960;
        s->StillResSrcWidth = 2560;
        s->StillResSrcHeight = 1920;
        s->StillAoiX = 21;
        s->StillAoiY = 22;
        // Together with 1280 x 960 this makes the still qualify as an iris image. ModeCases
        // overwrites these fields from its rows, but the audio test further down uses them as they
        // are.
        s->StillFormat = FormatRgb8;
        s->StillShutter = 88;
        s->CompressedTx = 1;
        // Overlay, AutoAcquire and AudioOutMode are all on in the record, so a 0 written for one
        // of them in still mode must come from the code and not from the settings.
        s->Overlay = 1;
        s->AutoAcquire = 1;
        s->AudioOutMode = 1;
        s->RgbLed = 8;
        s->IrIllumination = 26;
        s->ShutterFrequency = 60;
    }
}

const Lines Stop = {Set(CtlStreamMode, 0)};
// For a resolution from the table the code and the zoom are enough; the custom resolution sends
// the four sizes instead, and neither case sends both.
const Lines PreviewTableSize = {Set(CtlResolution, 6), Set(CtlZoom, 2)};
const Lines PreviewCustomSize = {Set(CtlDestWidth, 800), Set(CtlDestHeight, 600), Set(CtlSrcWidth, 1600),
                                 Set(CtlSrcHeight, 1200)};
// The shutter clock is read only after size and position have been written, and the shutter value
// is worked out from that answer.
const Lines PreviewAoiAndClock = {Set(CtlAoiX, 11), Set(CtlAoiY, 12), Get(CtlShutterClock)};
const Lines PreviewTail = {Set(CtlFormat, 4), Set(CtlCompressedTx, 1), Set(CtlOverlay, 1), Set(CtlAutoAcquire, 1),
                           Set(CtlRgbLed, 8)};
// Expected for the iris camera with AGC off only. The third argument is 4 here and 2 in the still
// sequence, while the value comes from the same field.
const Lines PreviewIr = {Set(CtlIrIllumination, 26, 4)};
const Lines StartPreview = {Set(CtlStreamMode, 1)};

const Lines StillTableSize = {Set(CtlResolution, 9), Set(CtlZoom, 3)};
// Only the destination size varies between the rows, because it decides whether the still counts
// as an iris image; the source size stays as UseModeSettings sets it.
Lines StillCustomSize(int32_t width, int32_t height)
{
    return {Set(CtlDestWidth, width), Set(CtlDestHeight, height), Set(CtlSrcWidth, 2560), Set(CtlSrcHeight, 1920)};
}
const Lines StillAoiAndClock = {Set(CtlAoiX, 21), Set(CtlAoiY, 22), Get(CtlShutterClock)};
// Overlay and AutoAcquire are sent as 0 whatever the record says, unlike in the preview, which
// sends the record's values.
Lines StillTail(int32_t format)
{
    return {Set(CtlFormat, format), Set(CtlCompressedTx, 1), Set(CtlOverlay, 0), Set(CtlAutoAcquire, 0)};
}
const Lines StillIr = {Set(CtlIrIllumination, 26, 2)};
// Expected only when the source is the iris camera and the still qualifies as an iris image; it
// comes after the other settings and before the stream starts.
const Lines AudioOff = {Set(CtlAudioOutMode, 0)};
const Lines StartStill = {Set(CtlStreamMode, 2)};

// The value is the clock divided by the frequency without the remainder: 1000 / 60 gives 16. The
// step is left out when AGC is on or the frequency is 0.
Lines Shutter(int32_t value) { return {Set(CtlShutter, value)}; }

struct ModeCase {
    const char* name;
    bool still;               // ConfigureStillMode, else ConfigurePreviewMode
    int32_t source;
    uint32_t agc;
    // Goes into StillRes or PreviewRes depending on the still flag; the other mode keeps the value
    // from UseModeSettings.
    uint32_t res;             // of the mode under test
    uint32_t stillWidth;      // StillResDestWidth / Height / Format
    uint32_t stillHeight;
    uint32_t stillFormat;
    uint32_t shutterFrequency;
    // A value of -1 is stored as 0xFFFFFFFF, and 4294967295 / 60 gives a shutter of 71582788.
    // Signed division would give 0.
    int32_t clock;            // what CtlShutterClock answers (taken as unsigned)
    int32_t result;
    Lines calls;
    uint32_t clockAfter;      // the mode's ShutterClock field afterwards
    // Updated even with AGC on, when the value is stored but not sent. With a frequency of 0 there
    // is no division, and the field keeps the earlier 77 or 88.
    uint32_t shutterAfter;    // the mode's Shutter field afterwards
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeCases : public Session, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeCases, WholeSequence)
{
    const ModeCase& c = GetParam();
    UseModeSettings();
    // The row's values go into both records, so the source alone decides between the iris and the
    // face sequence.
    for (CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        s->Agc = c.agc;
        (c.still ? s->StillRes : s->PreviewRes) = c.res;
        s->StillResDestWidth = c.stillWidth;
        s->StillResDestHeight = c.stillHeight;
        s->StillFormat = c.stillFormat;
        s->ShutterFrequency = c.shutterFrequency;
    }
    VideoSource = c.source;
    Camera.controlValues[CtlShutterClock] = {c.clock};

    EXPECT_EQ(c.still ? ConfigureStillMode() : ConfigurePreviewMode(), c.result);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(c.calls));

    // A source outside 0 and 1 has no record, so the last two columns of those rows are not looked
    // at; such rows check only the result 1 and the empty call list.
    if (CameraSettings* s = SettingsOf(c.source)) {
        EXPECT_EQ(c.still ? s->StillShutterClock : s->PreviewShutterClock, c.clockAfter);
        EXPECT_EQ(c.still ? s->StillShutter : s->PreviewShutter, c.shutterAfter);
    }
    // The other mode's fields are never touched.
    for (const CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        // 77 and 88 are the marks from UseModeSettings. Both records are checked, the one not in
        // use included.
        EXPECT_EQ(c.still ? s->PreviewShutter : s->StillShutter, c.still ? 77u : 88u);
        EXPECT_EQ(c.still ? s->PreviewShutterClock : s->StillShutterClock, 0u);
    }
}

// Must equal the PreviewRes value in UseModeSettings, since PreviewTableSize spells out the same
// 6; StillTable is tied to StillRes and StillTableSize in the same way with 9.
constexpr int32_t Table = 6;  // a preview resolution code (640 x 480)
constexpr int32_t StillTable = 9;
// Switches a row from the resolution code and zoom to the four explicit sizes.
constexpr uint32_t Custom = CustomResolution;

// clang-format off
const ModeCase ModeCasesTable[] = {
    // name                          still  src agc res         stillW stillH stillFmt freq clock  result calls                                                                                       clock        shutter
    {"IrisPreviewTableAgcOff",       false, 0,  0,  Table,      1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewTableSize, PreviewAoiAndClock, Shutter(16), PreviewTail, PreviewIr, StartPreview}), 1000,        16},
    {"IrisPreviewTableAgcOn",        false, 0,  1,  Table,      1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewTableSize, PreviewAoiAndClock, PreviewTail, StartPreview}),                        1000,        16},
    {"IrisPreviewCustomAgcOff",      false, 0,  0,  Custom,     1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewCustomSize, PreviewAoiAndClock, Shutter(16), PreviewTail, PreviewIr, StartPreview}), 1000,       16},
    {"IrisPreviewCustomAgcPeak",     false, 0,  3,  Custom,     1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewCustomSize, PreviewAoiAndClock, PreviewTail, StartPreview}),                       1000,        16},
    {"FacePreviewTableAgcOff",       false, 1,  0,  Table,      1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewTableSize, PreviewAoiAndClock, Shutter(16), PreviewTail, StartPreview}),           1000,        16},
    {"FacePreviewCustomAgcOn",       false, 1,  1,  Custom,     1280,  960,   6,       60,  1000,  0, Cat({Stop, PreviewCustomSize, PreviewAoiAndClock, PreviewTail, StartPreview}),                       1000,        16},
    {"PreviewShutterFrequencyZero",  false, 0,  0,  Table,      1280,  960,   6,       0,   1000,  0, Cat({Stop, PreviewTableSize, PreviewAoiAndClock, PreviewTail, PreviewIr, StartPreview}),             1000,        77},
    {"PreviewClockAboveSignedRange", false, 0,  0,  Table,      1280,  960,   6,       60,  -1,    0, Cat({Stop, PreviewTableSize, PreviewAoiAndClock, Shutter(71582788), PreviewTail, PreviewIr, StartPreview}), 0xFFFFFFFFu, 71582788},
    {"PreviewSourceTwo",             false, 2,  0,  Table,      1280,  960,   6,       60,  1000,  1, {},                                                                                          0,           0},
    {"PreviewSourceNegative",        false, -1, 0,  Table,      1280,  960,   6,       60,  1000,  1, {},                                                                                          0,           0},

    {"IrisStillIrisImageAgcOff",     true,  0,  0,  StillTable, 1280,  960,   6,       60,  1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, Shutter(16), StillTail(6), StillIr, AudioOff, StartStill}), 1000,       16},
    {"IrisStillIrisImageAgcOn",      true,  0,  1,  StillTable, 1280,  960,   6,       60,  1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, StillTail(6), AudioOff, StartStill}),                  1000,        16},
    {"IrisStillRgb24AgcOff",         true,  0,  0,  StillTable, 1280,  960,   2,       60,  1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, Shutter(16), StillTail(2), StillIr, StartStill}),       1000,        16},
    {"IrisStillMjpgAgcOn",           true,  0,  2,  StillTable, 1280,  960,   11,      60,  1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, StillTail(11), StartStill}),                            1000,        16},
    {"IrisStillCustom1280x720",      true,  0,  0,  Custom,     1280,  720,   6,       60,  1000,  0, Cat({Stop, StillCustomSize(1280, 720), StillAoiAndClock, Shutter(16), StillTail(6), StillIr, AudioOff, StartStill}), 1000, 16},
    {"IrisStillCustom1280x719",      true,  0,  0,  Custom,     1280,  719,   6,       60,  1000,  0, Cat({Stop, StillCustomSize(1280, 719), StillAoiAndClock, Shutter(16), StillTail(6), StillIr, StartStill}), 1000, 16},
    {"IrisStillCustom1281x960",      true,  0,  1,  Custom,     1281,  960,   6,       60,  1000,  0, Cat({Stop, StillCustomSize(1281, 960), StillAoiAndClock, StillTail(6), StartStill}),             1000,        16},
    {"FaceStillIrisImageAgcOff",     true,  1,  0,  StillTable, 1280,  960,   6,       60,  1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, Shutter(16), StillTail(6), StartStill}),                1000,        16},
    {"FaceStillCustomAgcOn",         true,  1,  1,  Custom,     1280,  960,   6,       60,  1000,  0, Cat({Stop, StillCustomSize(1280, 960), StillAoiAndClock, StillTail(6), StartStill}),             1000,        16},
    {"StillShutterFrequencyZero",    true,  0,  0,  StillTable, 1280,  960,   6,       0,   1000,  0, Cat({Stop, StillTableSize, StillAoiAndClock, StillTail(6), StillIr, AudioOff, StartStill}),       1000,        88},
    {"StillSourceTwo",               true,  2,  0,  StillTable, 1280,  960,   6,       60,  1000,  1, {},                                                                                          0,           0},
    {"StillSourceNegative",          true,  -1, 0,  StillTable, 1280,  960,   6,       60,  1000,  1, {},                                                                                          0,           0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Modes, ModeCases, ::testing::ValuesIn(ModeCasesTable),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(Session, AudioOutModeStaysOffUntilTheImageControlsAreSentAgain)
{
    UseModeSettings();
    // Iris source with a 1280 x 960 FormatRgb8 still from UseModeSettings: the combination that
    // makes the still mode turn the audio output off.
    VideoSource = 0;
    ConfigureStillMode();
    EXPECT_EQ(CallsStartingWith(Set(CtlAudioOutMode, 0)).size(), 1u);
    // Drops the calls of the still mode, so the next check sees only what the preview sends.
    Camera.calls.clear();
    ConfigurePreviewMode();
    // The prefix ends at the equals sign, so a write of any value to this control would be found,
    // not just a 0.
    EXPECT_TRUE(CallsStartingWith("set 137=").empty()) << JoinLines(Camera.calls);
    // The record still holds the operator's setting, which the next full application restores.
    EXPECT_EQ(IrisSettings.AudioOutMode, 1u);
}

// ---- IsIrisImageStill ----------------------------------------------------------------------------------

struct IrisStillCase {
    const char* name;
    int32_t source;
    uint32_t width;
    // The smallest height that qualifies is 720: 720 passes and 719 does not. The comparison is
    // unsigned, so 0x80000000 counts as a large height and not as a negative one.
    uint32_t height;
    uint32_t format;
    bool expected;
};
void PrintTo(const IrisStillCase& c, std::ostream* os) { *os << c.name; }

class IrisStillCases : public Session, public ::testing::WithParamInterface<IrisStillCase> {};

// The function looks only at the current record and not at which sensor it belongs to: a face
// still of 1280 x 960 in format 6 also gives true. Leaving the audio output alone for the face
// camera is therefore up to ConfigureStillMode.
TEST_P(IrisStillCases, DecidesFromTheCurrentRecordsStillFields)
{
    const IrisStillCase& c = GetParam();
    // The other record qualifies when the current one does not, and the other way round, so a look at the
    // wrong record shows; the preview fields always look like an iris still and must not count.
    CameraSettings* current = SettingsOf(c.source);
    for (CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        s->PreviewResDestWidth = 1280;
        s->PreviewResDestHeight = 960;
        s->PreviewFormat = FormatRgb8;
        // With source 2 there is no current record, so both records are made to qualify; falling
        // back to either of them would return true where false is expected.
        const bool qualify = s == current ? false : !c.expected;
        // The width has to be exactly 1280, so 1281 is enough to disqualify a record whose height
        // and format fit.
        s->StillResDestWidth = qualify ? 1280 : 1281;
        s->StillResDestHeight = 960;
        s->StillFormat = FormatRgb8;
    }
    // The row's own values go in last and replace the filler that the loop wrote to the current
    // record.
    if (current) {
        current->StillResDestWidth = c.width;
        current->StillResDestHeight = c.height;
        current->StillFormat = c.format;
    }
    VideoSource = c.source;
    EXPECT_EQ(IsIrisImageStill(), c.expected);
    // The decision is made from the settings in memory, without asking the camera.
    EXPECT_TRUE(Camera.calls.empty());
}

// clang-format off
const IrisStillCase IrisStillCasesTable[] = {
    // name                  src  width  height       format  expected
    {"Iris1280x960Rgb8",     0,   1280,  960,         6,      true},
    {"Iris1280x720Rgb8",     0,   1280,  720,         6,      true},
    {"Iris1280x719Rgb8",     0,   1280,  719,         6,      false},
    {"Iris1281x960Rgb8",     0,   1281,  960,         6,      false},
    {"Iris1279x960Rgb8",     0,   1279,  960,         6,      false},
    {"Iris1280x960Rgb24",    0,   1280,  960,         2,      false},
    {"Iris1280x960Rgb565",   0,   1280,  960,         4,      false},
    {"Iris1280x960Mjpg",     0,   1280,  960,         11,     false},
    {"IrisHeightAboveSigned",0,   1280,  0x80000000u, 6,      true},
    {"Face1280x960Rgb8",     1,   1280,  960,         6,      true},
    {"Face1280x719Rgb8",     1,   1280,  719,         6,      false},
    {"NoCurrentRecord",      2,   1280,  960,         6,      false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Stills, IrisStillCases, ::testing::ValuesIn(IrisStillCasesTable),
                         [](const ::testing::TestParamInfo<IrisStillCase>& info) {
                             // The row's name becomes part of the test name, so it has to be
                             // unique within the table and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
