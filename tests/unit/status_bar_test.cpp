// The frame-rate meter with injected tick counts, and what the real status bar and the main window show
// after a preview start, a preview frame and a still.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/status_bar.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/test_support.h"

#include <commctrl.h>

namespace {

DWORD FakeNow = 0;

DWORD WINAPI FakeTickCount()
{
    return FakeNow;
}

std::wstring StatusPart(int part)
{
    wchar_t text[StatusTextChars] = {};
    SendMessageW(StatusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    return text;
}

// Sizes that differ from each other, so that the fitted window tells which image was chosen.
constexpr uint32_t PreviewWidth = 400, PreviewHeight = 300;
constexpr uint32_t StillWidth = 320, StillHeight = 240;

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CreateTestMainWindow();
        TickCountSource = FakeTickCount;
        FakeNow = 0;
        // Only the sizes matter for the display routines; no pixel memory is needed.
        PreviewBuffer.Width = PreviewWidth;
        PreviewBuffer.Height = PreviewHeight;
        StillBuffer.Width = StillWidth;
        StillBuffer.Height = StillHeight;
        VideoSource = 0;
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        ResetProgramState();
    }

    // The image area of the main window: its client area above the status bar.
    static SIZE ImageArea()
    {
        RECT client{}, status{};
        GetClientRect(MainWindow, &client);
        GetClientRect(StatusBar, &status);
        return SIZE{client.right, client.bottom - status.bottom};
    }

    // A preview started at `reset` with `frames` frames at first, first + step, ... (unsigned, may wrap).
    static void RunPreview(DWORD reset, DWORD first, DWORD step, int frames)
    {
        FakeNow = reset;
        StartPreviewDisplay();
        for (int i = 0; i < frames; ++i) {
            FakeNow = first + static_cast<DWORD>(i) * step;
            OnPreviewFrame();
        }
    }
};

struct RateCase {
    const char* name;
    DWORD reset;       // tick of StartPreviewDisplay
    DWORD first;       // tick of the first frame
    DWORD step;        // ticks between frames
    int frames;
    const wchar_t* text;  // part 0 after the last frame
    int32_t head, tail;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class FrameRate : public StatusBarTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FrameRate, PartZeroAfterTheLastFrame)
{
    const RateCase& c = GetParam();
    RunPreview(c.reset, c.first, c.step, c.frames);
    EXPECT_EQ(StatusPart(0), std::wstring(c.text));
    EXPECT_EQ(FrameHead, c.head);
    EXPECT_EQ(FrameTail, c.tail);
}

// clang-format off
const RateCase RateCases[] = {
    // The first interval runs from the reset to the first frame.
    {"FirstFrameAfterReset",    5000,        5040,        0,  1,  L" Frame Rate: 25.0 fps",  1,  0},
    {"FirstFrameSlowStart",     0,           300,         0,  1,  L" Frame Rate: 3.3 fps",   1,  0},
    {"FirstFrameRoundsToOneDigit", 100,      107,         0,  1,  L" Frame Rate: 142.9 fps", 1,  0},
    {"SecondFrame",             0,           300,         25, 2,  L" Frame Rate: 6.2 fps",   2,  0},
    // 30 frames: 30 intervals, the oldest still the reset at 0 (30 / 390 ms).
    {"ThirtiethFrameStillFromReset", 0,      100,         10, 30, L" Frame Rate: 76.9 fps",  30, 0},
    // 31 frames: the reset has left the ring; frames 1..31 span 300 ms.
    {"ThirtyFirstFrameWithoutReset", 0,      100,         10, 31, L" Frame Rate: 100.0 fps", 0,  1},
    {"NewestBeforeOldestInRing", 0,          100,         10, 40, L" Frame Rate: 100.0 fps", 9,  10},
    // Head back at 30 with the tail at 0 after a full turn: still 30 intervals.
    {"SixtyFirstFrame",         0,           100,         10, 61, L" Frame Rate: 100.0 fps", 30, 0},
    {"EqualTicksFirstFrame",    700,         700,         0,  1,  L" Frame Rate: 0.0 fps",   1,  0},
    {"EqualTicksFullRing",      700,         700,         0,  45, L" Frame Rate: 0.0 fps",   14, 15},
    // The tick counter wraps between the reset and the first frame: 20 ms.
    {"WrapBeforeFirstFrame",    0xFFFFFFF0u, 0x00000004u, 0,  1,  L" Frame Rate: 50.0 fps",  1,  0},
    // Oldest entry (frame 10) at 0xFFFFFF87, newest (frame 40) at 0x00000149: 450 ms for 30 intervals.
    {"WrapInsideFullRing",      0xFFFFFE00u, 0xFFFFFF00u, 15, 40, L" Frame Rate: 66.7 fps",  9,  10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Ticks, FrameRate, ::testing::ValuesIn(RateCases),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(StatusBarTest, EveryPreviewFrameRewritesBothParts)
{
    Camera.controlValues[CtlTransferSize] = {921600};
    Camera.controlValues[CtlDistance] = {312};
    RunPreview(1000, 1040, 0, 1);
    EXPECT_EQ(StatusPart(0), L" Frame Rate: 25.0 fps");
    EXPECT_EQ(StatusPart(1), L" Transfer Size: 921600 bytes, Distance: 312mm");
    EXPECT_EQ(DisplayedImage, 2);

    Camera.calls.clear();
    Camera.controlValues[CtlTransferSize] = {460800};
    Camera.controlValues[CtlDistance] = {298};
    FakeNow = 1090;
    OnPreviewFrame();
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({Get(CtlTransferSize), Get(CtlDistance)}));
    EXPECT_EQ(StatusPart(0), L" Frame Rate: 22.2 fps");  // 2 intervals in 90 ms
    EXPECT_EQ(StatusPart(1), L" Transfer Size: 460800 bytes, Distance: 298mm");
}

struct TransferCase {
    const char* name;
    int32_t source;
    int32_t transfer, distance;
    bool readsFail;  // both reads fail and write nothing
    const wchar_t* text;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class TransferStatus : public StatusBarTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferStatus, PartOne)
{
    const TransferCase& c = GetParam();
    VideoSource = c.source;
    Camera.controlValues[CtlTransferSize] = {c.transfer};
    Camera.controlValues[CtlDistance] = {c.distance};
    if (c.readsFail)
        Camera.getStatus[CtlTransferSize] = Camera.getStatus[CtlDistance] = 1;
    UpdateTransferStatus();
    EXPECT_EQ(StatusPart(1), std::wstring(c.text));
    EXPECT_EQ(StatusPart(0), L"");  // the frame-rate part is not touched
    const std::vector<std::string> reads = c.source == 0 ? std::vector<std::string>{Get(CtlTransferSize), Get(CtlDistance)}
                                                         : std::vector<std::string>{Get(CtlTransferSize)};
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines(reads));
}

// clang-format off
const TransferCase TransferCases[] = {
    {"IrisWithDistance",      0, 1228800, 350, false, L" Transfer Size: 1228800 bytes, Distance: 350mm"},
    {"FaceWithoutDistance",   1, 230400,  350, false, L" Transfer Size: 230400 bytes"},
    {"SignedValues",          0, -5,      -1,  false, L" Transfer Size: -5 bytes, Distance: -1mm"},
    {"FailedReadsShowZero",   0, 77,      88,  true,  L" Transfer Size: 0 bytes, Distance: 0mm"},
    {"FaceFailedReadShowsZero", 1, 77,    88,  true,  L" Transfer Size: 0 bytes"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sources, TransferStatus, ::testing::ValuesIn(TransferCases),
                         [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

struct StillCase {
    const char* name;
    int32_t source;
    int32_t irisImageReady;
    int32_t displayed;
    LONG width, height;  // image area the window is fitted to
    const wchar_t* transferText;
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class StillDisplay : public StatusBarTest, public ::testing::WithParamInterface<StillCase> {};

TEST_P(StillDisplay, ShowsTheCaptureAndZeroRate)
{
    const StillCase& c = GetParam();
    VideoSource = c.source;
    Camera.controlValues[CtlTransferSize] = {1228800};
    Camera.controlValues[CtlDistance] = {275};
    RunPreview(0, 40, 40, 5);  // a live rate on display before the still
    ASSERT_EQ(StatusPart(0), L" Frame Rate: 25.0 fps");

    IrisImageReady = c.irisImageReady;
    FakeNow = 9000;
    ShowStill();
    EXPECT_EQ(DisplayedImage, c.displayed);
    const SIZE area = ImageArea();
    EXPECT_EQ(area.cx, c.width);
    EXPECT_EQ(area.cy, c.height);
    EXPECT_EQ(StatusPart(0), L" Frame Rate: 0.0 fps");
    EXPECT_EQ(StatusPart(1), std::wstring(c.transferText));
    EXPECT_EQ(FrameHead, 0);
    EXPECT_EQ(FrameTail, 0);
    EXPECT_EQ(FrameTicks[0], 9000u);
}

// clang-format off
const StillCase StillCases[] = {
    {"IrisImage",          0, 1, 3, 640,        480,         L" Transfer Size: 1228800 bytes, Distance: 275mm"},
    {"IrisCameraStill",    0, 0, 1, StillWidth, StillHeight, L" Transfer Size: 1228800 bytes, Distance: 275mm"},
    {"FaceCameraStill",    1, 0, 1, StillWidth, StillHeight, L" Transfer Size: 1228800 bytes"},
    {"FaceIrisImage",      1, 1, 3, 640,        480,         L" Transfer Size: 1228800 bytes"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Captures, StillDisplay, ::testing::ValuesIn(StillCases),
                         [](const ::testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

TEST_F(StatusBarTest, PreviewStartLeavesTheStatusBarAndTheCameraAlone)
{
    Camera.controlValues[CtlTransferSize] = {1228800};
    Camera.controlValues[CtlDistance] = {275};
    IrisImageReady = 1;
    ShowStill();
    Camera.calls.clear();

    FakeNow = 123456;
    StartPreviewDisplay();
    EXPECT_TRUE(Camera.calls.empty()) << JoinLines(Camera.calls);
    EXPECT_EQ(StatusPart(0), L" Frame Rate: 0.0 fps");
    EXPECT_EQ(StatusPart(1), L" Transfer Size: 1228800 bytes, Distance: 275mm");
    EXPECT_EQ(DisplayedImage, 2);
    const SIZE area = ImageArea();
    EXPECT_EQ(area.cx, static_cast<LONG>(PreviewWidth));
    EXPECT_EQ(area.cy, static_cast<LONG>(PreviewHeight));
    EXPECT_EQ(FrameHead, 0);
    EXPECT_EQ(FrameTail, 0);
    EXPECT_EQ(FrameTicks[0], 123456u);
}

TEST_F(StatusBarTest, PreviewStartResetsAMeterThatHadWrapped)
{
    RunPreview(0, 100, 10, 45);
    FakeNow = 5000;
    StartPreviewDisplay();
    FakeNow = 5020;
    OnPreviewFrame();
    EXPECT_EQ(StatusPart(0), L" Frame Rate: 50.0 fps");  // nothing of the earlier preview remains
    EXPECT_EQ(FrameHead, 1);
    EXPECT_EQ(FrameTail, 0);
}

TEST_F(StatusBarTest, PreviewFrameRepaintsOnlyTheImageRectangle)
{
    // Only a shown window collects an update region.
    ShowWindow(MainWindow, SW_SHOWNOACTIVATE);
    StartPreviewDisplay();
    UpdateWindow(MainWindow);
    UpdateWindow(ImageView);
    // A preview smaller than the view, so that the repainted rectangle is not the whole view.
    RECT view{};
    GetClientRect(ImageView, &view);
    ASSERT_GT(view.right, 150);
    ASSERT_GT(view.bottom, 100);
    PreviewBuffer.Width = 150;
    PreviewBuffer.Height = 100;
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(ImageView, &update, FALSE));
    ASSERT_FALSE(GetUpdateRect(MainWindow, &update, FALSE));
    OnPreviewFrame();
    EXPECT_FALSE(GetUpdateRect(MainWindow, &update, FALSE));  // the window itself is not repainted per frame
    ASSERT_TRUE(GetUpdateRect(ImageView, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 150);
    EXPECT_EQ(update.bottom, 100);
    ValidateRect(ImageView, nullptr);
}

TEST_F(StatusBarTest, StatusTextIsCutNotOverrun)
{
    wchar_t buffer[StatusTextChars + 8];
    for (wchar_t& c : buffer)
        c = L'#';
    const std::wstring longText(400, L'x');
    const int written = FormatStatusText(buffer, L" %ls", longText.c_str());
    EXPECT_EQ(buffer[StatusTextChars - 1], L'\0');
    EXPECT_EQ(std::wstring(buffer).size(), StatusTextChars - 1);
    EXPECT_EQ(written, static_cast<int>(StatusTextChars - 1));
    for (size_t i = StatusTextChars; i < StatusTextChars + 8; ++i)
        EXPECT_EQ(buffer[i], L'#') << "written beyond the buffer at " << i;
}

}  // namespace
