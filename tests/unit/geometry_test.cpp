// Window geometry: the image-area clamps, fitting the main window to an image, laying out its children and
// placing a settings dialog beside it, with the screen measures set by each test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/geometry.h"
#include "app/main_window.h"
#include "tests/unit/test_support.h"

namespace {

// ---- ClampImageArea ------------------------------------------------------------------------------------

struct ClampCase {
    // GoogleTest builds the test's name from this, so it must be unique in its table and hold no
    // spaces or punctuation.
    const char* name;
    int32_t screenWidth, screenHeight, taskbar;
    int32_t left, top;  // the window's outer top-left corner
    // The image size asked for, before the minimum of 280 x 120 is applied.
    int32_t width, height;
    int32_t expectedWidth, expectedHeight;
};
// GoogleTest finds this by argument type, so it has to stay in the type's own namespace. A failing
// case then prints its name rather than its raw bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class ClampCases : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampCases, ImageArea)
{
    const ClampCase& c = GetParam();
    // The screen measures are globals rather than arguments of ClampImageArea. Each case sets all
    // three, so no case depends on the one before it.
    ScreenWidth = c.screenWidth;
    ScreenHeight = c.screenHeight;
    TaskbarHeight = c.taskbar;
    const RECT outer{c.left, c.top, c.left + 300, c.top + 250};  // only the corner counts
    // Taken off the room to the right of the corner: 1024 - 40 - 16 leaves 968 for the image.
    constexpr int32_t frameWidth = 16;
    // Taken off the room below the corner together with the taskbar: 768 - 40 - 40 - 82 leaves
    // 606.
    constexpr int32_t extraHeight = 82;
    const ImageAreaLimits area = ClampImageArea(outer, frameWidth, extraHeight, c.width, c.height);
    // The screen limit is applied after the minimum and wins. With the corner at x = 900 the room
    // is 1024 - 900 - 16 = 108, and the width stays at 108 instead of going back to 280.
    EXPECT_EQ(area.width, c.expectedWidth);
    // The result has no lower bound: with the corner at y = 700 it is 768 - 40 - 700 - 82 = -54.
    EXPECT_EQ(area.height, c.expectedHeight);
}

// Frame 16 wide, 82 of caption, menu, borders and status bar.
// clang-format off
const ClampCase ClampCasesTable[] = {
    // name                         screenW screenH taskbar left top  width  height  expW  expH
    {"SmallPreviewGetsTheMinimum",  1024,   768,    40,     40,  40,  160,   120,    280,  120},
    {"TinyImageGetsTheMinimum",     1024,   768,    40,     40,  40,  0,     0,      280,  120},
    {"VgaFits",                     1024,   768,    40,     40,  40,  640,   480,    640,  480},
    {"LargeStillClampedBothWays",   1024,   768,    40,     40,  40,  2560,  1920,   968,  606},
    {"RightEdgeExactFit",           1024,   768,    40,     40,  40,  968,   480,    968,  480},
    {"RightEdgeOnePixelOver",       1024,   768,    40,     40,  40,  969,   480,    968,  480},
    {"BottomExactFit",              1024,   768,    40,     40,  40,  640,   606,    640,  606},
    {"BottomOnePixelOver",          1024,   768,    40,     40,  40,  640,   607,    640,  606},
    {"NoTaskbar",                   1024,   768,    0,      40,  40,  640,   1000,   640,  646},
    {"FarRightNoMinimumAgain",      1024,   768,    40,     900, 40,  640,   480,    108,  480},
    {"LowNoMinimumAgain",           1024,   768,    40,     40,  600, 640,   480,    640,  46},
    {"OffScreenGoesNegative",       1024,   768,    40,     40,  700, 640,   480,    640,  -54},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Clamps, ClampCases, ::testing::ValuesIn(ClampCasesTable),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

// ---- DialogPosition ------------------------------------------------------------------------------------

struct DialogCase {
    const char* name;
    // Outer rectangle in screen coordinates. DialogPlacement gives the real main window this same
    // rectangle, so a new row needs a size that window can take.
    RECT parent;
    int32_t dialogWidth, dialogHeight;
    int32_t expectedX, expectedY;
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// Screen 1024 x 768, taskbar 40.
// clang-format off
const DialogCase DialogCasesTable[] = {
    // name                        parent (l, t, r, b)      dw   dh   x    y
    {"RightOfTheWindow",           {100, 50, 400, 300},     300, 200, 400, 50},
    {"RightOneShortOfTheEdge",     {100, 50, 723, 300},     300, 200, 723, 50},
    {"ExactFitDoesNotGoRight",     {500, 50, 724, 300},     300, 200, 200, 50},
    {"LeftOfTheWindow",            {400, 50, 900, 300},     300, 200, 100, 50},
    {"LeftNeedsMoreThanTheWidth",  {300, 50, 900, 300},     300, 200, 0,   50},
    {"MoreRoomLeftGoesToZero",     {250, 50, 900, 300},     300, 200, 0,   50},
    {"MoreRoomRightEndsAtTheEdge", {100, 50, 800, 300},     300, 200, 724, 50},
    {"EqualRoomEndsAtTheEdge",     {124, 50, 900, 300},     300, 200, 724, 50},
    {"BottomExactFitStaysLevel",   {100, 528, 400, 700},    300, 200, 400, 528},
    {"NearTheBottomIsRaised",      {100, 600, 400, 700},    300, 200, 400, 528},
    {"NeverAboveTheScreenTop",     {100, 100, 400, 300},    300, 800, 400, 0},
};
// clang-format on

class DialogCases : public ::testing::TestWithParam<DialogCase> {
protected:
    // The expected positions in the table hold for these three values alone.
    void SetUp() override
    {
        ScreenWidth = 1024;
        ScreenHeight = 768;
        TaskbarHeight = 40;
    }
};

TEST_P(DialogCases, Position)
{
    const DialogCase& c = GetParam();
    // The dialog's own position does not matter, only its size.
    const RECT dialog{333, 444, 333 + c.dialogWidth, 444 + c.dialogHeight};
    // The right side is taken while the dialog ends short of the screen edge: 723 + 300 = 1023
    // fits, but 724 + 300 = 1024 does not. It then goes to the left, at 500 - 300 = 200.
    const POINT at = DialogPosition(c.parent, dialog);
    // When neither side has enough room, the larger one decides. With 250 on the left and 1024 -
    // 900 = 124 on the right, x is 0; with 100 against 224 the dialog ends at the right edge, at
    // 1024 - 300 = 724. A tie also gives 724.
    EXPECT_EQ(at.x, c.expectedX);
    // The dialog's bottom may reach 768 - 40 = 728, so a height of 200 allows y up to 528. A
    // height of 800 would give -72, which is raised to 0.
    EXPECT_EQ(at.y, c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Placement, DialogCases, ::testing::ValuesIn(DialogCasesTable),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// ---- The real main window ------------------------------------------------------------------------------

// Records what the main window and the view receive while a test runs.
WNDPROC OriginalMainProc;
WNDPROC OriginalViewProc;
int MainWindowMoves;
// Client sizes as packed in WM_SIZE, width in the low word and height in the high word.
// ViewSizeTypes holds the matching wParam at the same index.
std::vector<LPARAM> ViewSizes;
std::vector<WPARAM> ViewSizeTypes;

// A window procedure has no argument for test state, which is why the counters and the saved
// procedures are globals.
LRESULT CALLBACK RecordingMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // SetWindowPos sends this message even when the size stays the same, so a count of zero shows
    // that the main window was left alone, not merely that it kept its size.
    if (message == WM_WINDOWPOSCHANGING)
        ++MainWindowMoves;
    return CallWindowProcW(OriginalMainProc, window, message, wParam, lParam);
}

LRESULT CALLBACK RecordingViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        ViewSizes.push_back(lParam);
        ViewSizeTypes.push_back(wParam);
    }
    // Passing the message on keeps the view working as usual while it is recorded.
    return CallWindowProcW(OriginalViewProc, window, message, wParam, lParam);
}

class MainWindowGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the screen measures come last, so that neither the reset nor the
        // window's creation can replace them.
        ResetProgramState();
        CreateTestMainWindow();
        // Smaller than the display, so that the platform never has to limit a window itself.
        ScreenWidth = 1000;
        ScreenHeight = 700;
        TaskbarHeight = 40;
    }
    void TearDown() override
    {
        // Puts the procedures back while both windows still exist. It runs here so that a test
        // left early by a failed ASSERT is covered too.
        StopRecording();
        DestroyTestMainWindow();
        ResetProgramState();
    }

    // Call this after the test has arranged its window, and once per test: a second call would
    // save the recording procedures as the originals, and they would then call themselves without
    // end.
    void StartRecording()
    {
        MainWindowMoves = 0;
        ViewSizes.clear();
        ViewSizeTypes.clear();
        OriginalMainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingMainProc)));
        OriginalViewProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(ImageView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingViewProc)));
    }
    void StopRecording()
    {
        // Null when the test did not record, and then there is nothing to put back.
        if (OriginalMainProc)
            SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OriginalMainProc));
        if (OriginalViewProc)
            SetWindowLongPtrW(ImageView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OriginalViewProc));
        // Cleared so that the next test's TearDown does not install a procedure left from this
        // one.
        OriginalMainProc = nullptr;
        OriginalViewProc = nullptr;
    }

    static RECT Outer(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    // The image area: the main window's client area above the status bar.
    static SIZE ImageArea()
    {
        RECT client{}, status{};
        GetClientRect(MainWindow, &client);
        GetClientRect(StatusBar, &status);
        // A client rectangle starts at 0, 0, so its right and bottom are its width and height.
        return SIZE{client.right, client.bottom - status.bottom};
    }
    static void MoveMainWindow(int x, int y)
    {
        // SWP_NOSIZE makes the two zero sizes ignored.
        SetWindowPos(MainWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

TEST_F(MainWindowGeometry, StartsWithTheMinimumImageArea)
{
    const SIZE area = ImageArea();
    EXPECT_EQ(area.cx, 280);
    EXPECT_EQ(area.cy, 120);
}

struct FitCase {
    const char* name;
    int x, y;  // main window's corner
    int32_t width, height;
    // expected image area; 0 means "up to the screen's right edge / TaskbarHeight above its bottom"
    int32_t areaWidth, areaHeight;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class FitCases : public MainWindowGeometry, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitCases, ImageAreaAndCorner)
{
    const FitCase& c = GetParam();
    // The move comes first, since the corner decides how much room the image has.
    MoveMainWindow(c.x, c.y);
    FitWindowToImage(c.width, c.height);
    const RECT outer = Outer(MainWindow);
    EXPECT_EQ(outer.left, c.x);  // the corner never moves
    EXPECT_EQ(outer.top, c.y);
    const SIZE area = ImageArea();
    // The frame's thickness depends on the platform, so a clamped width is checked by where the
    // window ends, not by a number of pixels.
    if (c.areaWidth)
        EXPECT_EQ(area.cx, c.areaWidth);
    else
        EXPECT_EQ(outer.right, ScreenWidth);
    if (c.areaHeight)
        EXPECT_EQ(area.cy, c.areaHeight);
    else
        EXPECT_EQ(outer.bottom, ScreenHeight - TaskbarHeight);
    // The view fills the image area exactly.
    const RECT view = Outer(ImageView);
    POINT origin{0, 0};
    // GetWindowRect gives screen coordinates, so the client area's corner is converted to match.
    ClientToScreen(MainWindow, &origin);
    EXPECT_EQ(view.left, origin.x);
    EXPECT_EQ(view.top, origin.y);
    EXPECT_EQ(view.right - view.left, area.cx);
    EXPECT_EQ(view.bottom - view.top, area.cy);
}

// clang-format off
const FitCase FitCasesTable[] = {
    // name                      x    y    width  height  areaW  areaH
    {"SmallPreviewIsWidened",    40,  40,  160,   120,    280,   120},
    {"Vga",                      40,  40,  640,   480,    640,   480},
    {"LargeStillToTheEdges",     40,  40,  2560,  1920,   0,     0},
    {"WideImageToTheRightEdge",  40,  40,  2000,  200,    0,     200},
    {"TallImageAboveTheTaskbar", 40,  40,  400,   1000,   400,   0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fits, FitCases, ::testing::ValuesIn(FitCasesTable),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowGeometry, FarRightWindowGetsLessThanTheMinimumWidth)
{
    // From here to the right edge are 1000 - 760 = 240 pixels, frame included, which is already
    // below the minimum of 280.
    MoveMainWindow(760, 40);
    FitWindowToImage(640, 200);
    EXPECT_LT(ImageArea().cx, 280);
    EXPECT_EQ(Outer(MainWindow).right, ScreenWidth);
}

TEST_F(MainWindowGeometry, SameSizeSendsOnlyTheViewASizeMessage)
{
    // Brings the window to its size before recording starts, so that the second call has nothing
    // to resize.
    FitWindowToImage(640, 480);
    StartRecording();
    FitWindowToImage(640, 480);
    EXPECT_EQ(MainWindowMoves, 0);
    ASSERT_EQ(ViewSizes.size(), 1u);
    // With no resize, Windows sends the view no WM_SIZE, so FitWindowToImage must send it. The
    // view sets its scroll positions back to zero on that message.
    EXPECT_EQ(ViewSizes[0], MAKELPARAM(640, 480));
    EXPECT_EQ(ViewSizeTypes[0], static_cast<WPARAM>(SIZE_RESTORED));
}

TEST_F(MainWindowGeometry, ImageClampedToTheCurrentSizeSendsTheClampedSize)
{
    FitWindowToImage(2560, 1920);
    const SIZE area = ImageArea();
    StartRecording();
    FitWindowToImage(3000, 2400);  // another large image: the same clamped area
    EXPECT_EQ(MainWindowMoves, 0);
    ASSERT_EQ(ViewSizes.size(), 1u);
    // The message carries the size the view really has, not the 3000 x 2400 asked for.
    EXPECT_EQ(ViewSizes[0], MAKELPARAM(area.cx, area.cy));
}

TEST_F(MainWindowGeometry, NewSizeResizesTheWindowAndTheViewFollows)
{
    StartRecording();
    FitWindowToImage(640, 480);
    // One resize may send the message more than once, so the exact count is left open.
    EXPECT_GT(MainWindowMoves, 0);
    ASSERT_FALSE(ViewSizes.empty());  // through LayoutChildren
    const SIZE area = ImageArea();
    EXPECT_EQ(area.cx, 640);
    EXPECT_EQ(area.cy, 480);
}

TEST_F(MainWindowGeometry, LayoutPutsTheViewAboveTheStatusBar)
{
    // Any resize of the main window, here not through FitWindowToImage.
    SetWindowPos(MainWindow, nullptr, 0, 0, 517, 389, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(MainWindow, &client);
    RECT status = Outer(StatusBar);
    POINT statusCorner{status.left, status.top};
    // Both children are measured in screen coordinates and converted here to compare them with the
    // client area.
    ScreenToClient(MainWindow, &statusCorner);
    EXPECT_EQ(statusCorner.y + (status.bottom - status.top), client.bottom);  // along the bottom
    const RECT view = Outer(ImageView);
    POINT viewCorner{view.left, view.top};
    ScreenToClient(MainWindow, &viewCorner);
    EXPECT_EQ(viewCorner.x, 0);
    EXPECT_EQ(viewCorner.y, 0);
    EXPECT_EQ(view.right - view.left, client.right);
    EXPECT_EQ(view.bottom - view.top, client.bottom - (status.bottom - status.top));
}

// KeepDialogOnScreen moves a real window owned by the main window to the place DialogPosition gives.
class DialogPlacement : public MainWindowGeometry, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override
    {
        // Must run first, as it sets the smaller 1000 x 700 screen; the table's positions need
        // 1024 x 768.
        MainWindowGeometry::SetUp();
        ScreenWidth = 1024;
        ScreenHeight = 768;
        TaskbarHeight = 40;
    }
};

TEST_P(DialogPlacement, MovesTheDialogWithoutResizingIt)
{
    const DialogCase& c = GetParam();
    const RECT& p = c.parent;
    SetWindowPos(MainWindow, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Stops the case if the window did not take the width asked for, since the expected x would
    // then be wrong.
    ASSERT_EQ(Outer(MainWindow).right, p.right);
    // For a WS_POPUP window the main window is the owner, not a parent, so 333, 444 are screen
    // coordinates. No row expects that place, so a dialog that was not moved fails.
    HWND dialog = CreateWindowExW(0, L"STATIC", L"dialog", WS_POPUP | WS_BORDER, 333, 444, c.dialogWidth,
                                  c.dialogHeight, MainWindow, nullptr, AppInstance, nullptr);
    ASSERT_NE(dialog, nullptr);
    KeepDialogOnScreen(dialog);
    const RECT placed = Outer(dialog);
    DestroyWindow(dialog);
    EXPECT_EQ(placed.left, c.expectedX);
    EXPECT_EQ(placed.top, c.expectedY);
    // The outer size must survive the move.
    EXPECT_EQ(placed.right - placed.left, c.dialogWidth);
    EXPECT_EQ(placed.bottom - placed.top, c.dialogHeight);
}

INSTANTIATE_TEST_SUITE_P(Placement, DialogPlacement, ::testing::ValuesIn(DialogCasesTable),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
