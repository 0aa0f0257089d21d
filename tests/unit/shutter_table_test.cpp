// The shutter speed table: how it is built from the camera's clock, how exposures are placed on it, and
// the Shutter trackbar and box of a real Camera Controls dialog driven in-process.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/controls.h"
#include "dialogs/dialogs.h"
#include "dialogs/shutter_table.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/dialog_driver.h"
#include "tests/unit/test_support.h"

namespace {

std::vector<int32_t> TableEntries()
{
    return std::vector<int32_t>(ShutterTable, ShutterTable + ShutterCount);
}

std::vector<int32_t> Range(int32_t first, int32_t last)
{
    std::vector<int32_t> out;
    for (int32_t x = first; x <= last; ++x)
        out.push_back(x);
    return out;
}

struct ClockCase {
    const char* name;
    int32_t clock;
    int32_t count;
    std::vector<int32_t> head;  // the first entries
    std::vector<int32_t> tail;  // the last entries
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class BuildShutterTableTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(BuildShutterTableTest, GivesTheListedExposures)
{
    const ClockCase& c = GetParam();
    // Leftovers of a previous, larger table must not count.
    BuildShutterTable(100000);
    BuildShutterTable(c.clock);

    ASSERT_EQ(ShutterCount, c.count);
    const std::vector<int32_t> entries = TableEntries();
    ASSERT_GE(entries.size(), c.head.size());
    ASSERT_GE(entries.size(), c.tail.size());
    EXPECT_EQ(std::vector<int32_t>(entries.begin(), entries.begin() + c.head.size()), c.head);
    EXPECT_EQ(std::vector<int32_t>(entries.end() - c.tail.size(), entries.end()), c.tail);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1], entries[i]) << "entries must rise strictly, at index " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, BuildShutterTableTest,
    ::testing::Values(
        ClockCase{"Zero", 0, 0, {}, {}},
        // The first rounded value, 0, equals the starting previous value.
        ClockCase{"One", 1, 0, {}, {}},
        // 2/4 + 0.5 is exactly 1: rounding half up keeps x = 4.
        ClockCase{"Two", 2, 2, {4, 5}, {4, 5}},
        ClockCase{"Three", 3, 1, {4}, {4}},
        // The repeat at x = 5 leaves shutter value 0: no second phase.
        ClockCase{"Four", 4, 1, {4}, {4}},
        // The repeat at x = 5 leaves shutter value 1: the second phase adds the clock itself.
        ClockCase{"Eight", 8, 2, {4, 8}, {4, 8}},
        ClockCase{"Ten", 10, 3, {4, 5, 10}, {4, 5, 10}},
        ClockCase{"Hundred", 100, 16, {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 17, 20, 25, 33, 50, 100},
                  {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 17, 20, 25, 33, 50, 100}},
        ClockCase{"Thousand", 1000, 59, {4, 5, 6, 7}, {167, 200, 250, 333, 500, 1000}},
        // 512 entries fill up long before the fastest exposures.
        ClockCase{"HundredThousand", 100000, 512, {4, 5, 6, 7}, {820, 826, 833, 840, 847, 855}},
        ClockCase{"Largest", INT32_MAX, 512, Range(4, 515), Range(4, 515)},
        // A clock above 2^31 arrives as a negative signed number: the rounding truncates toward zero,
        // the table stays bounded and the second phase never starts.
        ClockCase{"Negative", -100, 9, Range(4, 12), Range(4, 12)},
        // -10/5 + 0.5 = -1.5 truncates to -1, a new value; rounding down would repeat -2 and stop at 4.
        ClockCase{"NegativeTen", -10, 2, {4, 5}, {4, 5}},
        ClockCase{"Smallest", INT32_MIN, 512, Range(4, 515), Range(4, 515)}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

struct FindCase {
    int32_t value;
    int32_t position;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << "value " << c.value; }

class FindShutterPositionTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindShutterPositionTest, OnTheClockHundredTable)
{
    BuildShutterTable(100);  // 4 .. 12, 14, 17, 20, 25, 33, 50, 100
    EXPECT_EQ(FindShutterPosition(GetParam().value), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Values, FindShutterPositionTest,
                         ::testing::Values(FindCase{4, 0}, FindCase{3, 0}, FindCase{0, 0}, FindCase{-5, 0},
                                           FindCase{INT32_MIN, 0}, FindCase{13, 9}, FindCase{14, 9},
                                           FindCase{15, 10}, FindCase{60, 15}, FindCase{100, 15},
                                           // Above every entry: the count, which indexes no entry.
                                           FindCase{101, 16}, FindCase{INT32_MAX, 16}));

TEST(FindShutterPosition, EmptyTableGivesZero)
{
    BuildShutterTable(1);
    EXPECT_EQ(FindShutterPosition(60), 0);
    EXPECT_EQ(FindShutterPosition(-1), 0);
}

// The Shutter row of a real dialog, on the iris camera.
class ShutterControlsTest : public DialogDriver {
protected:
    void SetUp() override
    {
        DialogDriver::SetUp();
        VideoSource = 0;
        IrisSettings.ShutterFrequency = 60;
    }

    // Opens the dialog with the camera reporting this shutter clock.
    void Open(int32_t clock)
    {
        Camera.controlValues[CtlShutterClock] = {clock};
        OpenDialog(IDD_CAMERA_CONTROLS, CameraControlsDialogProc);
        Camera.calls.clear();
    }

    LRESULT Trackbar(UINT message) { return SendDlgItemMessageW(dialog, IDC_SHUTTER, message, 0, 0); }
    std::wstring Box() const { return Text(IDC_SHUTTER_BOX); }

    // Moves the Shutter trackbar as the user would, ending the drag where it stops.
    void Move(int32_t position, WORD code = TB_THUMBPOSITION) { DialogDriver::Move(IDC_SHUTTER, position, code); }
};

TEST_F(ShutterControlsTest, FillPlacesTheStoredExposureOnTheTable)
{
    Open(100);

    EXPECT_EQ(IrisSettings.PreviewShutterClock, 100u);
    EXPECT_EQ(IrisSettings.PreviewShutter, 1u);  // 100 / 60
    EXPECT_EQ(IrisSettings.ShutterFrequency, 60u);
    EXPECT_EQ(ShutterCount, 16);
    EXPECT_EQ(Trackbar(TBM_GETRANGEMIN), 0);
    EXPECT_EQ(Trackbar(TBM_GETRANGEMAX), 15);
    EXPECT_EQ(Trackbar(TBM_GETPAGESIZE), 1);
    // 60 lies between 50 and 100: the next larger entry is shown, the record keeps its own exposure.
    EXPECT_EQ(Trackbar(TBM_GETPOS), 15);
    EXPECT_EQ(Box(), L"1/100");
}

TEST_F(ShutterControlsTest, MoveStoresSendsAndShowsTheEntry)
{
    IrisSettings.StillShutterClock = 5000;
    Open(100);

    Move(9);

    EXPECT_EQ(IrisSettings.ShutterFrequency, 14u);
    EXPECT_EQ(IrisSettings.PreviewShutter, 7u);  // 100 / 14
    EXPECT_EQ(IrisSettings.StillShutterClock, 0u);
    EXPECT_EQ(Box(), L"1/14");
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlShutter, 7)}));
}

TEST_F(ShutterControlsTest, EveryStepCodeActsButEndOfTracking)
{
    Open(100);
    for (WORD code : {TB_LINEUP, TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_THUMBPOSITION, TB_THUMBTRACK, TB_TOP,
                      TB_BOTTOM}) {
        Camera.calls.clear();
        Move(3, code);
        EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlShutter, 14)})) << "code " << code;  // 100 / 7
    }

    Camera.calls.clear();
    Move(0, TB_ENDTRACK);
    EXPECT_TRUE(Camera.calls.empty());
    EXPECT_EQ(IrisSettings.ShutterFrequency, 7u);
    EXPECT_EQ(Box(), L"1/7");
}

TEST_F(ShutterControlsTest, StoredExposureShorterThanEveryEntryShowsItself)
{
    IrisSettings.ShutterFrequency = 1000;
    Open(100);

    EXPECT_EQ(FindShutterPosition(1000), ShutterCount);
    EXPECT_EQ(Trackbar(TBM_GETPOS), 15);  // clamped to the last entry
    EXPECT_EQ(Box(), L"1/1000");
    EXPECT_EQ(IrisSettings.PreviewShutter, 0u);
}

TEST_F(ShutterControlsTest, ZeroFrequencyIsNeverADivisor)
{
    IrisSettings.ShutterFrequency = 0;
    IrisSettings.PreviewShutter = 33;
    Open(100);

    EXPECT_EQ(IrisSettings.PreviewShutter, 33u);  // kept, not recomputed
    EXPECT_EQ(Trackbar(TBM_GETPOS), 0);
    EXPECT_EQ(Box(), L"");

    // Choosing an exposure repairs the record.
    Move(15);
    EXPECT_EQ(IrisSettings.ShutterFrequency, 100u);
    EXPECT_EQ(IrisSettings.PreviewShutter, 1u);
    EXPECT_EQ(Box(), L"1/100");
}

TEST_F(ShutterControlsTest, EmptyTableGivesAnEmptyRangeAndIgnoresMoves)
{
    IrisSettings.StillShutterClock = 5000;
    Open(1);

    EXPECT_EQ(ShutterCount, 0);
    EXPECT_EQ(Box(), L"1/60");  // no entry to show: the stored exposure itself
    EXPECT_EQ(IrisSettings.PreviewShutter, 0u);

    Move(0);
    EXPECT_TRUE(Camera.calls.empty());
    EXPECT_EQ(IrisSettings.ShutterFrequency, 60u);
    EXPECT_EQ(IrisSettings.StillShutterClock, 5000u);
    EXPECT_EQ(Box(), L"1/60");
}

TEST_F(ShutterControlsTest, PositionPastTheTableChangesNothing)
{
    Open(100);
    const CameraSettings before = IrisSettings;

    for (int32_t position : {16, 511, -1}) {
        MoveShutter(dialog, position);
        EXPECT_TRUE(Camera.calls.empty()) << position;
        EXPECT_EQ(IrisSettings.ShutterFrequency, before.ShutterFrequency) << position;
        EXPECT_EQ(IrisSettings.PreviewShutter, before.PreviewShutter) << position;
        EXPECT_EQ(Box(), L"1/100") << position;
    }
}

TEST_F(ShutterControlsTest, FailedClockReadKeepsTheLastClock)
{
    IrisSettings.PreviewShutterClock = 1000;
    Camera.getStatus[CtlShutterClock] = 1;
    Open(100);

    EXPECT_EQ(IrisSettings.PreviewShutterClock, 1000u);
    EXPECT_EQ(ShutterCount, 59);
    EXPECT_EQ(IrisSettings.PreviewShutter, 16u);  // 1000 / 60
    EXPECT_EQ(Box(), L"1/63");
}

TEST_F(ShutterControlsTest, ClockAboveTwoToThe31IsDividedUnsigned)
{
    Open(-100);  // the camera reports 4294967196

    EXPECT_EQ(IrisSettings.PreviewShutterClock, 4294967196u);
    EXPECT_EQ(IrisSettings.PreviewShutter, 4294967196u / 60u);
    EXPECT_EQ(ShutterCount, 9);
    EXPECT_EQ(Box(), L"1/60");  // above every entry 4 .. 12

    Move(8);
    EXPECT_EQ(IrisSettings.ShutterFrequency, 12u);
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Set(CtlShutter, static_cast<int32_t>(4294967196u / 12u))}));
}

struct ReadBackCase {
    const char* name;
    int32_t clock;
    int32_t status;   // of the CtlShutter read
    int32_t shutter;  // value the camera answers
    int32_t position; // trackbar afterwards
    const wchar_t* box;
};
void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ShutterReadBackTest : public ShutterControlsTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ShutterReadBackTest, FollowsTheCameraWithoutTouchingTheRecord)
{
    const ReadBackCase& c = GetParam();
    IrisSettings.Agc = 1;
    Open(c.clock);
    const CameraSettings before = IrisSettings;
    Camera.controlValues[CtlShutter] = {c.shutter};
    Camera.getStatus[CtlShutter] = c.status;

    Tick();

    EXPECT_EQ(Camera.calls.front(), Get(CtlShutter));
    EXPECT_EQ(Trackbar(TBM_GETPOS), c.position);
    EXPECT_EQ(Box(), c.box);
    EXPECT_EQ(IrisSettings.ShutterFrequency, before.ShutterFrequency);
    EXPECT_EQ(IrisSettings.PreviewShutter, before.PreviewShutter);
    EXPECT_EQ(IrisSettings.PreviewShutterClock, before.PreviewShutterClock);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShutterReadBackTest,
    ::testing::Values(
        // 100 / 7 = 14, entry 9.
        ReadBackCase{"Measured", 100, 0, 7, 9, L"1/14"},
        // 100 / 3 = 33 sits exactly on an entry.
        ReadBackCase{"OnAnEntry", 100, 0, 3, 13, L"1/33"},
        // An exposure longer than a second, 100 / 200 = 0: the slowest entry.
        ReadBackCase{"LongerThanASecond", 100, 0, 200, 0, L"1/4"},
        // Shorter than every entry of a full table: the measured exposure itself, the trackbar clamped.
        ReadBackCase{"PastTheTable", 100000, 0, 1, 511, L"1/100000"},
        // Nothing to show: the fill's position 15 and "1/100" stay.
        ReadBackCase{"ZeroShutter", 100, 0, 0, 15, L"1/100"},
        ReadBackCase{"NegativeShutter", 100, 0, -5, 15, L"1/100"},
        ReadBackCase{"FailedRead", 100, 1, 7, 15, L"1/100"}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

TEST_F(ShutterControlsTest, NoReadBackWithAgcOff)
{
    Open(100);
    Camera.controlValues[CtlShutter] = {7};
    Tick();
    EXPECT_TRUE(CallsStartingWith(Get(CtlShutter)).empty());
    EXPECT_EQ(Trackbar(TBM_GETPOS), 15);
}

TEST_F(ShutterControlsTest, ReadBackUsesTheTableOfTheLastRefresh)
{
    IrisSettings.Agc = 2;
    Open(100);
    Camera.controlValues[CtlShutterClock] = {1000};
    Camera.controlValues[CtlShutter] = {7};

    Tick();

    EXPECT_TRUE(CallsStartingWith(Get(CtlShutterClock)).empty());
    EXPECT_EQ(ShutterCount, 16);
    EXPECT_EQ(Box(), L"1/14");
}

}  // namespace
