// The image view: shows the displayed buffer at its natural size with scroll bars, or the waiting text.
#include "display/image_view.h"

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "display/frame_buffers.h"

// Image pixel shown in the view's top left corner, also the source origin of the blit in
// PaintImage. OnSize puts both offsets back to 0 and OnScroll moves them one axis at a time.
int32_t ScrollX;
int32_t ScrollY;
// Client size from the last WM_SIZE. A page request scrolls by this much.
int32_t PageWidth;
int32_t PageHeight;
int32_t HScrollMax;
int32_t VScrollMax;

namespace {

// PaintImage passes the length 21 as a number, so a change of this text needs a change there too.
constexpr wchar_t WaitingText[] = L"Waiting for Camera...";

// The buffer whose size the view follows: iris, still, or else the preview.
const FrameBuffer& DisplayedBuffer()
{
    if (DisplayedImage == ShowingIris)
        return IrisBuffer;
    if (DisplayedImage == ShowingStill)
        return StillBuffer;
    // Any other value of DisplayedImage ends here, so the size code has a buffer to read even for
    // a value that PaintImage refuses.
    return PreviewBuffer;
}

// Sets range, page and position in one call, with the thumb back at 0 to match the offsets OnSize
// has just cleared. Windows hides a bar whose page covers its range: a max of 0 with a page of 300
// leaves nothing to scroll.
void SetScrollBar(HWND window, int bar, int32_t max, int32_t page)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = max;
    info.nPage = static_cast<UINT>(page);
    info.nPos = 0;
    SetScrollInfo(window, bar, &info, TRUE);
}

void OnSize(HWND window, LPARAM lParam)
{
    const FrameBuffer& buffer = DisplayedBuffer();
    HScrollMax = static_cast<int32_t>(buffer.Width) - VScrollWidth - 1;
    VScrollMax = static_cast<int32_t>(buffer.Height) - HScrollHeight - 1;
    ScrollX = 0;
    ScrollY = 0;
    PageWidth = LOWORD(lParam);
    PageHeight = HIWORD(lParam);
    // Buffers keep their Width and Height after their bitmap is deleted, so without this a closed
    // camera would still get a scroll range from the last frame size.
    if (CameraOpen == 0) {
        HScrollMax = 0;
        VScrollMax = 0;
    }
    SetScrollBar(window, SB_HORZ, HScrollMax, PageWidth);
    SetScrollBar(window, SB_VERT, VScrollMax, PageHeight);
}

// Fills just the strips right of and below the image, then leaves the rest to PaintImage; not
// clearing the image area first avoids flicker. For a 640 x 480 buffer in an 800 x 600 client, the
// strips start at x = 640 and y = 480 and overlap in the corner.
void OnPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const FrameBuffer& buffer = DisplayedBuffer();
    const LONG width = static_cast<LONG>(buffer.Width);
    const LONG height = static_cast<LONG>(buffer.Height);
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (client.right > width) {
        RECT right{width, 0, client.right, client.bottom};
        FillRect(dc, &right, background);
    }
    if (client.bottom > height) {
        RECT below{0, height, client.right, client.bottom};
        FillRect(dc, &below, background);
    }
    PaintImage(dc);
    EndPaint(window, &paint);
}

// Paints nothing and only takes the image's rectangle out of the update region. The strips around
// it are filled in OnPaint.
void OnEraseBackground(HWND window)
{
    const FrameBuffer& buffer = DisplayedBuffer();
    RECT image{0, 0, static_cast<LONG>(buffer.Width), static_cast<LONG>(buffer.Height)};
    ValidateRect(window, &image);
}

void OnScroll(HWND window, int bar, WPARAM wParam)
{
    // A reference, so the assignment below updates the global offset that PaintImage reads.
    int32_t& pos = bar == SB_HORZ ? ScrollX : ScrollY;
    const int32_t page = bar == SB_HORZ ? PageWidth : PageHeight;
    const int32_t max = bar == SB_HORZ ? HScrollMax : VScrollMax;
    pos = ScrollPosition(LOWORD(wParam), HIWORD(wParam), pos, page, max);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(window, bar, &info, TRUE);
    // Windows moves neither the image nor the thumb by itself. FALSE asks for a repaint without a
    // background erase.
    InvalidateRect(window, nullptr, FALSE);
}

}  // namespace

// Pure calculation, which leaves storing the result to OnScroll. With page 50 and max 200, a page
// down from 90 gives 140; the next would give 190, but 190 + 50 reaches 200, so it stops at 150.
// Requests without a case, such as SB_ENDSCROLL, keep the position.
int32_t ScrollPosition(int32_t request, int32_t thumb, int32_t pos, int32_t page, int32_t max)
{
    int32_t p = pos;
    switch (request) {
    case SB_LINEUP:
        p = pos - 1;
        if (p < 0)
            p = 0;
        break;
    case SB_LINEDOWN:
        p = pos + 1;
        if (p + page >= max)
            p = max - page;
        break;
    case SB_PAGEUP:
        p = pos - page;
        if (p < 0)
            p = 0;
        break;
    case SB_PAGEDOWN:
        p = pos + page;
        if (p + page >= max)
            p = max - page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        p = thumb;
        break;
    default:
        break;
    }
    return p;
}

// Returns 0 once the image has been blitted and 1 otherwise, including when only the waiting text
// was drawn.
int32_t PaintImage(HDC dc)
{
    if (CameraOpen == 0) {
        TextOutW(dc, 10, 10, WaitingText, 21);
        return 1;
    }
    const FrameBuffer* buffer = nullptr;
    switch (DisplayedImage) {
    case ShowingIris: buffer = &IrisBuffer; break;
    case ShowingStill: buffer = &StillBuffer; break;
    case ShowingPreview: buffer = &PreviewBuffer; break;
    default: return 1;
    }
    if (!buffer->Bitmap)
        return 1;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return 1;
    HGDIOBJ previous = SelectObject(memory, buffer->Bitmap);
    BitBlt(dc, 0, 0, buffer->Info.Header.biWidth, buffer->Info.Header.biHeight, memory, ScrollX, ScrollY, SRCCOPY);
    // The bitmap must leave the DC before the DC goes: GDI does not delete a bitmap that is still
    // selected, and the buffer code deletes this one when it makes a new buffer.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return 0;
}

LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        OnSize(window, lParam);
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_ERASEBKGND:
        OnEraseBackground(window);
        return 0;
    case WM_HSCROLL:
        OnScroll(window, SB_HORZ, wParam);
        return 0;
    case WM_VSCROLL:
        OnScroll(window, SB_VERT, wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterImageViewClass()
{
    WNDCLASSEXW viewClass{};
    viewClass.cbSize = sizeof viewClass;
    viewClass.lpfnWndProc = ImageViewProc;
    viewClass.hInstance = AppInstance;
    viewClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    viewClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    viewClass.lpszClassName = L"Image Class";
    RegisterClassExW(&viewClass);
}
