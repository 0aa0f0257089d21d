// The image view: scroll arithmetic, scroll ranges and positions of the real window, what PaintImage draws
// into an off-screen bitmap, and how much of the view a preview frame invalidates.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "app/geometry.h"
#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/status_bar.h"
#include "display/frame_buffers.h"
#include "display/image_view.h"
#include "settings/camera_settings.h"
#include "tests/unit/test_support.h"

namespace {

// ---- The scroll rules on their own ---------------------------------------------------------------------

struct ScrollCase {
    const char* name;
    int32_t request;
    int32_t thumb;
    int32_t pos;
    int32_t page;
    int32_t max;
    int32_t expected;
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollRules : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollRules, NewPosition)
{
    const ScrollCase& c = GetParam();
    EXPECT_EQ(ScrollPosition(c.request, c.thumb, c.pos, c.page, c.max), c.expected);
}

// A 1280 x 960 image in an 800 x 600 client with 17-pixel bars: horizontal max 1262, vertical max 942.
// clang-format off
const ScrollCase ScrollCases[] = {
    // name                        request thumb pos   page max   expected
    {"PageRightFromZero",          3,      0,    0,    800, 1262, 462},
    {"PageRightAtTheLimit",        3,      0,    462,  800, 1262, 462},
    {"PageRightFromThumbEnd",      3,      0,    463,  800, 1262, 462},
    {"LineRightFromZero",          1,      0,    0,    800, 1262, 1},
    {"LineRightBelowTheLimit",     1,      0,    460,  800, 1262, 461},
    {"LineRightOntoTheLimit",      1,      0,    461,  800, 1262, 462},
    {"LineRightAtTheLimit",        1,      0,    462,  800, 1262, 462},
    {"LineLeftAtZero",             0,      0,    0,    800, 1262, 0},
    {"LineLeft",                   0,      0,    462,  800, 1262, 461},
    {"PageLeftBelowZero",          2,      0,    462,  800, 1262, 0},
    {"PageLeft",                   2,      0,    900,  800, 1262, 100},
    {"ThumbPositionToItsEnd",      4,      463,  0,    800, 1262, 463},
    {"ThumbTrackToItsEnd",         5,      463,  10,   800, 1262, 463},
    {"ThumbTakesAnyValue",         5,      65535,10,   800, 1262, 65535},
    {"RequestSixKeepsPosition",    6,      300,  123,  800, 1262, 123},
    {"RequestSevenKeepsPosition",  7,      300,  123,  800, 1262, 123},
    {"RequestEightKeepsPosition",  8,      300,  123,  800, 1262, 123},
    {"PageDownFromZero",           3,      0,    0,    600, 942,  342},
    {"LineDownOntoTheLimit",       1,      0,    341,  600, 942,  342},
    {"PageUpFromTheLimit",         2,      0,    342,  600, 942,  0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Requests, ScrollRules, ::testing::ValuesIn(ScrollCases),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// ---- The view window -----------------------------------------------------------------------------------

class ImageViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CreateTestMainWindow();
        // After the window's start-up, which measured the real bars.
        VScrollWidth = 17;
        HScrollHeight = 17;
        VideoSource = 0;
        IrisSettings.PreviewRes = 6;  // 640 x 480
        IrisSettings.PreviewFormat = FormatRgb24;
        IrisSettings.StillRes = 9;  // 1280 x 960
        IrisSettings.StillFormat = FormatRgb8;
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        ResetProgramState();
    }

    // Gives the view the outer size through the main window. A visible view is also painted, with nothing
    // left to paint, so that only what a test does afterwards lands in its update region (a hidden window
    // keeps none; showing one costs Wine a while, so only the tests of update regions do).
    static void ShowView(int width, int height, bool visible)
    {
        FitWindowToImage(width, height);
        if (visible) {
            // Topmost, so that windows of test programs running beside this one cannot expose parts of it.
            SetWindowPos(MainWindow, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            UpdateWindow(MainWindow);
            UpdateWindow(ImageView);
            ValidateRect(ImageView, nullptr);
        }
        RECT view{};
        GetWindowRect(ImageView, &view);
        ASSERT_EQ(view.right - view.left, width);
        ASSERT_EQ(view.bottom - view.top, height);
    }

    // A still of 1280 x 960 on display in a view whose client area is exactly 800 x 600 with both bars shown.
    void ShowLargeStill(bool visible = false)
    {
        CameraOpen = 1;
        ASSERT_EQ(CreateStillBuffer(), 0);
        DisplayedImage = 1;
        ShowView(800 + GetSystemMetrics(SM_CXVSCROLL), 600 + GetSystemMetrics(SM_CYHSCROLL), visible);
        RECT client{};
        GetClientRect(ImageView, &client);
        ASSERT_EQ(client.right, 800);
        ASSERT_EQ(client.bottom, 600);
        Size(800, 600);
    }

    static void Size(int width, int height)
    {
        SendMessageW(ImageView, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    static void Scroll(UINT message, int request, int thumb = 0)
    {
        SendMessageW(ImageView, message, MAKEWPARAM(request, thumb), 0);
    }
    static SCROLLINFO Bar(int bar)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(ImageView, bar, &info);
        return info;
    }
};

TEST_F(ImageViewWindow, RangesLeaveOutTheBarThickness)
{
    ShowLargeStill();
    EXPECT_EQ(HScrollMax, 1262);
    EXPECT_EQ(VScrollMax, 942);
    EXPECT_EQ(PageWidth, 800);
    EXPECT_EQ(PageHeight, 600);
    const SCROLLINFO h = Bar(SB_HORZ);
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 1262);
    EXPECT_EQ(h.nPage, 800u);
    EXPECT_EQ(h.nPos, 0);
    const SCROLLINFO v = Bar(SB_VERT);
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 942);
    EXPECT_EQ(v.nPage, 600u);
    EXPECT_EQ(v.nPos, 0);
}

TEST_F(ImageViewWindow, PageAndThumbLimits)
{
    ShowLargeStill();
    Scroll(WM_HSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(ScrollX, 462);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 462);
    Scroll(WM_HSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(ScrollX, 462);
    Scroll(WM_HSCROLL, SB_THUMBTRACK, 463);
    EXPECT_EQ(ScrollX, 463);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 463);
    // The stored position is the computed one, whatever the bar accepts.
    Scroll(WM_HSCROLL, SB_THUMBPOSITION, 600);
    EXPECT_EQ(ScrollX, 600);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 463);
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(ScrollY, 342);
    EXPECT_EQ(Bar(SB_VERT).nPos, 342);
    EXPECT_EQ(ScrollX, 600);  // the bars move independently
}

TEST_F(ImageViewWindow, LineLeftAtZeroAndOtherRequestsKeepThePositionButRepaint)
{
    ShowLargeStill(true);
    struct Step {
        UINT message;
        int request;
        int32_t* pos;
        int32_t before;
    };
    const Step steps[] = {
        {WM_HSCROLL, SB_LINEUP, &ScrollX, 0}, {WM_VSCROLL, SB_LINEUP, &ScrollY, 0},
        {WM_HSCROLL, 6, &ScrollX, 40},        {WM_HSCROLL, 7, &ScrollX, 40},
        {WM_HSCROLL, 8, &ScrollX, 40},        {WM_VSCROLL, 8, &ScrollY, 30},
    };
    for (const Step& step : steps) {
        *step.pos = step.before;
        ValidateRect(ImageView, nullptr);
        Scroll(step.message, step.request, 99);
        EXPECT_EQ(*step.pos, step.before) << "request " << step.request;
        RECT update{};
        EXPECT_TRUE(GetUpdateRect(ImageView, &update, FALSE)) << "request " << step.request;
        EXPECT_EQ(update.right, 800);
        EXPECT_EQ(update.bottom, 600);
    }
}

TEST_F(ImageViewWindow, EverySizeMessageResetsThePositions)
{
    ShowLargeStill();
    Scroll(WM_HSCROLL, SB_PAGEDOWN);
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
    ASSERT_EQ(ScrollX, 462);
    ASSERT_EQ(ScrollY, 342);
    Size(800, 600);  // the same size again
    EXPECT_EQ(ScrollX, 0);
    EXPECT_EQ(ScrollY, 0);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 0);
    EXPECT_EQ(Bar(SB_VERT).nPos, 0);
}

TEST_F(ImageViewWindow, CameraClosedEmptiesTheRanges)
{
    ShowLargeStill();
    CameraOpen = 0;
    Size(800, 600);
    EXPECT_EQ(HScrollMax, 0);
    EXPECT_EQ(VScrollMax, 0);
    EXPECT_EQ(Bar(SB_HORZ).nMax, 0);
    EXPECT_EQ(Bar(SB_VERT).nMax, 0);
}

TEST_F(ImageViewWindow, NothingDisplayedYetFollowsThePreviewBuffer)
{
    CameraOpen = 1;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    ASSERT_EQ(CreateStillBuffer(), 0);  // larger, and not what the ranges follow
    DisplayedImage = 0;
    Size(300, 200);
    EXPECT_EQ(HScrollMax, 640 - 17 - 1);
    EXPECT_EQ(VScrollMax, 480 - 17 - 1);
}

TEST_F(ImageViewWindow, EraseValidatesOnlyTheImageRectangle)
{
    CameraOpen = 1;
    IrisSettings.PreviewRes = 4;  // 320 x 240
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    DisplayedImage = 2;
    ShowView(640, 480, true);
    InvalidateRect(ImageView, nullptr, FALSE);
    HDC dc = GetDC(ImageView);
    EXPECT_EQ(SendMessageW(ImageView, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    ReleaseDC(ImageView, dc);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(ImageView, update, FALSE);
    EXPECT_FALSE(PtInRegion(update, 0, 0));
    EXPECT_FALSE(PtInRegion(update, 319, 239));
    EXPECT_TRUE(PtInRegion(update, 320, 10));
    EXPECT_TRUE(PtInRegion(update, 10, 240));
    DeleteObject(update);
}

// ---- PaintImage on an off-screen bitmap ----------------------------------------------------------------

// A 32-bit top-down memory bitmap to paint into, filled with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    Canvas(int w, int h, uint32_t fill) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            pixels[i] = fill;
    }
    ~Canvas()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t At(int x, int y) const
    {
        GdiFlush();
        return pixels[y * width + x] & 0xFFFFFF;
    }
    int CountNot(uint32_t colour) const
    {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < width * height; ++i)
            n += (pixels[i] & 0xFFFFFF) != colour;
        return n;
    }
};

constexpr uint32_t Blank = 0x123456;  // 0x00RRGGBB in the canvas

// Address of the image pixel (x, y) counted from the top-left in a bottom-up buffer.
uint8_t* PixelAt(const FrameBuffer& buffer, int x, int y, int bytesPerPixel)
{
    const int stride = ((static_cast<int>(buffer.Width) * bytesPerPixel + 3) / 4) * 4;
    return buffer.Bits + (static_cast<int>(buffer.Height) - 1 - y) * stride + x * bytesPerPixel;
}

class PaintImageTest : public ImageViewWindow {};

TEST_F(PaintImageTest, PreviewIsCopiedFromTheScrollOffset)
{
    CameraOpen = 1;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    DisplayedImage = 2;
    uint8_t* source = PixelAt(PreviewBuffer, 5, 3, 3);
    source[0] = 0x30;  // blue
    source[1] = 0x20;  // green
    source[2] = 0x10;  // red
    ScrollX = 2;
    ScrollY = 1;
    Canvas canvas(200, 100, Blank);
    EXPECT_EQ(PaintImage(canvas.dc), 0);
    EXPECT_EQ(canvas.At(3, 2), 0x102030u);
    EXPECT_EQ(canvas.At(0, 0), 0u);  // the rest of the (zeroed) frame
}

TEST_F(PaintImageTest, IrisImageUsesTheGreyTable)
{
    CameraOpen = 1;
    ASSERT_EQ(CreateIrisBuffer(), 0);
    DisplayedImage = 3;
    *PixelAt(IrisBuffer, 7, 4, 1) = 0x80;
    Canvas canvas(100, 100, Blank);
    EXPECT_EQ(PaintImage(canvas.dc), 0);
    EXPECT_EQ(canvas.At(7, 4), 0x808080u);
}

TEST_F(PaintImageTest, Rgb565StillUsesItsMasks)
{
    CameraOpen = 1;
    IrisSettings.StillRes = 4;
    IrisSettings.StillFormat = FormatRgb565;
    ASSERT_EQ(CreateStillBuffer(), 0);
    DisplayedImage = 1;
    const uint16_t red = 0xF800;
    const uint16_t blue = 0x001F;
    std::memcpy(PixelAt(StillBuffer, 1, 1, 2), &red, 2);
    std::memcpy(PixelAt(StillBuffer, 2, 1, 2), &blue, 2);
    Canvas canvas(50, 50, Blank);
    EXPECT_EQ(PaintImage(canvas.dc), 0);
    const uint32_t r = canvas.At(1, 1);
    const uint32_t b = canvas.At(2, 1);
    EXPECT_GE(r >> 16, 0xF0u);
    EXPECT_EQ(r & 0xFFFF, 0u);
    EXPECT_GE(b & 0xFF, 0xF0u);
    EXPECT_EQ(b >> 8, 0u);
}

TEST_F(PaintImageTest, CameraClosedDrawsTheWaitingTextAtTenTen)
{
    CameraOpen = 0;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    DisplayedImage = 2;  // what would be shown is not looked at
    Canvas canvas(300, 100, Blank);
    SIZE extent{};
    GetTextExtentPoint32W(canvas.dc, L"Waiting for Camera...", 21, &extent);
    EXPECT_EQ(PaintImage(canvas.dc), 1);
    const int changed = canvas.CountNot(Blank);
    EXPECT_GT(changed, 0);
    // Everything drawn lies within the text's cell at 10, 10.
    int inside = 0;
    for (int y = 10; y < 10 + extent.cy && y < canvas.height; ++y)
        for (int x = 10; x < 10 + extent.cx && x < canvas.width; ++x)
            inside += canvas.At(x, y) != Blank;
    EXPECT_EQ(inside, changed);
    EXPECT_EQ(canvas.At(9, 9), Blank);
}

TEST_F(PaintImageTest, NothingIsDrawnWithoutAnImage)
{
    CameraOpen = 1;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    struct Situation {
        int32_t displayed;
        const char* what;
    };
    // 0: nothing shown yet; 1: the still buffer was never built; 4: no such image.
    for (const Situation& s : {Situation{0, "none"}, Situation{1, "still without bitmap"}, Situation{4, "other"}}) {
        DisplayedImage = s.displayed;
        Canvas canvas(100, 100, Blank);
        EXPECT_EQ(PaintImage(canvas.dc), 1) << s.what;
        EXPECT_EQ(canvas.CountNot(Blank), 0) << s.what;
    }
}

TEST_F(ImageViewWindow, PaintShowsTheImageAndFillsTheRestWithTheWindowColour)
{
    CameraOpen = 1;
    IrisSettings.PreviewRes = 4;  // 320 x 240 in a 640 x 480 view
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    DisplayedImage = 2;
    for (uint32_t i = 0; i < PreviewBuffer.ImageSize; i += 3) {
        PreviewBuffer.Bits[i] = 0x00;      // blue
        PreviewBuffer.Bits[i + 1] = 0x80;  // green
        PreviewBuffer.Bits[i + 2] = 0xFF;  // red
    }
    ShowView(640, 480, true);
    // Pixels can be read back from a window only once the display has mapped it, which happens while the
    // platform's messages run: repaint until the image shows, for at most 3 s.
    COLORREF inside = 0, lastImagePixel = 0, right = 0, below = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        InvalidateRect(ImageView, nullptr, TRUE);
        UpdateWindow(ImageView);
        HDC dc = GetDC(ImageView);
        inside = GetPixel(dc, 10, 10);
        lastImagePixel = GetPixel(dc, 319, 239);
        right = GetPixel(dc, 500, 100);
        below = GetPixel(dc, 100, 400);
        ReleaseDC(ImageView, dc);
        if (inside == RGB(0xFF, 0x80, 0x00))
            break;
        Sleep(20);
    }
    EXPECT_EQ(inside, RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(lastImagePixel, RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(right, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(below, GetSysColor(COLOR_WINDOW));
}

// ---- A preview frame repaints only the image -----------------------------------------------------------

WNDPROC OriginalViewProc;
int EraseMessages;

LRESULT CALLBACK CountingViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        ++EraseMessages;
    return CallWindowProcW(OriginalViewProc, window, message, wParam, lParam);
}

TEST_F(ImageViewWindow, PreviewFrameInvalidatesOnlyTheImageWithoutErasing)
{
    CameraOpen = 1;
    IrisSettings.PreviewRes = 4;  // 320 x 240, smaller than the view
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    DisplayedImage = 2;
    ShowView(640, 480, true);
    OriginalViewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(ImageView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingViewProc)));
    EraseMessages = 0;

    OnPreviewFrame();
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(ImageView, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 320);
    EXPECT_EQ(update.bottom, 240);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(ImageView, region, FALSE), SIMPLEREGION);
    DeleteObject(region);

    UpdateWindow(ImageView);
    EXPECT_EQ(EraseMessages, 0);
    EXPECT_FALSE(GetUpdateRect(ImageView, nullptr, FALSE));
    SetWindowLongPtrW(ImageView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OriginalViewProc));
}

}  // namespace
