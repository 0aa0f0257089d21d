// The Camera Controls dialog driven in-process: a real dialog from template 129 under a test main
// window, its controls read back, and every camera call compared with the recording stand-in.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "dialogs/camera_controls.h"
#include "dialogs/dialogs.h"
#include "dialogs/shutter_table.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/dialog_driver.h"
#include "tests/unit/test_support.h"

namespace {

// Pins down how slider position, stored field, value box and camera control value map onto one
// another, and which controls each sensor and mode leaves enabled. A test usually hands Open a
// sensor and a record, drives the dialog with Move, Toggle, Choose, Command or Tick, and then
// compares controls, record and call list. VideoSource picks the record that is used, so it has to
// be set before the dialog opens. Open forgets the calls made during opening; tests that watch the
// opening, or that must keep the record as it stands, use OpenDialog directly. Call lists are
// compared as joined text, so the order of the calls counts as well as their content.
constexpr int32_t Iris = 0;
constexpr int32_t Face = 1;

// A record like the factory settings, with a few values chosen so that every row shows its mapping.
CameraSettings BaseSettings()
{
    // Value initialisation zeroes the fields not named below. Mirror, Overlay, PreviewShutterClock
    // and StillShutterClock therefore start at 0, and the tests rely on that.
    CameraSettings s{};
    s.PreviewShutter = 5;  // what the camera was last sent, before the dialog reads the clock
    s.Agc = 0;
    s.Brightness = 125;
    s.Saturation = 100;
    s.Sharpness = 7;
    s.Contrast = 128;
    s.Gamma = 75;
    // The exposure is kept as a frequency, here 1/60 second. The camera's count is the clock
    // divided by it, so a clock of 100 gives 100 / 60 = 1.
    s.ShutterFrequency = 60;
    s.BlueBalance = 125;
    s.RedBalance = 130;
    s.CompressedTx = 1;
    s.CompressionQuality = 80;
    s.FlickerFrequency = 1;
    s.Invert = 1;
    s.WhiteBalance = 1;
    s.AudioOutMode = 1;
    // Volume uses the same scale as brightness, value / 5 * 2, so 250 is the top position, 100.
    s.AudioOutVolume = 250;
    s.AutoAcquire = 1;
    // One trackbar step is 10 units of hold time, so 400 stands at position 40.
    s.AutoAcquireHoldTime = 400;
    s.FlashIllumination = 100;
    s.FlashMode = 0;
    s.IrIllumination = 20;
    // 8 means automatic. Otherwise the value is a sum of colours: red 1, green 2, blue 4.
    s.RgbLed = 8;
    s.WhiteIllumination = 3;
    return s;
}

// The base record with every switch the other way.
CameraSettings VariantSettings()
{
    CameraSettings s = BaseSettings();
    s.Agc = 1;
    s.WhiteBalance = 0;
    s.CompressedTx = 0;
    s.FlashMode = 2;
    // Red and blue together, 1 + 4, which also takes the LED out of automatic.
    s.RgbLed = 5;
    s.FlickerFrequency = 0;
    s.Mirror = 1;
    s.Invert = 0;
    s.AutoAcquire = 0;
    s.Overlay = 1;
    s.AudioOutMode = 0;
    return s;
}

// Shared fixture for the dialog tests. It adds to the driver a default shutter clock, access to
// the record in use, and an opening step that leaves the call list empty.
class CameraControlsTest : public DialogDriver {
protected:
    void SetUp() override
    {
        DialogDriver::SetUp();
        // The opening reads the shutter clock, so a value has to be ready before any dialog is
        // created. A test that lists two values gives the first to the opening and the second to
        // the next read.
        Camera.controlValues[CtlShutterClock] = {100};
    }

    // Valid once VideoSource is Iris or Face. Any other value would fall through to the face
    // record, which is why the tests without a sensor name the two records themselves.
    CameraSettings& Record() { return VideoSource == Iris ? IrisSettings : FaceSettings; }

    // Opens the dialog on a sensor whose record is settings; the calls of the opening are dropped.
    void Open(int32_t sensor, const CameraSettings& settings)
    {
        VideoSource = sensor;
        // SettingsOf may return null for a sensor number that has no record. The record is written
        // before the dialog is created because the fill reads it during opening.
        if (CameraSettings* record = SettingsOf(sensor))
            *record = settings;
        OpenDialog(IDD_CAMERA_CONTROLS, CameraControlsDialogProc);
        // Drops the shutter clock read made while opening, so a later comparison lists only what
        // the test itself caused.
        Camera.calls.clear();
    }
};

// ---- Opening ---------------------------------------------------------------------------------------

struct FillCase {
    // One slider row: the position the trackbar reports and the text in its box. The two can
    // differ, since contrast is shown less 128 and gamma as 1 + value / 100.
    int trackbar;
    int box;
    LRESULT position;
    const wchar_t* text;
};

// Positions and boxes of the base record, the same on both sensors.
const FillCase BaseFill[] = {
    {IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX, 50, L"50"},    // 125 / 5 * 2
    {IDC_SATURATION, IDC_SATURATION_BOX, 40, L"40"},    // 100
    {IDC_SHARPNESS, IDC_SHARPNESS_BOX, 2, L"2"},        // 7 / 5 * 2
    {IDC_CONTRAST, IDC_CONTRAST_BOX, 128, L"0"},        // 128 shown less 128
    {IDC_GAMMA, IDC_GAMMA_BOX, 75, L"1.75"},
    {IDC_SHUTTER, IDC_SHUTTER_BOX, 15, L"1/100"},       // clock 100, exposure 1/60
    {IDC_BLUE, IDC_BLUE_BOX, 50, L"50"},
    {IDC_RED, IDC_RED_BOX, 52, L"52"},
    {IDC_QUALITY, IDC_QUALITY_BOX, 80, L"80"},
    {IDC_IR, IDC_IR_BOX, 20, L"20"},
    {IDC_FLASH_ILLUM, IDC_FLASH_ILLUM_BOX, 100, L"100"},
    {IDC_HOLD_TIME, IDC_HOLD_TIME_BOX, 40, L"400"},
    {IDC_VOLUME, IDC_VOLUME_BOX, 100, L"100"},
};

// Runs each opening test once per sensor. The parameter is the VideoSource value.
class FillTest : public CameraControlsTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FillTest, PositionsAndBoxes)
{
    Open(GetParam(), BaseSettings());
    for (const FillCase& c : BaseFill) {
        EXPECT_EQ(Position(c.trackbar), c.position) << "trackbar " << c.trackbar;
        EXPECT_EQ(Text(c.box), c.text) << "box " << c.box;
    }
}

TEST_P(FillTest, RangesAndPageSize)
{
    struct Range {
        int trackbar;
        LRESULT maximum;
    };
    // The maxima are in trackbar steps, not field units: 300 steps of hold time stand for 3000.
    // The shutter maximum of 15 belongs to the clock of 100 set in SetUp; on a clock of 200 the
    // trackbar reaches higher positions.
    const Range ranges[] = {{IDC_BRIGHTNESS, 100}, {IDC_SATURATION, 100}, {IDC_SHARPNESS, 100},
                            {IDC_CONTRAST, 255},   {IDC_GAMMA, 255},      {IDC_SHUTTER, 15},
                            {IDC_BLUE, 100},       {IDC_RED, 100},        {IDC_QUALITY, 100},
                            {IDC_IR, 31},          {IDC_FLASH_ILLUM, 255}, {IDC_HOLD_TIME, 300},
                            {IDC_VOLUME, 100}};
    Open(GetParam(), BaseSettings());
    for (const Range& r : ranges) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, r.trackbar, TBM_GETRANGEMIN, 0, 0), 0) << r.trackbar;
        EXPECT_EQ(SendDlgItemMessageW(dialog, r.trackbar, TBM_GETRANGEMAX, 0, 0), r.maximum) << r.trackbar;
        EXPECT_EQ(SendDlgItemMessageW(dialog, r.trackbar, TBM_GETPAGESIZE, 0, 0), 1) << r.trackbar;
    }
}

// Opens the dialog without Open, which would clear the very calls checked here. The single
// expected call is the clock read; filling the controls must not send a value back to the camera.
TEST_P(FillTest, SendsNothingAndKeepsASnapshot)
{
    const CameraSettings settings = BaseSettings();
    VideoSource = GetParam();
    *SettingsOf(GetParam()) = settings;
    ASSERT_NO_FATAL_FAILURE(OpenDialog(IDD_CAMERA_CONTROLS, CameraControlsDialogProc));

    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlShutterClock)}));
    // The snapshot is the record as it was before the clock was read.
    EXPECT_TRUE(SameRecord(ControlsSnapshot, settings));
    // The clock read changes the live record: PreviewShutter goes from 5 to 100 / 60 = 1. The
    // snapshot still has 5 and a clock of 0, and those are the values Cancel later puts back.
    EXPECT_EQ(Record().PreviewShutterClock, 100u);
    EXPECT_EQ(Record().PreviewShutter, 1u);
}

// The button names the action it would perform, not the present state: with the preview stopped it
// reads Preview, with it running Still Capture. ShownPreviewRunning holds the state the caption
// was made for.
TEST_P(FillTest, CaptionsFollowSensorAndPreview)
{
    PreviewRunning = 0;
    Open(GetParam(), BaseSettings());
    EXPECT_EQ(Caption(), GetParam() == Iris ? L"Iris Camera Controls" : L"Face Camera Controls");
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Preview");
    EXPECT_EQ(ShownPreviewRunning, 0);
    // The caption is set during the fill, so the dialog is closed and opened again to see the
    // other state.
    CloseDialog();

    PreviewRunning = 1;
    Open(GetParam(), BaseSettings());
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
    EXPECT_EQ(ShownPreviewRunning, 1);
}

TEST_P(FillTest, StandsBesideTheMainWindow)
{
    // A screen of 5000 x 4000 without a taskbar leaves ample room beside the main window, so the
    // expected place is simply its right edge and its top.
    ScreenWidth = 5000;
    ScreenHeight = 4000;
    TaskbarHeight = 0;
    Open(GetParam(), BaseSettings());
    RECT main{}, own{};
    GetWindowRect(parent, &main);
    GetWindowRect(dialog, &own);
    EXPECT_EQ(own.left, main.right);
    EXPECT_EQ(own.top, main.top);
}

// The generator turns the parameter into a readable suffix, so a failure names Iris or Face
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Sensors, FillTest, ::testing::Values(Iris, Face),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == Iris ? "Iris" : "Face");
                         });

// Template 129 as the dialog manager built it: every control in template (and tab) order, with the
// controls that start a group and those the Tab key stops at.
TEST_F(CameraControlsTest, TemplateOrderGroupsAndTabStops)
{
    // The expected state of one child window. The array's order matters as much as its contents,
    // because the loop below pairs entries with windows by index.
    struct Child {
        int id;
        bool group;
        bool tabStop;
    };
    constexpr int Frame = -1;  // the three group boxes carry no id
    const Child expected[] = {
        // Trackbars, top to bottom.
        {IDC_BRIGHTNESS, false, true}, {IDC_SATURATION, false, true}, {IDC_SHARPNESS, false, true},
        {IDC_CONTRAST, false, true}, {IDC_GAMMA, false, true}, {IDC_SHUTTER, false, true}, {IDC_BLUE, false, true},
        {IDC_RED, false, true}, {IDC_QUALITY, false, true}, {IDC_IR, false, true}, {IDC_FLASH_ILLUM, false, true},
        {IDC_HOLD_TIME, false, true}, {IDC_VOLUME, false, true},
        // Radios: AGC Mode, then Flash Mode.
        {IDC_AGC_OFF, true, true}, {IDC_AGC_AVERAGE, false, false}, {IDC_AGC_CENTER, false, false},
        {IDC_AGC_PEAK, false, false}, {IDC_FLASH_MANUAL, true, true}, {IDC_FLASH_SEMI_AUTO, false, false},
        {IDC_FLASH_AUTO, false, false},
        // The right-hand column of check boxes.
        {IDC_60HZ, true, true}, {IDC_MIRROR, true, true}, {IDC_INVERT, true, true}, {IDC_COMPRESSED_TX, true, true},
        {IDC_AUTO_WHITE_BALANCE, true, true}, {IDC_AUTO_ACQUIRE, true, true}, {IDC_PREVIEW_OVERLAY, true, true},
        {IDC_AUTO_PLAY_AUDIO, true, true},
        // Buttons.
        {IDC_PLAY_AUDIO, true, true}, {IDC_CAPTURE_TOGGLE, true, true}, {IDOK, false, true}, {IDCANCEL, false, true},
        // Labels, the Flash Mode frame and the value boxes.
        {IDC_BRIGHTNESS_LABEL, false, false}, {IDC_SATURATION_LABEL, false, false},
        {IDC_SHARPNESS_LABEL, false, false}, {IDC_CONTRAST_LABEL, false, false}, {IDC_GAMMA_LABEL, false, false},
        {IDC_SHUTTER_LABEL, false, false}, {IDC_BLUE_LABEL, false, false}, {IDC_RED_LABEL, false, false},
        {IDC_QUALITY_LABEL, false, false}, {IDC_IR_LABEL, false, false}, {IDC_FLASH_ILLUM_LABEL, false, false},
        {IDC_HOLD_TIME_LABEL, false, false}, {IDC_VOLUME_LABEL, false, false}, {Frame, false, false},
        {IDC_BRIGHTNESS_BOX, false, false}, {IDC_SATURATION_BOX, false, false}, {IDC_SHARPNESS_BOX, false, false},
        {IDC_CONTRAST_BOX, false, false}, {IDC_GAMMA_BOX, false, false}, {IDC_SHUTTER_BOX, false, false},
        {IDC_BLUE_BOX, false, false}, {IDC_RED_BOX, false, false}, {IDC_QUALITY_BOX, false, false},
        {IDC_IR_BOX, false, false}, {IDC_FLASH_ILLUM_BOX, false, false}, {IDC_HOLD_TIME_BOX, false, false},
        {IDC_VOLUME_BOX, false, false},
        // The AGC Mode and LED frames, then the LED boxes.
        {Frame, false, false}, {Frame, false, false}, {IDC_LED_AUTO, false, true}, {IDC_LED_RED, false, true},
        {IDC_LED_GREEN, false, true}, {IDC_LED_BLUE, false, true},
    };
    Open(Face, BaseSettings());

    size_t index = 0;
    // GW_CHILD starts at the top of the Z order and GW_HWNDNEXT walks down it. The dialog manager
    // creates the controls in template order, and the Tab key follows the same sequence.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
        // A fatal assertion, because the next line would otherwise read past the end of the array.
        // A dialog with too few controls gets through the loop and is caught by the count after
        // it.
        ASSERT_LT(index, std::size(expected)) << "more controls than the template holds";
        const Child& want = expected[index];
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // An id is compared as a signed 16-bit number, so a frame whose id comes back as 65535
        // still equals -1. Ids below 32768 are not changed by the cast.
        EXPECT_EQ(static_cast<int>(static_cast<short>(GetDlgCtrlID(child))), want.id) << "at " << index;
        EXPECT_EQ((style & WS_GROUP) != 0, want.group) << "control " << want.id;
        EXPECT_EQ((style & WS_TABSTOP) != 0, want.tabStop) << "control " << want.id;
    }
    EXPECT_EQ(index, std::size(expected));

    // 296 x 321 dialog units of client area.
    RECT units{0, 0, 296, 321};
    // MapDialogRect converts dialog units to pixels with the dialog's own font, so the size check
    // does not depend on the font metrics of the machine. The rectangle starts at 0, 0, which
    // makes right and bottom the width and height.
    MapDialogRect(dialog, &units);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
}

// Label, trackbar and box of each slider row: right-aligned text, trackbar without ticks, a read-only box.
TEST_F(CameraControlsTest, SliderRowsHaveTheirShape)
{
    Open(Face, BaseSettings());
    for (const FillCase& row : BaseFill) {
        HWND trackbar = GetDlgItem(dialog, row.trackbar);
        HWND box = GetDlgItem(dialog, row.box);
        // TBS_VERT is in the mask but not in the expected value, which is how a horizontal
        // trackbar is checked: TBS_HORZ is 0 and cannot be tested as a bit.
        EXPECT_EQ(GetWindowLongW(trackbar, GWL_STYLE) & (TBS_VERT | TBS_BOTH | TBS_NOTICKS), TBS_BOTH | TBS_NOTICKS)
            << row.trackbar;
        EXPECT_NE(GetWindowLongW(box, GWL_STYLE) & ES_READONLY, 0) << row.box;
        // The edit control turns its border style into a sunken client edge when it is created.
        const bool border = (GetWindowLongW(box, GWL_STYLE) & WS_BORDER) != 0 ||
                            (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
        EXPECT_TRUE(border) << row.box;
    }
    for (int label : {IDC_BRIGHTNESS_LABEL, IDC_SATURATION_LABEL, IDC_SHARPNESS_LABEL, IDC_CONTRAST_LABEL,
                      IDC_GAMMA_LABEL, IDC_SHUTTER_LABEL, IDC_BLUE_LABEL, IDC_RED_LABEL, IDC_QUALITY_LABEL,
                      IDC_IR_LABEL, IDC_FLASH_ILLUM_LABEL, IDC_HOLD_TIME_LABEL, IDC_VOLUME_LABEL})
        EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, label), GWL_EXSTYLE) & WS_EX_RIGHT, 0) << label;
    EXPECT_EQ(Text(IDC_HOLD_TIME_LABEL), L"Auto Acquire Hold Time:");
}

// Changes one field of the base record and states what the row must show for it. The field is a
// pointer to member, so a single test body serves every row.
struct ShownValueCase {
    const char* name;
    uint32_t CameraSettings::*field;
    uint32_t value;
    int trackbar;
    int box;
    // The position the trackbar reports after its own clamping, which may be lower than the number
    // in the box.
    LRESULT position;
    const wchar_t* text;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ShownValueCase& c, std::ostream* os) { *os << c.name; }

class ShownValueTest : public CameraControlsTest, public ::testing::WithParamInterface<ShownValueCase> {};

TEST_P(ShownValueTest, AtFill)
{
    const ShownValueCase& c = GetParam();
    CameraSettings settings = BaseSettings();
    // The field is changed before opening, so the value reaches the controls through the fill and
    // not through a trackbar move.
    settings.*c.field = c.value;
    Open(Face, settings);
    EXPECT_EQ(Position(c.trackbar), c.position);
    EXPECT_EQ(Text(c.box), c.text);
}

// Values at the ends of a range and values that do not divide evenly. 127 / 5 * 2 gives 50 and a
// volume of 4 gives 0, because the division comes first and drops the remainder. A hold time of
// 415 stands at 41, yet its box shows the stored 415, not 410. Gamma 5 checks the padding zero in
// 1.05.
INSTANTIATE_TEST_SUITE_P(
    Values, ShownValueTest,
    ::testing::Values(
        // 255 gives position 102, which the trackbar clamps; the box keeps the computed number.
        ShownValueCase{"BrightnessAboveRange", &CameraSettings::Brightness, 255, IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX,
                       100, L"102"},
        ShownValueCase{"Brightness127", &CameraSettings::Brightness, 127, IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX, 50,
                       L"50"},
        ShownValueCase{"ContrastZero", &CameraSettings::Contrast, 0, IDC_CONTRAST, IDC_CONTRAST_BOX, 0, L"-128"},
        ShownValueCase{"ContrastTop", &CameraSettings::Contrast, 255, IDC_CONTRAST, IDC_CONTRAST_BOX, 255, L"127"},
        ShownValueCase{"GammaZero", &CameraSettings::Gamma, 0, IDC_GAMMA, IDC_GAMMA_BOX, 0, L"1.00"},
        ShownValueCase{"GammaTop", &CameraSettings::Gamma, 255, IDC_GAMMA, IDC_GAMMA_BOX, 255, L"3.55"},
        ShownValueCase{"GammaFive", &CameraSettings::Gamma, 5, IDC_GAMMA, IDC_GAMMA_BOX, 5, L"1.05"},
        ShownValueCase{"HoldTimeOddTens", &CameraSettings::AutoAcquireHoldTime, 415, IDC_HOLD_TIME,
                       IDC_HOLD_TIME_BOX, 41, L"415"},
        ShownValueCase{"VolumeFour", &CameraSettings::AudioOutVolume, 4, IDC_VOLUME, IDC_VOLUME_BOX, 0, L"0"}),
    [](const ::testing::TestParamInfo<ShownValueCase>& info) { return std::string(info.param.name); });

// Which controls are enabled, for the base record (AGC off, automatic white balance, compressed
// transfer, manual flash, LED automatic) and for the variant (all of those the other way).
struct EnableRow {
    int id;
    // One column for each pairing of sensor and record. In EnableRows true means enabled;
    // CheckRows reuses the same four columns with true meaning checked.
    bool irisBase;
    bool faceBase;
    bool irisVariant;
    bool faceVariant;
};

// The rules behind the columns: saturation, flash mode and the white balance box belong to the
// face sensor; auto acquire, its hold time and the overlay to the iris sensor. Shutter needs AGC
// off, and IR needs AGC off on the iris sensor. The balance gains need manual white balance on the
// face sensor. Quality follows compressed transfer, flash illumination is off in flash mode 2 on
// either sensor, and the LED colours open when the LED is not automatic.
const EnableRow EnableRows[] = {
    {IDC_BRIGHTNESS, true, true, true, true},
    {IDC_BRIGHTNESS_BOX, true, true, true, true},
    {IDC_SATURATION_LABEL, false, true, false, true},
    {IDC_SATURATION, false, true, false, true},
    {IDC_SATURATION_BOX, false, true, false, true},
    {IDC_SHARPNESS, true, true, true, true},
    {IDC_CONTRAST, true, true, true, true},
    {IDC_GAMMA, true, true, true, true},
    {IDC_SHUTTER_LABEL, true, true, false, false},
    {IDC_SHUTTER, true, true, false, false},
    {IDC_SHUTTER_BOX, true, true, false, false},
    {IDC_BLUE_LABEL, false, false, false, true},
    {IDC_BLUE, false, false, false, true},
    {IDC_BLUE_BOX, false, false, false, true},
    {IDC_RED_LABEL, false, false, false, true},
    {IDC_RED, false, false, false, true},
    {IDC_RED_BOX, false, false, false, true},
    {IDC_QUALITY_LABEL, true, true, false, false},
    {IDC_QUALITY, true, true, false, false},
    {IDC_QUALITY_BOX, true, true, false, false},
    {IDC_IR_LABEL, true, false, false, false},
    {IDC_IR, true, false, false, false},
    {IDC_IR_BOX, true, false, false, false},
    {IDC_FLASH_ILLUM_LABEL, true, true, false, false},
    {IDC_FLASH_ILLUM, true, true, false, false},
    {IDC_FLASH_ILLUM_BOX, true, true, false, false},
    {IDC_HOLD_TIME_LABEL, true, false, true, false},
    {IDC_HOLD_TIME, true, false, true, false},
    {IDC_HOLD_TIME_BOX, true, false, true, false},
    {IDC_VOLUME, true, true, true, true},
    {IDC_AGC_OFF, true, true, true, true},
    {IDC_AGC_PEAK, true, true, true, true},
    {IDC_FLASH_MANUAL, false, true, false, true},
    {IDC_FLASH_SEMI_AUTO, false, true, false, true},
    {IDC_FLASH_AUTO, false, true, false, true},
    {IDC_LED_AUTO, true, true, true, true},
    {IDC_LED_RED, false, false, true, true},
    {IDC_LED_GREEN, false, false, true, true},
    {IDC_LED_BLUE, false, false, true, true},
    {IDC_60HZ, true, true, true, true},
    {IDC_COMPRESSED_TX, true, true, true, true},
    {IDC_AUTO_WHITE_BALANCE, false, true, false, true},
    {IDC_AUTO_ACQUIRE, true, false, true, false},
    {IDC_PREVIEW_OVERLAY, true, false, true, false},
    {IDC_AUTO_PLAY_AUDIO, true, true, true, true},
    {IDC_PLAY_AUDIO, true, true, true, true},
    {IDC_CAPTURE_TOGGLE, true, true, true, true},
};

// Check marks for the same four openings.
const EnableRow CheckRows[] = {
    {IDC_AGC_OFF, true, true, false, false},
    {IDC_AGC_AVERAGE, false, false, true, true},
    {IDC_AGC_CENTER, false, false, false, false},
    {IDC_AGC_PEAK, false, false, false, false},
    {IDC_FLASH_MANUAL, true, true, false, false},
    {IDC_FLASH_SEMI_AUTO, false, false, false, false},
    {IDC_FLASH_AUTO, false, false, true, true},
    {IDC_LED_AUTO, true, true, false, false},
    {IDC_LED_RED, false, false, true, true},
    {IDC_LED_GREEN, false, false, false, false},
    {IDC_LED_BLUE, false, false, true, true},
    {IDC_60HZ, true, true, false, false},
    {IDC_MIRROR, false, false, true, true},
    {IDC_INVERT, true, true, false, false},
    {IDC_COMPRESSED_TX, true, true, false, false},
    // The iris sensor leaves the box as the template has it, whatever the record says.
    {IDC_AUTO_WHITE_BALANCE, false, true, false, false},
    {IDC_AUTO_ACQUIRE, true, true, false, false},
    {IDC_PREVIEW_OVERLAY, false, false, true, true},
    {IDC_AUTO_PLAY_AUDIO, true, true, false, false},
};

// Names one of the four openings. The variant flag selects VariantSettings instead of
// BaseSettings, and with the sensor it selects the table column.
struct Opening {
    const char* name;
    int32_t sensor;
    bool variant;
};
void PrintTo(const Opening& c, std::ostream* os) { *os << c.name; }

class EnableRulesTest : public CameraControlsTest, public ::testing::WithParamInterface<Opening> {
protected:
    // Picks the column for an opening, first by sensor and then by record. Both tables go through
    // here, so their columns must keep the same order.
    static bool Expected(const EnableRow& row, const Opening& o)
    {
        if (o.sensor == Iris)
            return o.variant ? row.irisVariant : row.irisBase;
        return o.variant ? row.faceVariant : row.faceBase;
    }
};

// Every row is checked without stopping at the first mismatch, so one run lists all controls that
// break a rule.
TEST_P(EnableRulesTest, EnabledControls)
{
    Open(GetParam().sensor, GetParam().variant ? VariantSettings() : BaseSettings());
    for (const EnableRow& row : EnableRows)
        EXPECT_EQ(Enabled(row.id), Expected(row, GetParam())) << "control " << row.id;
}

TEST_P(EnableRulesTest, CheckMarks)
{
    Open(GetParam().sensor, GetParam().variant ? VariantSettings() : BaseSettings());
    for (const EnableRow& row : CheckRows)
        EXPECT_EQ(Checked(row.id), Expected(row, GetParam())) << "box " << row.id;
}

INSTANTIATE_TEST_SUITE_P(Openings, EnableRulesTest,
                         ::testing::Values(Opening{"IrisBase", Iris, false}, Opening{"FaceBase", Face, false},
                                           Opening{"IrisVariant", Iris, true}, Opening{"FaceVariant", Face, true}),
                         [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

// Stored numbers that match no radio button must leave the whole group unchecked instead of
// falling back to a default choice. The enable rules still have to give a definite answer for
// them.
TEST_F(CameraControlsTest, ValuesOutsideTheChoicesCheckNothing)
{
    CameraSettings settings = BaseSettings();
    settings.Agc = 7;
    settings.FlashMode = 5;
    settings.FlickerFrequency = 2;  // only 1 means 60 Hz
    settings.Mirror = 2;            // any non-zero value mirrors
    settings.WhiteBalance = 2;      // only 1 is automatic at fill
    Open(Face, settings);

    for (int radio : {IDC_AGC_OFF, IDC_AGC_AVERAGE, IDC_AGC_CENTER, IDC_AGC_PEAK, IDC_FLASH_MANUAL,
                      IDC_FLASH_SEMI_AUTO, IDC_FLASH_AUTO})
        EXPECT_FALSE(Checked(radio)) << radio;
    EXPECT_FALSE(Enabled(IDC_SHUTTER));  // AGC is not 0
    // Flash mode 2 is the one that greys the illumination row, so 5 leaves it enabled just as 0
    // and 1 do.
    EXPECT_TRUE(Enabled(IDC_FLASH_ILLUM));
    EXPECT_FALSE(Checked(IDC_60HZ));
    EXPECT_TRUE(Checked(IDC_MIRROR));
    EXPECT_FALSE(Checked(IDC_AUTO_WHITE_BALANCE));
    // A white balance of 2 counts as manual here, so the gains are open even though the field is
    // not 0.
    EXPECT_TRUE(Enabled(IDC_BLUE));
}

// ---- Trackbar moves --------------------------------------------------------------------------------

struct MoveCase {
    // One trackbar move and its four results: position, stored field, box text and camera call.
    // Position and value are separate because several rows scale one into the other.
    const char* name;
    int32_t sensor;
    int trackbar;
    int box;
    int32_t position;
    uint32_t CameraSettings::*field;
    uint32_t value;
    const wchar_t* text;
    // The camera control that must receive the stored value. It is never sent the bare position:
    // brightness at position 51 sends 127.
    int32_t control;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class SliderMoveTest : public CameraControlsTest, public ::testing::WithParamInterface<MoveCase> {};

// Follows one move all the way: position to field, field to box, field to camera. The comparison
// of the whole record at the end catches a handler that writes to a neighbouring field.
TEST_P(SliderMoveTest, StoresShowsAndSends)
{
    const MoveCase& c = GetParam();
    CameraSettings settings = BaseSettings();
    settings.WhiteBalance = 0;  // the balance trackbars are live
    Open(c.sensor, settings);

    Move(c.trackbar, c.position);

    EXPECT_EQ(Record().*c.field, c.value);
    // The trackbar stays where it was put, even when the stored value would map back to a lower
    // position, as 127 does to 50.
    EXPECT_EQ(Position(c.trackbar), c.position);
    EXPECT_EQ(Text(c.box), c.text);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(c.control, static_cast<int32_t>(c.value))}));
    // Nothing else in the record moves.
    CameraSettings expected = settings;
    // Opening the dialog already changed these two fields: the clock read gave 100, and 100 / 60
    // made the exposure 1. They belong in the expected record although the move did not touch
    // them.
    expected.PreviewShutterClock = 100;
    expected.PreviewShutter = 1;
    expected.*c.field = c.value;
    EXPECT_TRUE(SameRecord(Record(), expected));
}

// The scaled rows store position * 5 / 2 in whole numbers: 51 gives 127, 3 gives 7, 1 gives 2 and
// 100 gives 250. Hold time stores position * 10; contrast, gamma, quality, IR and flash
// illumination store the position itself. Each case uses a sensor on which the row is enabled,
// such as Iris for IR and Face for saturation.
INSTANTIATE_TEST_SUITE_P(
    Rows, SliderMoveTest,
    ::testing::Values(
        MoveCase{"Brightness51", Face, IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX, 51, &CameraSettings::Brightness, 127,
                 L"51", CtlBrightness},
        MoveCase{"BrightnessZero", Iris, IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX, 0, &CameraSettings::Brightness, 0, L"0",
                 CtlBrightness},
        MoveCase{"SaturationTop", Face, IDC_SATURATION, IDC_SATURATION_BOX, 100, &CameraSettings::Saturation, 250,
                 L"100", CtlSaturation},
        MoveCase{"Sharpness3", Iris, IDC_SHARPNESS, IDC_SHARPNESS_BOX, 3, &CameraSettings::Sharpness, 7, L"3",
                 CtlSharpness},
        MoveCase{"ContrastZero", Face, IDC_CONTRAST, IDC_CONTRAST_BOX, 0, &CameraSettings::Contrast, 0, L"-128",
                 CtlContrast},
        MoveCase{"ContrastTop", Face, IDC_CONTRAST, IDC_CONTRAST_BOX, 255, &CameraSettings::Contrast, 255, L"127",
                 CtlContrast},
        MoveCase{"GammaZero", Iris, IDC_GAMMA, IDC_GAMMA_BOX, 0, &CameraSettings::Gamma, 0, L"1.00", CtlGamma},
        MoveCase{"GammaTop", Iris, IDC_GAMMA, IDC_GAMMA_BOX, 255, &CameraSettings::Gamma, 255, L"3.55", CtlGamma},
        MoveCase{"Blue40", Face, IDC_BLUE, IDC_BLUE_BOX, 40, &CameraSettings::BlueBalance, 100, L"40",
                 CtlBlueBalance},
        MoveCase{"Red1", Face, IDC_RED, IDC_RED_BOX, 1, &CameraSettings::RedBalance, 2, L"1", CtlRedBalance},
        MoveCase{"Quality55", Face, IDC_QUALITY, IDC_QUALITY_BOX, 55, &CameraSettings::CompressionQuality, 55,
                 L"55", CtlCompressionQuality},
        MoveCase{"IrTop", Iris, IDC_IR, IDC_IR_BOX, 31, &CameraSettings::IrIllumination, 31, L"31",
                 CtlIrIllumination},
        MoveCase{"Flash200", Face, IDC_FLASH_ILLUM, IDC_FLASH_ILLUM_BOX, 200, &CameraSettings::FlashIllumination, 200,
                 L"200", CtlFlashIllumination},
        MoveCase{"HoldTime41", Iris, IDC_HOLD_TIME, IDC_HOLD_TIME_BOX, 41, &CameraSettings::AutoAcquireHoldTime, 410,
                 L"410", CtlAutoAcquireHoldTime},
        MoveCase{"HoldTimeTop", Iris, IDC_HOLD_TIME, IDC_HOLD_TIME_BOX, 300, &CameraSettings::AutoAcquireHoldTime,
                 3000, L"3000", CtlAutoAcquireHoldTime},
        MoveCase{"VolumeTop", Face, IDC_VOLUME, IDC_VOLUME_BOX, 100, &CameraSettings::AudioOutVolume, 250, L"100",
                 CtlAudioOutVolume}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The two conversions are not exact inverses. Storing computes 51 * 5 / 2 = 127, and filling
// computes 127 / 5 * 2 = 50, so the slider comes back one step lower while the record keeps 127.
TEST_F(CameraControlsTest, BrightnessMovedTo51ReopensAt50)
{
    Open(Face, BaseSettings());
    Move(IDC_BRIGHTNESS, 51);
    CloseDialog();

    // Open would write a fresh base record over the moved value, so the second opening goes
    // straight to OpenDialog.
    ASSERT_NO_FATAL_FAILURE(OpenDialog(IDD_CAMERA_CONTROLS, CameraControlsDialogProc));
    EXPECT_EQ(FaceSettings.Brightness, 127u);
    EXPECT_EQ(Position(IDC_BRIGHTNESS), 50);
    EXPECT_EQ(Text(IDC_BRIGHTNESS_BOX), L"50");
}

TEST_F(CameraControlsTest, EndOfTrackingAndOtherWindowsAreIgnored)
{
    Open(Face, BaseSettings());
    const CameraSettings before = FaceSettings;

    // TB_ENDTRACK reports that the user has let go after the moves were already notified. Acting
    // on it as well would send the same value to the camera twice.
    Move(IDC_BRIGHTNESS, 80, TB_ENDTRACK);
    // Scroll messages that do not come from one of the trackbars: first a button's handle, then a
    // null handle, which is what a window's own scroll bar sends. Neither may be matched to a
    // slider row.
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), 0);

    EXPECT_TRUE(Camera.calls.empty());
    EXPECT_TRUE(SameRecord(FaceSettings, before));
    // The trackbar was put at 80, so a box still reading 50 shows that the handler did not run for
    // this message.
    EXPECT_EQ(Text(IDC_BRIGHTNESS_BOX), L"50");
}

// ---- Commands --------------------------------------------------------------------------------------

struct SwitchCase {
    // Describes a check box whose whole effect is to store 0 or 1 in one field and send that
    // number to one camera control.
    const char* name;
    int box;
    uint32_t CameraSettings::*field;
    int32_t control;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchTest : public CameraControlsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, StoresAndSendsTheCheckMark)
{
    const SwitchCase& c = GetParam();
    CameraSettings settings = BaseSettings();
    // Some of these fields are 1 in the base record. Clearing the field first makes the first
    // toggle always switch on and the second switch off.
    settings.*c.field = 0;
    // The iris sensor is used because Auto Acquire and the preview overlay are disabled on the
    // face sensor.
    Open(Iris, settings);

    Toggle(c.box);
    EXPECT_EQ(IrisSettings.*c.field, 1u);
    Toggle(c.box);
    EXPECT_EQ(IrisSettings.*c.field, 0u);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(c.control, 1), Set(c.control, 0)}));
}

// The boxes with further effects are left to tests of their own: 60 Hz re-reads the clock,
// compressed transfer sends nothing, and automatic white balance enables and disables the gains.
INSTANTIATE_TEST_SUITE_P(Boxes, SwitchTest,
                         ::testing::Values(SwitchCase{"Mirror", IDC_MIRROR, &CameraSettings::Mirror, CtlMirror},
                                           SwitchCase{"Invert", IDC_INVERT, &CameraSettings::Invert, CtlInvert},
                                           SwitchCase{"AutoAcquire", IDC_AUTO_ACQUIRE, &CameraSettings::AutoAcquire,
                                                      CtlAutoAcquire},
                                           SwitchCase{"Overlay", IDC_PREVIEW_OVERLAY, &CameraSettings::Overlay,
                                                      CtlOverlay},
                                           SwitchCase{"AutoPlayAudio", IDC_AUTO_PLAY_AUDIO,
                                                      &CameraSettings::AudioOutMode, CtlAudioOutMode}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// A change from one AGC mode to another. The radio and the number it must store are given
// separately, so the order Off, Average, Center, Peak as 0 to 3 is checked too.
struct AgcCase {
    const char* name;
    int32_t sensor;
    uint32_t from;
    int radio;
    uint32_t to;
    bool rereadsClock;  // switched to Off
};
void PrintTo(const AgcCase& c, std::ostream* os) { *os << c.name; }

class AgcTest : public CameraControlsTest, public ::testing::WithParamInterface<AgcCase> {};

// Switching to Off hands exposure and, on the iris sensor, IR level back to the stored manual
// values. Any other switch sends the mode and nothing else. The enable rules must hold after both
// kinds.
TEST_P(AgcTest, SendsTheModeAndKeepsTheEnableRules)
{
    const AgcCase& c = GetParam();
    CameraSettings settings = BaseSettings();
    settings.Agc = c.from;
    Camera.controlValues[CtlShutterClock] = {100, 200};  // the clock changes while AGC runs
    Open(c.sensor, settings);
    const uint32_t shutterBefore = Record().PreviewShutter;  // 100 / 60
    // Under AGC the IR trackbar has been following the camera.
    Camera.controlValues[CtlIrIllumination] = {9};
    Camera.controlValues[CtlShutter] = {7};
    // When the case starts under AGC, this refresh moves the trackbars to the camera's own values,
    // an IR level of 9 on the iris sensor. The switch to Off then has something visible to undo.
    Tick();
    Camera.calls.clear();

    Choose(IDC_AGC_OFF, IDC_AGC_PEAK, c.radio);

    EXPECT_EQ(Record().Agc, c.to);
    std::vector<std::string> expected = {Set(CtlAgc, static_cast<int32_t>(c.to))};
    // The order is part of the check. The exposure goes out first and is still the count worked
    // out on the old clock, 100 / 60 = 1; then the clock is read. The iris sensor finally gets its
    // stored IR level of 20, not the 9 it was following.
    if (c.rereadsClock) {
        expected.push_back(Set(CtlShutter, static_cast<int32_t>(shutterBefore)));
        expected.push_back(Get(CtlShutterClock));
        if (c.sensor == Iris)
            expected.push_back(Set(CtlIrIllumination, 20));
    }
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(expected));

    // AGC 0 is the manual mode. It opens the shutter row on both sensors but the IR row on the
    // iris sensor alone.
    const bool manual = c.to == 0;
    for (int id : {IDC_SHUTTER_LABEL, IDC_SHUTTER, IDC_SHUTTER_BOX})
        EXPECT_EQ(Enabled(id), manual) << id;
    for (int id : {IDC_IR_LABEL, IDC_IR, IDC_IR_BOX})
        EXPECT_EQ(Enabled(id), manual && c.sensor == Iris) << id;

    if (c.rereadsClock) {
        // The manual exposure is shown again on the table of the new clock.
        EXPECT_EQ(Record().PreviewShutterClock, 200u);
        EXPECT_EQ(Record().PreviewShutter, 3u);  // 200 / 60
        // The faster clock yields a longer table, so both the position and the entry have to be
        // worked out again.
        EXPECT_EQ(ShutterCount, 24);
        EXPECT_EQ(Position(IDC_SHUTTER), 21);
        // Three counts of a clock of 200 last about 1/67 second, the closest whole count below the
        // wanted 1/60.
        EXPECT_EQ(Text(IDC_SHUTTER_BOX), L"1/67");
        if (c.sensor == Iris) {
            // Position 20 is the stored level; a 9 here would mean the trackbar was still showing
            // the value from the refresh.
            EXPECT_EQ(Position(IDC_IR), 20);
            EXPECT_EQ(Text(IDC_IR_BOX), L"20");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, AgcTest,
                         ::testing::Values(AgcCase{"IrisAverageToOff", Iris, 1, IDC_AGC_OFF, 0, true},
                                           AgcCase{"FacePeakToOff", Face, 3, IDC_AGC_OFF, 0, true},
                                           AgcCase{"IrisOffToCenter", Iris, 0, IDC_AGC_CENTER, 2, false},
                                           AgcCase{"FaceOffToPeak", Face, 0, IDC_AGC_PEAK, 3, false},
                                           AgcCase{"IrisCenterToAverage", Iris, 2, IDC_AGC_AVERAGE, 1, false}),
                         [](const ::testing::TestParamInfo<AgcCase>& info) { return std::string(info.param.name); });

// Changing the mains frequency can change the shutter clock, so the exposure count has to be
// computed anew. At opening it was 100 / 25 = 4; after the switch it is 200 / 25 = 8, the same
// 1/25 second on the new clock.
TEST_F(CameraControlsTest, SixtyHertzRereadsTheClockAndSendsTheExposure)
{
    CameraSettings settings = BaseSettings();
    settings.ShutterFrequency = 25;
    // A non-zero start value, so the reset to 0 checked below can be seen.
    settings.StillShutterClock = 5000;
    Camera.controlValues[CtlShutterClock] = {100, 200};
    Open(Iris, settings);

    Toggle(IDC_60HZ);  // was checked

    EXPECT_EQ(IrisSettings.FlickerFrequency, 0u);
    EXPECT_EQ(IrisSettings.PreviewShutter, 8u);  // 200 / 25
    EXPECT_EQ(IrisSettings.StillShutterClock, 0u);
    // The new frequency must be sent before the clock is read, and the clock must be read before
    // the exposure is computed. Any other order would send a count that belongs to the old clock.
    EXPECT_EQ(JoinLines(Camera.calls),
              JoinLines({Set(CtlFlickerFrequency, 0), Get(CtlShutterClock), Set(CtlShutter, 8)}));
    EXPECT_EQ(ShutterCount, 24);
    EXPECT_EQ(Position(IDC_SHUTTER), 16);
    EXPECT_EQ(Text(IDC_SHUTTER_BOX), L"1/25");
}

// Under AGC the camera sets its own exposure, so the clock is still read again but no shutter
// value follows. The still clock is reset to 0 in this mode too.
TEST_F(CameraControlsTest, SixtyHertzUnderAgcSendsNoExposure)
{
    CameraSettings settings = BaseSettings();
    settings.Agc = 3;
    settings.FlickerFrequency = 0;
    settings.StillShutterClock = 5000;
    Open(Face, settings);

    Toggle(IDC_60HZ);

    EXPECT_EQ(FaceSettings.FlickerFrequency, 1u);
    EXPECT_EQ(FaceSettings.StillShutterClock, 0u);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlFlickerFrequency, 1), Get(CtlShutterClock)}));
}

// Toggling the box stores the field and sets PreviewDirty but makes no camera call. The quality
// row follows the check mark at once, without waiting for the preview.
TEST_F(CameraControlsTest, CompressedTransferIsLeftToThePreviewReconfiguration)
{
    Open(Face, BaseSettings());

    Toggle(IDC_COMPRESSED_TX);
    EXPECT_EQ(FaceSettings.CompressedTx, 0u);
    EXPECT_EQ(PreviewDirty, 1);
    for (int id : {IDC_QUALITY_LABEL, IDC_QUALITY, IDC_QUALITY_BOX})
        EXPECT_FALSE(Enabled(id)) << id;

    // Cleared by hand so that the second toggle has to set the flag itself.
    PreviewDirty = 0;
    Toggle(IDC_COMPRESSED_TX);
    EXPECT_EQ(FaceSettings.CompressedTx, 1u);
    EXPECT_EQ(PreviewDirty, 1);
    for (int id : {IDC_QUALITY_LABEL, IDC_QUALITY, IDC_QUALITY_BOX})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Camera.calls.empty());
}

// The gains open and lock as soon as the box changes, with no need to reopen the dialog. The
// camera is sent the mode alone; neither toggle sends a gain.
TEST_F(CameraControlsTest, AutoWhiteBalanceFreesAndLocksTheGains)
{
    Open(Face, BaseSettings());
    const int gains[] = {IDC_BLUE_LABEL, IDC_BLUE, IDC_BLUE_BOX, IDC_RED_LABEL, IDC_RED, IDC_RED_BOX};

    Toggle(IDC_AUTO_WHITE_BALANCE);
    EXPECT_EQ(FaceSettings.WhiteBalance, 0u);
    for (int id : gains)
        EXPECT_TRUE(Enabled(id)) << id;

    Toggle(IDC_AUTO_WHITE_BALANCE);
    EXPECT_EQ(FaceSettings.WhiteBalance, 1u);
    for (int id : gains)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlWhiteBalance, 0), Set(CtlWhiteBalance, 1)}));
}

// Illumination is disabled in mode 2 and enabled in modes 0 and 1. The face sensor is used because
// the flash radios are disabled on the other one.
TEST_F(CameraControlsTest, FlashModes)
{
    struct Step {
        int radio;
        uint32_t mode;
        bool illuminationEnabled;
    };
    // The base record starts in manual mode with the row enabled, and Auto comes before each of
    // the other two. Every step therefore has to flip the enabled state, and a handler that did
    // nothing would fail at once.
    const Step steps[] = {{IDC_FLASH_AUTO, 2, false}, {IDC_FLASH_SEMI_AUTO, 1, true}, {IDC_FLASH_AUTO, 2, false},
                          {IDC_FLASH_MANUAL, 0, true}};
    Open(Face, BaseSettings());
    std::vector<std::string> expected;
    for (const Step& step : steps) {
        Choose(IDC_FLASH_MANUAL, IDC_FLASH_AUTO, step.radio);
        expected.push_back(Set(CtlFlashMode, static_cast<int32_t>(step.mode)));
        EXPECT_EQ(FaceSettings.FlashMode, step.mode);
        for (int id : {IDC_FLASH_ILLUM_LABEL, IDC_FLASH_ILLUM, IDC_FLASH_ILLUM_BOX})
            EXPECT_EQ(Enabled(id), step.illuminationEnabled) << "mode " << step.mode << " control " << id;
    }
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(expected));
}

// The button is a plain trigger: the camera control gets 0 as its value, and the record must come
// out unchanged.
TEST_F(CameraControlsTest, PlayAudioChangesNoField)
{
    Open(Face, BaseSettings());
    const CameraSettings before = FaceSettings;
    Command(IDC_PLAY_AUDIO);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlPlayAudio, 0)}));
    EXPECT_TRUE(SameRecord(FaceSettings, before));
}

// Automatic and the colours exclude each other. Switching to automatic clears and disables the
// colours, and switching it off leaves them enabled but all unchecked, so the green of the
// starting record does not return.
TEST_F(CameraControlsTest, LedBoxesSend8Then0Then1Then5)
{
    CameraSettings settings = BaseSettings();
    // Starts with a colour set, so the clearing by the first toggle can be seen.
    settings.RgbLed = 2;  // green
    Open(Iris, settings);
    const int colours[] = {IDC_LED_RED, IDC_LED_GREEN, IDC_LED_BLUE};

    Toggle(IDC_LED_AUTO);
    EXPECT_EQ(IrisSettings.RgbLed, 8u);
    for (int id : colours) {
        EXPECT_FALSE(Checked(id)) << id;
        EXPECT_FALSE(Enabled(id)) << id;
    }

    Toggle(IDC_LED_AUTO);
    EXPECT_EQ(IrisSettings.RgbLed, 0u);
    for (int id : colours) {
        EXPECT_FALSE(Checked(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }

    Toggle(IDC_LED_RED);
    EXPECT_EQ(IrisSettings.RgbLed, 1u);
    // Blue adds its 4 to the red already checked, 1 + 4 = 5; the value sent is the sum of all
    // checked colours.
    Toggle(IDC_LED_BLUE);
    EXPECT_EQ(IrisSettings.RgbLed, 5u);

    EXPECT_EQ(JoinLines(Camera.calls),
              JoinLines({Set(CtlRgbLed, 8), Set(CtlRgbLed, 0), Set(CtlRgbLed, 1), Set(CtlRgbLed, 5)}));
}

// One button works in both directions. The first press requests a capture and stops the preview,
// the second starts the preview again, and the caption changes each time. The camera control list
// stays empty throughout.
TEST_F(CameraControlsTest, CaptureButtonTogglesThroughTheMainWindow)
{
    Open(Iris, BaseSettings());
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");

    Command(IDC_CAPTURE_TOGGLE);
    EXPECT_EQ(CaptureRequested, 1);
    EXPECT_EQ(PreviewRunning, 0);
    EXPECT_EQ(ShownPreviewRunning, 0);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Preview");

    // PreviewRunning is now 0, so the same command takes the other branch and restarts the
    // preview.
    Command(IDC_CAPTURE_TOGGLE);
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_EQ(ShownPreviewRunning, 1);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
    EXPECT_TRUE(Camera.calls.empty());
}

// ---- OK, Cancel, close -----------------------------------------------------------------------------

// The 23 controls Cancel sends, from a record.
std::vector<std::string> ResentControls(const CameraSettings& s)
{
    // Record fields are unsigned while camera values are signed, so the conversion is spelled out
    // once here.
    const auto v = [](uint32_t value) { return static_cast<int32_t>(value); };
    // The sequence is the one Cancel has to follow. The exposure is not in it, because it is sent
    // only with AGC off and is added by the test.
    return {Set(CtlAgc, v(s.Agc)),
            Set(CtlBlueBalance, v(s.BlueBalance)),
            Set(CtlBrightness, v(s.Brightness)),
            Set(CtlCompressedTx, v(s.CompressedTx)),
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
            Set(CtlAudioOutVolume, v(s.AudioOutVolume)),
            Set(CtlAudioOutMode, v(s.AudioOutMode)),
            Set(CtlAutoAcquire, v(s.AutoAcquire)),
            Set(CtlAutoAcquireHoldTime, v(s.AutoAcquireHoldTime)),
            Set(CtlFlashIllumination, v(s.FlashIllumination)),
            Set(CtlFlashMode, v(s.FlashMode)),
            Set(CtlIrIllumination, v(s.IrIllumination)),
            Set(CtlOverlay, v(s.Overlay)),
            Set(CtlRgbLed, v(s.RgbLed))};
}

// The two modes decide what Cancel sends after the fixed list: AGC 0 adds the exposure, and white
// balance 0 adds both gains.
struct CancelCase {
    const char* name;
    int32_t sensor;
    uint32_t agc;
    uint32_t whiteBalance;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelTest : public CameraControlsTest, public ::testing::WithParamInterface<CancelCase> {};

// Changes the record through several paths, cancels, and expects the record from before the
// opening together with a full resend. The camera has to be sent everything again because the
// earlier moves had already reached it.
TEST_P(CancelTest, RestoresTheRecordAndResendsInOrder)
{
    const CancelCase& c = GetParam();
    CameraSettings settings = BaseSettings();
    settings.Agc = c.agc;
    settings.WhiteBalance = c.whiteBalance;
    // These fields differ from the base record, so restoring the base values instead of the
    // snapshot would be noticed.
    settings.Brightness = 40;
    settings.Mirror = 0;
    settings.RgbLed = 3;
    settings.StillShutterClock = 777;
    // The opening takes 100. The 300 is for cases that start under AGC, where the switch to Off
    // reads the clock again and changes fields that Cancel must put back.
    Camera.controlValues[CtlShutterClock] = {100, 300};
    // With automatic white balance the tick writes these gains into the record, so Cancel has to
    // undo values the user never touched.
    Camera.controlValues[CtlBlueBalance] = {160};
    Camera.controlValues[CtlRedBalance] = {170};
    Open(c.sensor, settings);

    // Several changes, a timer tick and an AGC switch that re-reads the clock.
    Move(IDC_BRIGHTNESS, 90);
    Move(IDC_SHUTTER, 2);
    Toggle(IDC_MIRROR);
    Toggle(IDC_LED_AUTO);
    Move(IDC_GAMMA, 200);
    Tick();
    // Always moves to the opposite kind of mode: Peak when AGC was off, Off when any AGC mode was
    // on.
    Choose(IDC_AGC_OFF, IDC_AGC_PEAK, c.agc == 0 ? IDC_AGC_PEAK : IDC_AGC_OFF);
    // Earlier steps must not account for the flag checked at the end; Cancel has to set it itself.
    PreviewDirty = 0;
    Camera.calls.clear();

    Command(IDCANCEL);

    // Covers the clock fields too. The snapshot was taken before the clock was read, so
    // PreviewShutter is 5 again and PreviewShutterClock 0.
    EXPECT_TRUE(SameRecord(Record(), settings));
    std::vector<std::string> expected = ResentControls(settings);
    // Sends the restored count of 5, not the 1 computed at opening. Under AGC the exposure is the
    // camera's, so nothing is sent for it.
    if (c.agc == 0)
        expected.push_back(Set(CtlShutter, static_cast<int32_t>(settings.PreviewShutter)));
    // The fixed list sends both gains before the white balance mode. With manual white balance
    // they go out once more after it, red before blue.
    if (c.whiteBalance == 0) {
        expected.push_back(Set(CtlRedBalance, static_cast<int32_t>(settings.RedBalance)));
        expected.push_back(Set(CtlBlueBalance, static_cast<int32_t>(settings.BlueBalance)));
    }
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(expected));
    EXPECT_EQ(PreviewDirty, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, CancelTest,
                         ::testing::Values(CancelCase{"IrisAgcOffAwbOff", Iris, 0, 0},
                                           CancelCase{"FaceAgcOffAwbOff", Face, 0, 0},
                                           CancelCase{"FaceAgcOnAwbOn", Face, 2, 1},
                                           CancelCase{"IrisAgcOnAwbOff", Iris, 1, 0},
                                           CancelCase{"FaceAgcOffAwbOn", Face, 0, 1}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// Changes reach the record and the camera as they are made, so OK and the caption's close button
// have nothing left to store or send. Both must hide the dialog and leave PreviewDirty alone.
TEST_F(CameraControlsTest, OkAndCloseKeepEveryChange)
{
    for (UINT message : {static_cast<UINT>(WM_COMMAND), static_cast<UINT>(WM_CLOSE)}) {
        Open(Face, BaseSettings());
        // The window has to be visible first, or the check that it was hidden would pass without
        // the dialog doing anything.
        ShowWindow(dialog, SW_SHOWNA);
        Move(IDC_BRIGHTNESS, 51);
        Camera.calls.clear();

        if (message == WM_COMMAND)
            Command(IDOK);
        else
            SendMessageW(dialog, WM_CLOSE, 0, 0);

        EXPECT_FALSE(IsWindowVisible(dialog)) << message;
        EXPECT_EQ(FaceSettings.Brightness, 127u) << message;
        EXPECT_TRUE(Camera.calls.empty()) << message;
        EXPECT_EQ(PreviewDirty, 0) << message;
        // The dialog has only been hidden at this point; closing it through the driver lets the
        // next round start with one of its own.
        CloseDialog();
    }
}

// The modal run as the menu command makes it: the dialog's end code for each way out.
struct EndCase {
    const char* name;
    UINT message;
    // For WM_COMMAND this is the button id, with a notification code of 0 in the high word, as a
    // click sends it.
    WPARAM wParam;
    INT_PTR result;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// DialogBoxParamW does not return until the dialog ends, so the test cannot press a button itself.
// A timer started beforehand does it from inside the modal message loop.
class ModalEndTest : public CameraControlsTest, public ::testing::WithParamInterface<EndCase> {
protected:
    // A timer callback receives no user pointer, so the case to play is handed over in a static.
    // Null means the message has been posted.
    static const EndCase* Pending;

    // Runs every 20 ms until the dialog can be found by the system dialog class and its face
    // sensor title. It then stops its own timer and posts the closing message.
    static void CALLBACK EndTheDialog(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND open = FindWindowW(L"#32770", L"Face Camera Controls");
        // The dialog may not exist yet, or not carry its title yet. The timer is left running, and
        // the next tick tries again.
        if (!open || !Pending)
            return;
        KillTimer(nullptr, timer);
        // Posted, not sent, so the callback returns before the dialog's own loop handles the
        // message and ends the dialog.
        PostMessageW(open, Pending->message, Pending->wParam, 0);
        Pending = nullptr;
    }
};

const EndCase* ModalEndTest::Pending = nullptr;

TEST_P(ModalEndTest, EndCode)
{
    // The sensor must be Face, because the callback looks for the face title.
    VideoSource = Face;
    FaceSettings = BaseSettings();
    Pending = &GetParam();
    // With no window given, SetTimer ignores the id passed in and returns a new one. That id is
    // what KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, EndTheDialog);
    ASSERT_NE(timer, 0u);

    const INT_PTR result = DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_CAMERA_CONTROLS), parent,
                                           CameraControlsDialogProc, 0);
    // Pending still being set means the callback never posted its message and so never stopped the
    // timer. Left running, it could fire in a later test.
    if (Pending)
        KillTimer(nullptr, timer);
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Ways, ModalEndTest,
                         ::testing::Values(EndCase{"Ok", WM_COMMAND, IDOK, IDOK},
                                           EndCase{"Cancel", WM_COMMAND, IDCANCEL, IDCANCEL},
                                           EndCase{"CaptionClose", WM_CLOSE, 0, DialogClosedFromCaption}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ---- The one-second refresh ------------------------------------------------------------------------

TEST_F(CameraControlsTest, RefreshFollowsTheCameraUnderAgcAndAutomaticWhiteBalance)
{
    // The base record already has automatic white balance, so turning AGC on makes the refresh
    // read all four values on the iris sensor.
    CameraSettings settings = BaseSettings();
    settings.Agc = 1;
    Open(Iris, settings);
    Camera.controlValues[CtlShutter] = {7};
    Camera.controlValues[CtlIrIllumination] = {9};
    Camera.controlValues[CtlBlueBalance] = {101};
    Camera.controlValues[CtlRedBalance] = {200};

    Tick();

    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlShutter), Get(CtlIrIllumination), Get(CtlBlueBalance),
                                                  Get(CtlRedBalance)}));
    EXPECT_EQ(Position(IDC_SHUTTER), 9);  // 100 / 7 = 14
    EXPECT_EQ(Text(IDC_SHUTTER_BOX), L"1/14");
    EXPECT_EQ(Position(IDC_IR), 9);
    EXPECT_EQ(Text(IDC_IR_BOX), L"9");
    // The gains use the fill formula with its rounding: 101 / 5 * 2 = 40, while the record keeps
    // the exact 101.
    EXPECT_EQ(Position(IDC_BLUE), 40);  // 101 / 5 * 2
    EXPECT_EQ(Text(IDC_BLUE_BOX), L"40");
    EXPECT_EQ(Position(IDC_RED), 80);
    EXPECT_EQ(Text(IDC_RED_BOX), L"80");
    // Exposure and IR level stay the manual choice; the gains are the camera's now.
    EXPECT_EQ(IrisSettings.ShutterFrequency, 60u);
    EXPECT_EQ(IrisSettings.IrIllumination, 20u);
    EXPECT_EQ(IrisSettings.BlueBalance, 101u);
    EXPECT_EQ(IrisSettings.RedBalance, 200u);
}

// Manual white balance keeps the gain reads out of the list. The failing control still has a value
// of 9 prepared, so a refresh that ignored the status would move the trackbar from 20 to 9.
TEST_F(CameraControlsTest, RefreshKeepsTheIrLevelWhenItsReadFails)
{
    CameraSettings settings = BaseSettings();
    settings.Agc = 2;
    settings.WhiteBalance = 0;
    Open(Iris, settings);
    Camera.controlValues[CtlShutter] = {7};
    Camera.controlValues[CtlIrIllumination] = {9};
    Camera.getStatus[CtlIrIllumination] = 1;

    Tick();

    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlShutter), Get(CtlIrIllumination)}));
    EXPECT_EQ(Position(IDC_IR), 20);
    EXPECT_EQ(Text(IDC_IR_BOX), L"20");
}

// The two gains are handled separately: the blue read fails and keeps 125 in the record and 50 on
// the trackbar, while red is still read and taken over. Had the blue 10 been used, the trackbar
// would stand at 4.
TEST_F(CameraControlsTest, RefreshFailedGainReadKeepsTheField)
{
    Open(Face, BaseSettings());  // automatic white balance, AGC off
    Camera.getStatus[CtlBlueBalance] = 1;
    Camera.controlValues[CtlBlueBalance] = {10};
    Camera.controlValues[CtlRedBalance] = {15};

    Tick();

    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlBlueBalance), Get(CtlRedBalance)}));
    EXPECT_EQ(FaceSettings.BlueBalance, 125u);
    EXPECT_EQ(Position(IDC_BLUE), 50);
    EXPECT_EQ(FaceSettings.RedBalance, 15u);
    // 15 / 5 * 2 = 6.
    EXPECT_EQ(Position(IDC_RED), 6);
}

// The IR row belongs to the iris sensor, so under AGC the face sensor is asked for its exposure
// and nothing else.
TEST_F(CameraControlsTest, RefreshOnFaceReadsNoIrLevel)
{
    CameraSettings settings = BaseSettings();
    settings.Agc = 3;
    settings.WhiteBalance = 0;
    Open(Face, settings);
    Camera.controlValues[CtlShutter] = {50};

    Tick();

    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlShutter)}));
    // A frequency below the table's range is shown as its first entry, 1/4.
    EXPECT_EQ(Text(IDC_SHUTTER_BOX), L"1/4");  // 100 / 50 = 2, below every entry
}

// With both automatic modes off the record already holds what was sent, so the tick has nothing to
// ask. The copy is taken after opening, when the clock fields have been filled in.
TEST_F(CameraControlsTest, RefreshReadsNothingWithAgcOffAndManualWhiteBalance)
{
    CameraSettings settings = BaseSettings();
    settings.WhiteBalance = 0;
    Open(Iris, settings);
    const CameraSettings before = IrisSettings;

    Tick();

    EXPECT_TRUE(Camera.calls.empty());
    EXPECT_TRUE(SameRecord(IrisSettings, before));
}

// The preview can stop or start without this dialog's button being pressed. The tick brings
// ShownPreviewRunning and the caption into line with PreviewRunning in both directions.
TEST_F(CameraControlsTest, RefreshFollowsThePreviewStateForTheCaption)
{
    Open(Face, BaseSettings());

    PreviewRunning = 0;  // a capture was made behind the dialog
    Tick();
    EXPECT_EQ(ShownPreviewRunning, 0);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Preview");

    PreviewRunning = 1;
    Tick();
    EXPECT_EQ(ShownPreviewRunning, 1);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
}

// ---- No sensor selected ------------------------------------------------------------------------------

class NoSensorTest : public CameraControlsTest, public ::testing::WithParamInterface<int32_t> {};

// With a VideoSource that has no record, the dialog still opens, but the fill, the commands, the
// trackbars, the tick and Cancel must all do nothing.
TEST_P(NoSensorTest, TouchesNoRecordAndNoCamera)
{
    // A dialog opened before leaves nothing behind for this one to use.
    Open(Face, BaseSettings());
    CloseDialog();
    // Both records now hold known non-zero contents, so a stray write to either one shows up in
    // the comparison at the end.
    IrisSettings = BaseSettings();
    const CameraSettings iris = IrisSettings;
    const CameraSettings face = FaceSettings;

    VideoSource = GetParam();
    // The call list is not cleared after this opening, so the final check also covers it: not even
    // the shutter clock may be read.
    ASSERT_NO_FATAL_FAILURE(OpenDialog(IDD_CAMERA_CONTROLS, CameraControlsDialogProc));
    // These are the template's own texts. Seeing them shows that the fill stopped before it set
    // any caption.
    EXPECT_EQ(Caption(), L"Dialog");
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Button1");

    for (int id : {IDC_AGC_OFF, IDC_AGC_AVERAGE, IDC_AGC_CENTER, IDC_AGC_PEAK, IDC_MIRROR, IDC_INVERT, IDC_60HZ,
                   IDC_COMPRESSED_TX, IDC_AUTO_ACQUIRE, IDC_PREVIEW_OVERLAY, IDC_CAPTURE_TOGGLE,
                   IDC_AUTO_WHITE_BALANCE, IDC_FLASH_MANUAL, IDC_FLASH_SEMI_AUTO, IDC_FLASH_AUTO, IDC_PLAY_AUDIO,
                   IDC_AUTO_PLAY_AUDIO, IDC_LED_AUTO, IDC_LED_RED, IDC_LED_GREEN, IDC_LED_BLUE})
        Toggle(id);
    for (int trackbar : {IDC_BRIGHTNESS, IDC_SATURATION, IDC_SHARPNESS, IDC_CONTRAST, IDC_GAMMA, IDC_SHUTTER,
                         IDC_BLUE, IDC_RED, IDC_QUALITY, IDC_IR, IDC_FLASH_ILLUM, IDC_HOLD_TIME, IDC_VOLUME})
        Move(trackbar, 5);
    Tick();
    // Cancel must not restore or resend the snapshot left by the face dialog opened earlier.
    Command(IDCANCEL);

    EXPECT_TRUE(Camera.calls.empty()) << JoinLines(Camera.calls);
    EXPECT_TRUE(SameRecord(IrisSettings, iris));
    EXPECT_TRUE(SameRecord(FaceSettings, face));
    EXPECT_EQ(PreviewDirty, 0);
    // The capture button was among the controls toggled, yet the preview still runs and no capture
    // was requested.
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_EQ(CaptureRequested, 0);
}

// Numbers on both sides of the valid 0 and 1. No name generator is given, so GoogleTest numbers
// the cases; a name made from -1 would not be valid.
INSTANTIATE_TEST_SUITE_P(VideoSources, NoSensorTest, ::testing::Values(2, -1, 255));

}  // namespace
