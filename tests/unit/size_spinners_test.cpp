// The twelve size and offset spinners of the Format and Resolution dialog, driven in-process: how they
// are created, every step with its limits and consequences, the arrow keys in a box, the change notices
// of the boxes, and the source height that follows the source width.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "dialogs/dialogs.h"
#include "dialogs/format_resolution.h"
#include "dialogs/size_spinners.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/dialog_driver.h"
#include "tests/unit/test_support.h"

namespace {

using Field = uint32_t CameraSettings::*;

// Both columns Custom at 640 x 480 from a 640 x 480 source, offsets 0, on a sensor of the given size.
CameraSettings CustomSettings(uint32_t maxWidth, uint32_t maxHeight)
{
    // Zero initialisation leaves the fields not set below at 0, the offsets among them, so a test
    // names just the fields it departs from.
    CameraSettings s{};
    s.MaxRes = 9;
    s.MaxWidth = maxWidth;
    s.MaxHeight = maxHeight;
    s.PreviewRes = s.StillRes = CustomResolution;
    // Source and destination start equal, so a destination has no room to grow and an offset has
    // none at all: source minus destination is 0. Cases that step up must widen the source or
    // shrink the destination first.
    s.PreviewResDestWidth = s.PreviewResSrcWidth = s.StillResDestWidth = s.StillResSrcWidth = 640;
    s.PreviewResDestHeight = s.PreviewResSrcHeight = s.StillResDestHeight = s.StillResSrcHeight = 480;
    s.PreviewFormat = FormatRgb24;
    s.StillFormat = FormatRgb8;
    s.PreviewZoom = s.StillZoom = 1;
    s.ShutterFrequency = 60;
    return s;
}

// The last UDN_DELTAPOS delta the dialog received, whoever sent it.
int LastDelta;
// Counts the UDN_DELTAPOS notices, so a test can tell one key press from a repeated or lost step;
// LastDelta alone would not show that.
int DeltaCount;

// Stands in front of the real dialog procedure: it notes the delta and then forwards the message
// unchanged, so the dialog under test behaves as it would without the recorder.
INT_PTR CALLBACK DeltaRecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message test has to come first, because lParam points to an NMHDR just for WM_NOTIFY;
    // for other messages the cast would read through an arbitrary value.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        // NMUPDOWN begins with the NMHDR, so once the code is known the same pointer can be read
        // as the larger structure.
        LastDelta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        ++DeltaCount;
    }
    return FormatDialogProc(dialog, message, wParam, lParam);
}

// Drives the real format dialog over a known record. The spinner ranges and the box texts are
// taken from IrisSettings while the dialog opens, so a test must adjust the record before it calls
// Open.
class SizeSpinners : public DialogDriver {
protected:
    void SetUp() override
    {
        DialogDriver::SetUp();
        VideoSource = 0;
        IrisSettings = CustomSettings(1280, 960);
        // Both are globals and outlive a test, so without this a test would start with the notices
        // of the one before.
        LastDelta = 0;
        DeltaCount = 0;
    }

    // The recording camera is reset after the dialog is up, so that Camera.calls holds just what
    // the steps under test send and can be compared exactly.
    void Open()
    {
        OpenDialog(IDD_FORMAT, DeltaRecordingProc);
        ResetRecordingCamera();
    }

    // Plays one key press into an edit box. The up-down control listens to its buddy's arrow keys
    // through UDS_ARROWKEYS, and SendDlgItemMessageW returns after the message is handled, so the
    // step is complete when Key returns.
    void Key(int box, WPARAM key)
    {
        SetFocus(GetDlgItem(dialog, box));
        SendDlgItemMessageW(dialog, box, WM_KEYDOWN, key, 1);
        // Carries what Windows puts in a real WM_KEYUP: repeat count 1, with the previous-state
        // and transition bits, 30 and 31, set.
        SendDlgItemMessageW(dialog, box, WM_KEYUP, key, 0xC0000001);
    }
};

// ---- Creation ----

struct CreationCase {
    int spinner;
    int box;
    int lower;
    // The full sensor dimension, for the offsets too. This is wider than what a step allows: with
    // source 1280 and destination 640 an offset step stops at 640 although the range says 1280.
    int upper;
    bool enabled;  // in a Custom column
};

// Checks class, style, buddy, range and enabling of each spinner. The two source height rows are
// disabled even in a Custom column, since that height follows the source width.
TEST_F(SizeSpinners, AreCreatedBesideTheirBoxesWithTheSensorRanges)
{
    const CreationCase cases[] = {
        {IDC_SPIN_PREVIEW_DEST_W, IDC_PREVIEW_DEST_W, 160, 1280, true},
        {IDC_SPIN_PREVIEW_DEST_H, IDC_PREVIEW_DEST_H, 120, 960, true},
        {IDC_SPIN_PREVIEW_SRC_W, IDC_PREVIEW_SRC_W, 160, 1280, true},
        {IDC_SPIN_PREVIEW_SRC_H, IDC_PREVIEW_SRC_H, 120, 960, false},
        {IDC_SPIN_PREVIEW_AOI_X, IDC_PREVIEW_AOI_X, 0, 1280, true},
        {IDC_SPIN_PREVIEW_AOI_Y, IDC_PREVIEW_AOI_Y, 0, 960, true},
        {IDC_SPIN_STILL_DEST_W, IDC_STILL_DEST_W, 160, 1280, true},
        {IDC_SPIN_STILL_DEST_H, IDC_STILL_DEST_H, 120, 960, true},
        {IDC_SPIN_STILL_SRC_W, IDC_STILL_SRC_W, 160, 1280, true},
        {IDC_SPIN_STILL_SRC_H, IDC_STILL_SRC_H, 120, 960, false},
        {IDC_SPIN_STILL_AOI_X, IDC_STILL_AOI_X, 0, 1280, true},
        {IDC_SPIN_STILL_AOI_Y, IDC_STILL_AOI_Y, 0, 960, true},
    };
    Open();
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.spinner);
        HWND spinner = GetDlgItem(dialog, c.spinner);
        ASSERT_NE(spinner, nullptr);
        wchar_t cls[32] = {};
        GetClassNameW(spinner, cls, 32);
        EXPECT_STREQ(cls, UPDOWN_CLASSW);
        const DWORD style = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | WS_CHILD | WS_VISIBLE;
        // The mask keeps just the required bits, so further style bits on the control do not fail
        // the test.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(spinner, GWL_STYLE)) & style, style);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spinner, UDM_GETBUDDY, 0, 0)), GetDlgItem(dialog, c.box));
        // No expected range contains -1, so a spinner that leaves the outputs unwritten fails the
        // comparisons below.
        int lower = -1, upper = -1;
        SendMessageW(spinner, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(Enabled(c.spinner), c.enabled);
        EXPECT_EQ(Enabled(c.box), c.enabled);
    }
    // Spinners come after every template control.
    HWND last = GetWindow(GetDlgItem(dialog, IDC_APPLY), GW_HWNDNEXT);
    // Sibling windows follow one another in creation order here, so the window after the Apply
    // button is the first spinner created. A template control added after Apply would break this
    // check.
    EXPECT_EQ(GetDlgCtrlID(last), IDC_SPIN_PREVIEW_DEST_W);
    // Creating them wrote nothing into the record: the boxes show what was stored.
    EXPECT_EQ(Text(IDC_PREVIEW_DEST_W), L"640");
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 640u);
}

// The limit is cut to 16 bits, not clamped to 65535, so a wider sensor can end up with a smaller
// upper end than a narrower one.
TEST_F(SizeSpinners, UpperEndIsTheLowSixteenBitsOfTheSensorLimit)
{
    IrisSettings.MaxWidth = 70000;  // 70000 - 65536
    Open();
    int lower = -1, upper = -1;
    SendDlgItemMessageW(dialog, IDC_SPIN_PREVIEW_DEST_W, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                        reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, 160);
    EXPECT_EQ(upper, 4464);
}

// ---- Steps ----

enum Pending { None = 0, Geometry = 1, AoiX = 2, AoiY = 4, Still = 8 };

// One override of a record field, given as a pointer to member so that a table row can name any
// 32-bit size or offset.
struct Setting {
    Field field;
    uint32_t value;
};

// One spinner step and its whole outcome: record, box texts, Apply button, pending flags, dirty
// flags and camera calls. Fields left unaffected are checked as well, by comparing the complete
// record.
struct StepCase {
    const char* name;
    uint32_t maxWidth, maxHeight;
    std::vector<Setting> settings;  // over the Custom 640 x 480 record
    int spinner;
    // Its sign gives the direction; its size does not scale the step. The row with delta 3 takes
    // height 472 to 480, one step of 8.
    int delta;
    int box;
    Field field;
    uint32_t expected;
    Field follower;  // source height, when it must follow
    uint32_t followerExpected;
    bool applyEnabled;
    // The exact set of Pending bits left after the step, so a flag raised without need fails as
    // much as a missing one.
    int pending;
    // Show whether the step was applied straight away: a still size step sets stillDirty to 1,
    // while a preview size step leaves both at 0 until Apply.
    int32_t previewDirty, stillDirty;
    std::vector<std::string> calls;
};

// Widths and X offsets move by 16, heights by 8, Y offsets by 4, and a step that would cross a
// limit is dropped whole, not shortened: height 124 - 8 = 116 is below 120, so 124 stays. Preview
// sizes wait for Apply, preview offsets go to the camera, still sizes are applied at once, and
// still offsets just raise the Still flag.
const StepCase StepCases[] = {
    {"preview destination width at its source: up makes no step (656 > 640)", 1280, 960, {},
     IDC_SPIN_PREVIEW_DEST_W, 1, IDC_PREVIEW_DEST_W, &CameraSettings::PreviewResDestWidth, 640, nullptr, 0,
     false, None, 0, 0, {}},
    {"preview destination width down: Apply enabled, preview keeps running", 1280, 960, {},
     IDC_SPIN_PREVIEW_DEST_W, -1, IDC_PREVIEW_DEST_W, &CameraSettings::PreviewResDestWidth, 624, nullptr, 0,
     true, Geometry, 0, 0, {}},
    {"destination width 160 stays", 1280, 960, {{&CameraSettings::PreviewResDestWidth, 160}},
     IDC_SPIN_PREVIEW_DEST_W, -1, IDC_PREVIEW_DEST_W, &CameraSettings::PreviewResDestWidth, 160, nullptr, 0,
     false, None, 0, 0, {}},
    {"destination height 124 stays", 1280, 960, {{&CameraSettings::PreviewResDestHeight, 124}},
     IDC_SPIN_PREVIEW_DEST_H, -1, IDC_PREVIEW_DEST_H, &CameraSettings::PreviewResDestHeight, 124, nullptr, 0,
     false, None, 0, 0, {}},
    {"destination height 128 down to 120", 1280, 960, {{&CameraSettings::PreviewResDestHeight, 128}},
     IDC_SPIN_PREVIEW_DEST_H, -1, IDC_PREVIEW_DEST_H, &CameraSettings::PreviewResDestHeight, 120, nullptr, 0,
     true, Geometry, 0, 0, {}},
    {"destination height up by 8 to its source", 1280, 960, {{&CameraSettings::PreviewResDestHeight, 472}},
     IDC_SPIN_PREVIEW_DEST_H, 3, IDC_PREVIEW_DEST_H, &CameraSettings::PreviewResDestHeight, 480, nullptr, 0,
     true, Geometry, 0, 0, {}},
    {"preview offset X 0: down makes no step", 1280, 960,
     {{&CameraSettings::PreviewResSrcWidth, 1280}},
     IDC_SPIN_PREVIEW_AOI_X, -1, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 0, nullptr, 0,
     false, None, 0, 0, {}},
    {"preview offset X reaches 640 and is sent at once", 1280, 960,
     {{&CameraSettings::PreviewResSrcWidth, 1280}, {&CameraSettings::PreviewAoiX, 624}},
     IDC_SPIN_PREVIEW_AOI_X, 1, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 640, nullptr, 0,
     false, None, 0, 0, {Set(CtlAoiX, 640)}},
    {"preview offset X stops at source minus destination", 1280, 960,
     {{&CameraSettings::PreviewResSrcWidth, 1280}, {&CameraSettings::PreviewAoiX, 640}},
     IDC_SPIN_PREVIEW_AOI_X, 1, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 640, nullptr, 0,
     false, None, 0, 0, {}},
    {"preview offset Y moves by 4 and is sent at once", 1280, 960,
     {{&CameraSettings::PreviewResSrcHeight, 960}, {&CameraSettings::PreviewAoiY, 8}},
     IDC_SPIN_PREVIEW_AOI_Y, -1, IDC_PREVIEW_AOI_Y, &CameraSettings::PreviewAoiY, 4, nullptr, 0,
     false, None, 0, 0, {Set(CtlAoiY, 4)}},
    {"preview source width 656 on 1280 x 960: height 492", 1280, 960, {},
     IDC_SPIN_PREVIEW_SRC_W, 1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 656,
     &CameraSettings::PreviewResSrcHeight, 492, true, Geometry, 0, 0, {}},
    {"preview source width 656 on 1280 x 1024: height 524", 1280, 1024, {},
     IDC_SPIN_PREVIEW_SRC_W, 1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 656,
     &CameraSettings::PreviewResSrcHeight, 524, true, Geometry, 0, 0, {}},
    {"preview source width 1264: height 948", 1280, 960, {{&CameraSettings::PreviewResSrcWidth, 1248}},
     IDC_SPIN_PREVIEW_SRC_W, 1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 1264,
     &CameraSettings::PreviewResSrcHeight, 948, true, Geometry, 0, 0, {}},
    {"preview source width down to 160: height 120", 1280, 960, {{&CameraSettings::PreviewResSrcWidth, 176}},
     IDC_SPIN_PREVIEW_SRC_W, -1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 160,
     &CameraSettings::PreviewResSrcHeight, 120, true, Geometry, 0, 0, {}},
    // 600 / 576 rounds down in single precision: 480 times it truncates to 499 where exact arithmetic gives 500.
    {"source height in single precision", 576, 600, {{&CameraSettings::PreviewResSrcWidth, 464}},
     IDC_SPIN_PREVIEW_SRC_W, 1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 480,
     &CameraSettings::PreviewResSrcHeight, 499, true, Geometry, 0, 0, {}},
    {"preview source width at MaxWidth: up makes no step", 1280, 960, {{&CameraSettings::PreviewResSrcWidth, 1280}},
     IDC_SPIN_PREVIEW_SRC_W, 1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 1280,
     &CameraSettings::PreviewResSrcHeight, 480, false, None, 0, 0, {}},
    {"source height spinner never steps", 1280, 960, {},
     IDC_SPIN_PREVIEW_SRC_H, 1, IDC_PREVIEW_SRC_H, &CameraSettings::PreviewResSrcHeight, 480, nullptr, 0,
     false, None, 0, 0, {}},
    {"still destination width down applies at once", 1280, 960, {},
     IDC_SPIN_STILL_DEST_W, -1, IDC_STILL_DEST_W, &CameraSettings::StillResDestWidth, 624, nullptr, 0,
     false, None, 0, 1, {}},
    {"still destination height down applies at once", 1280, 960, {},
     IDC_SPIN_STILL_DEST_H, -1, IDC_STILL_DEST_H, &CameraSettings::StillResDestHeight, 472, nullptr, 0,
     false, None, 0, 1, {}},
    {"still source width: height follows, applied at once", 1280, 960, {},
     IDC_SPIN_STILL_SRC_W, 1, IDC_STILL_SRC_W, &CameraSettings::StillResSrcWidth, 656,
     &CameraSettings::StillResSrcHeight, 492, false, None, 0, 1, {}},
    {"still offset X only marks the still as changed", 1280, 960, {{&CameraSettings::StillResSrcWidth, 1280}},
     IDC_SPIN_STILL_AOI_X, 1, IDC_STILL_AOI_X, &CameraSettings::StillAoiX, 16, nullptr, 0,
     false, Still, 0, 0, {}},
    {"still offset Y only marks the still as changed", 1280, 960, {{&CameraSettings::StillResSrcHeight, 960}},
     IDC_SPIN_STILL_AOI_Y, 1, IDC_STILL_AOI_Y, &CameraSettings::StillAoiY, 4, nullptr, 0,
     false, Still, 0, 0, {}},
    // Offset limits are differences of sizes; a source smaller than its destination leaves no room
    // rather than wrapping to a limit under which every increase would pass.
    {"offset with the source narrower than the destination", 1280, 960, {{&CameraSettings::PreviewResSrcWidth, 320}},
     IDC_SPIN_PREVIEW_AOI_X, 1, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 0, nullptr, 0,
     false, None, 0, 0, {}},
    {"still offset with the source lower than the destination", 1280, 960,
     {{&CameraSettings::StillResSrcHeight, 240}},
     IDC_SPIN_STILL_AOI_Y, 1, IDC_STILL_AOI_Y, &CameraSettings::StillAoiY, 0, nullptr, 0,
     false, None, 0, 0, {}},
    {"a stored offset near the top of 32 bits does not wrap round on an increase", 1280, 960,
     {{&CameraSettings::PreviewResSrcWidth, 1280}, {&CameraSettings::PreviewAoiX, 0xFFFFFFF8u}},
     IDC_SPIN_PREVIEW_AOI_X, 1, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 0xFFFFFFF8u, nullptr, 0,
     false, None, 0, 0, {}},
    // With no sensor size known the source keeps its own aspect ratio.
    {"source width step before any camera was opened, 4:3", 0, 0, {},
     IDC_SPIN_PREVIEW_SRC_W, -1, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 624,
     &CameraSettings::PreviewResSrcHeight, 468, true, Geometry, 0, 0, {}},
    {"source width step before any camera was opened, 16:9", 0, 0, {{&CameraSettings::StillResSrcHeight, 360}},
     IDC_SPIN_STILL_SRC_W, -1, IDC_STILL_SRC_W, &CameraSettings::StillResSrcWidth, 624,
     &CameraSettings::StillResSrcHeight, 351, false, None, 0, 1, {}},
    {"before any camera was opened an increase of a width has no room", 0, 0, {},
     IDC_SPIN_STILL_SRC_W, 1, IDC_STILL_SRC_W, &CameraSettings::StillResSrcWidth, 640,
     &CameraSettings::StillResSrcHeight, 480, false, None, 0, 0, {}},
};

// Folds the four change flags into one number. Each has its own bit, so a single comparison proves
// which are set and that the others are clear.
int PendingNow()
{
    return (PreviewGeometryChanged ? Geometry : 0) | (PreviewAoiXChanged ? AoiX : 0) |
           (PreviewAoiYChanged ? AoiY : 0) | (StillChanged ? Still : 0);
}

TEST_F(SizeSpinners, StepTable)
{
    for (const StepCase& c : StepCases) {
        SCOPED_TRACE(c.name);
        IrisSettings = CustomSettings(c.maxWidth, c.maxHeight);
        for (const Setting& s : c.settings)
            IrisSettings.*s.field = s.value;
        // These globals carry over from row to row: a still size step leaves StillDirty at 1,
        // which would fail the next row that expects 0.
        PreviewDirty = StillDirty = 0;
        Open();
        // Copied after Open, so that anything the opening dialog does to the record is not counted
        // as an effect of the step.
        CameraSettings expected = IrisSettings;
        expected.*c.field = c.expected;
        // A null pointer to member means that no height is checked separately. The row at MaxWidth
        // does name a follower, with the old 480, to prove that a refused width step leaves the
        // height alone.
        if (c.follower)
            expected.*c.follower = c.followerExpected;

        EXPECT_EQ(Step(c.spinner, c.delta), 1);  // the spinner's own change is always refused
        EXPECT_EQ(IrisSettings.*c.field, c.expected);
        if (c.follower) {
            EXPECT_EQ(IrisSettings.*c.follower, c.followerExpected);
            // The box is picked from the field, which works because the table uses just the
            // preview and still source heights as followers.
            EXPECT_EQ(Text(c.follower == &CameraSettings::PreviewResSrcHeight ? IDC_PREVIEW_SRC_H : IDC_STILL_SRC_H),
                      std::to_wstring(c.followerExpected));
        }
        // Comparing the bytes of the whole record catches a write to a field the row does not
        // mention, such as a size in the other column.
        EXPECT_EQ(std::memcmp(&IrisSettings, &expected, sizeof expected), 0) << "another field changed";
        // The boxes show signed numbers, so the stored offset 0xFFFFFFF8 is expected as -8.
        EXPECT_EQ(Text(c.box), std::to_wstring(static_cast<int32_t>(c.expected)));
        EXPECT_EQ(Enabled(IDC_APPLY), c.applyEnabled);
        EXPECT_EQ(ApplyEnabled, c.applyEnabled ? 1 : 0);
        EXPECT_EQ(PendingNow(), c.pending);
        EXPECT_EQ(PreviewDirty, c.previewDirty);
        EXPECT_EQ(StillDirty, c.stillDirty);
        EXPECT_EQ(Camera.calls, c.calls);
        // The step writes to a box itself and has that notice ignored. A flag left at 1 would
        // swallow the next change the user types.
        EXPECT_EQ(IgnoreNextEditChange, 0);
        CloseDialog();
    }
}

// The upper limit binds increases alone. Source and destination are equal here, so the limit is 0
// and the offset lies far above it, yet one step down by 16 passes: 0xFFFFFFF8 becomes 0xFFFFFFE8,
// sent to the camera as -24.
TEST_F(SizeSpinners, DecreasesOfAStoredOffsetNearTheTopStillWork)
{
    IrisSettings.PreviewAoiX = 0xFFFFFFF8u;
    Open();
    Step(IDC_SPIN_PREVIEW_AOI_X, -1);
    EXPECT_EQ(IrisSettings.PreviewAoiX, 0xFFFFFFE8u);
    EXPECT_EQ(Camera.calls, (std::vector<std::string>{Set(CtlAoiX, static_cast<int32_t>(0xFFFFFFE8u))}));
}

// An offset is normally sent on its own, but with a size change pending the camera would get an
// offset meant for a geometry it does not have yet. The step therefore applies everything
// together: PreviewDirty is set, no control is sent, and both Apply and the pending flags are
// cleared.
TEST_F(SizeSpinners, OffsetStepAfterAnUnappliedSizeChangeReconfiguresInstead)
{
    IrisSettings.PreviewResSrcWidth = 1280;
    Open();
    Step(IDC_SPIN_PREVIEW_DEST_W, -1);
    // Without a pending size change the offset would take the direct route and the checks below
    // would test something else, hence ASSERT.
    ASSERT_TRUE(Enabled(IDC_APPLY));
    Step(IDC_SPIN_PREVIEW_AOI_X, 1);
    EXPECT_EQ(IrisSettings.PreviewAoiX, 16u);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_TRUE(Camera.calls.empty());
    EXPECT_FALSE(Enabled(IDC_APPLY));
    EXPECT_EQ(PendingNow(), None);
}

// A still offset has no immediate effect and does not touch the Apply button, whichever state it
// is in. Its Still flag waits beside the preview's Geometry flag until OK applies both.
TEST_F(SizeSpinners, StillOffsetStepLeavesApplyAsItWasAndOkTakesItAlong)
{
    IrisSettings.StillResSrcWidth = 1280;
    Open();
    Step(IDC_SPIN_PREVIEW_DEST_W, -1);  // Apply enabled by a preview size step
    Step(IDC_SPIN_STILL_AOI_X, 1);
    EXPECT_TRUE(Enabled(IDC_APPLY));
    EXPECT_EQ(StillDirty, 0);
    EXPECT_EQ(PendingNow(), Geometry | Still);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(StillDirty, 1);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_EQ(IrisSettings.StillAoiX, 16u);
}

// The record takes the new width, 640 - 16 = 624, at the step itself; what waits for Apply is the
// reconfiguration, seen as PreviewDirty.
TEST_F(SizeSpinners, PreviewSizeStepWaitsForApply)
{
    Open();
    Step(IDC_SPIN_PREVIEW_DEST_W, -1);
    EXPECT_EQ(PreviewDirty, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_APPLY, BN_CLICKED), 0);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_FALSE(Enabled(IDC_APPLY));
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 624u);
}

// The handler must look at both the notification code and the control id: a click notice from a
// real spinner and a step from an unknown id each give 0, where a handled step gives 1.
TEST_F(SizeSpinners, OtherNotificationsAreLeftAlone)
{
    Open();
    NMHDR other{GetDlgItem(dialog, IDC_SPIN_PREVIEW_DEST_W), IDC_SPIN_PREVIEW_DEST_W, NM_CLICK};
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, IDC_SPIN_PREVIEW_DEST_W, reinterpret_cast<LPARAM>(&other)), 0);
    EXPECT_EQ(Step(1234, -1), 0);  // not one of the twelve
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 640u);
}

// ---- The arrow keys in a box ----

struct KeyCase {
    const char* name;
    uint32_t maxWidth, maxHeight;
    WPARAM key;
    // Just the sign is compared, since the step size comes from the dialog and not from the amount
    // the spinner reports.
    int expectedDeltaSign;
    uint32_t expectedWidth;
};

// Runs the whole path from key to box, up-down control, UDN_DELTAPOS, dialog and record. The
// direction follows the reported delta and not the key, so with the inverted range the up arrow
// takes 640 to 624.
TEST_F(SizeSpinners, ArrowKeysInABoxStepLikeTheSpinner)
{
    const KeyCase cases[] = {
        {"up", 1280, 960, VK_UP, 1, 656},
        {"down", 1280, 960, VK_DOWN, -1, 624},
        // Before any camera was opened the range is 160 to 0, inverted: the spinner reports the up arrow
        // with a negative delta, which makes a decrease.
        {"up with the inverted range", 0, 0, VK_UP, -1, 624},
        {"down with the inverted range", 0, 0, VK_DOWN, 1, 656},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        IrisSettings = CustomSettings(c.maxWidth, c.maxHeight);
        IrisSettings.PreviewResSrcWidth = 1280;  // room above the destination width
        Open();
        // Cleared after Open, so that the count covers the key press alone and not the previous
        // row or the creation of the dialog.
        DeltaCount = 0;
        Key(IDC_PREVIEW_DEST_W, c.key);
        // Key down and key up together must make one notice; a second would move the width by 32.
        EXPECT_EQ(DeltaCount, 1);
        EXPECT_EQ(LastDelta > 0 ? 1 : -1, c.expectedDeltaSign);
        EXPECT_EQ(IrisSettings.PreviewResDestWidth, c.expectedWidth);
        EXPECT_EQ(Text(IDC_PREVIEW_DEST_W), std::to_wstring(c.expectedWidth));
        CloseDialog();
    }
}

// ---- Change notices of the boxes ----

TEST_F(SizeSpinners, BoxChangeStoresTheNumberAndFlagsItsColumn)
{
    // Typing differs from stepping: a typed preview offset raises AoiX or AoiY and enables Apply,
    // where a spinner step would send it to the camera straight away.
    struct BoxCase {
        int box;
        Field field;
        int pending;
    };
    const BoxCase cases[] = {
        {IDC_PREVIEW_DEST_W, &CameraSettings::PreviewResDestWidth, Geometry},
        {IDC_PREVIEW_DEST_H, &CameraSettings::PreviewResDestHeight, Geometry},
        {IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, Geometry},
        {IDC_PREVIEW_SRC_H, &CameraSettings::PreviewResSrcHeight, Geometry},
        {IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, AoiX},
        {IDC_PREVIEW_AOI_Y, &CameraSettings::PreviewAoiY, AoiY},
        {IDC_STILL_DEST_W, &CameraSettings::StillResDestWidth, Still},
        {IDC_STILL_DEST_H, &CameraSettings::StillResDestHeight, Still},
        {IDC_STILL_SRC_W, &CameraSettings::StillResSrcWidth, Still},
        {IDC_STILL_SRC_H, &CameraSettings::StillResSrcHeight, Still},
        {IDC_STILL_AOI_X, &CameraSettings::StillAoiX, Still},
        {IDC_STILL_AOI_Y, &CameraSettings::StillAoiY, Still},
    };
    Open();
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.box);
        // Clears the pending flags and the Apply button left by the previous box, so that each row
        // sees the flag of its own box alone.
        ApplyChanges(dialog);
        // Must follow ApplyChanges, so that calls made by applying the previous row do not count
        // against this one.
        ResetRecordingCamera();
        ASSERT_FALSE(Enabled(IDC_APPLY));
        // Setting the text makes the edit control send its change notice, as typing does, before
        // the call returns. 4242 lies above both sensor limits, 1280 and 960, and is stored all
        // the same: typed numbers are not held to the step limits.
        SetDlgItemTextW(dialog, c.box, L"4242");
        EXPECT_EQ(IrisSettings.*c.field, 4242u);
        EXPECT_EQ(PendingNow(), c.pending);
        EXPECT_TRUE(Enabled(IDC_APPLY));
        EXPECT_TRUE(Camera.calls.empty());
    }
}

// The change notice still arrives, but the text gives no number, so the record keeps 640 and
// nothing is flagged for Apply.
TEST_F(SizeSpinners, BoxChangeThatIsNoNumberChangesNothing)
{
    Open();
    SetDlgItemTextW(dialog, IDC_PREVIEW_DEST_W, L"wide");
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 640u);
    EXPECT_EQ(PendingNow(), None);
    EXPECT_FALSE(Enabled(IDC_APPLY));
}

// IgnoreNextEditChange works once. The first change is skipped, leaving 500 in the box and 640 in
// the record, and the flag drops to 0; the same text set again is then stored, which shows that
// the flag alone held it back.
TEST_F(SizeSpinners, OneSwallowedNoticePerStep)
{
    Open();
    IgnoreNextEditChange = 1;
    SetDlgItemTextW(dialog, IDC_STILL_DEST_W, L"500");
    EXPECT_EQ(IrisSettings.StillResDestWidth, 640u);
    EXPECT_EQ(IgnoreNextEditChange, 0);
    SetDlgItemTextW(dialog, IDC_STILL_DEST_W, L"500");
    EXPECT_EQ(IrisSettings.StillResDestWidth, 500u);
}

// ---- The source height rule on its own ----

TEST(SourceHeightRule, SinglePrecisionTruncated)
{
    struct RuleCase {
        uint32_t maxWidth, maxHeight, width, height;
    };
    const RuleCase cases[] = {
        {1280, 960, 656, 492},
        {1280, 960, 1264, 948},
        {1280, 960, 160, 120},
        {1280, 1024, 656, 524},
        {576, 600, 480, 499},  // exact arithmetic would give 500
        {464, 960, 464, 959},  // even the full width falls one short
        {1280, 0, 656, 0},
        {0, 960, 656, 0},  // no aspect to follow
        {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},  // beyond 32 bits
    };
    // The message prints the three inputs, because a failure in this loop would otherwise not tell
    // which row it came from.
    for (const RuleCase& c : cases)
        EXPECT_EQ(SourceHeightFor(c.maxWidth, c.maxHeight, c.width), c.height)
            << c.maxWidth << " x " << c.maxHeight << " at " << c.width;
}

}  // namespace
