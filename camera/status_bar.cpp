// What the image view shows and the status bar: frame rate over the newest 30 frame intervals (part 0),
// transfer size and subject distance (part 1).
#include "camera/status_bar.h"

#include <commctrl.h>
#include <cstdarg>
#include <cwchar>

#include "app/geometry.h"
#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/duocapi.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"

// Keeps a ring of tick counts that yields the preview's frame rate, and writes that rate and the
// transfer details to the status bar. Starting a preview or showing a still resets the ring to a
// single tick; each preview frame then adds one, and the rate is the number of intervals between
// tail and head divided by the time they span. The same entry points choose which image is
// displayed and invalidate the window that draws it. A tick must be stored before the rate is
// formatted, because the formatter reads only the head and tail slots.
uint32_t FrameTicks[FrameRingSize];
int32_t FrameHead;
int32_t FrameTail;
DWORD(WINAPI* TickCountSource)() = GetTickCount;

namespace {

constexpr int32_t RingIntervals = FrameRingSize - 1;

void WriteStatusPart(WPARAM part, const wchar_t* text)
{
    SendMessageW(StatusBar, WM_SETREDRAW, FALSE, 0);
    SendMessageW(StatusBar, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(text));
    SendMessageW(StatusBar, WM_SETREDRAW, TRUE, 0);
    // Text set while redraw is off is not painted, and turning redraw back on does not repaint by
    // itself.
    InvalidateRect(StatusBar, nullptr, FALSE);
}

void FormatFrameRate(wchar_t* buffer)
{
    // Unsigned subtraction keeps the difference right when the 32-bit tick count wraps past zero
    // between the two entries.
    const float elapsed = static_cast<float>(FrameTicks[FrameHead] - FrameTicks[FrameTail]);
    // Until the ring fills, the tail stays at 0 and the head is the count. Once full, the tail
    // sits just after the head: head 5, tail 6 means 30 intervals, and 30 over 1000 ms gives 30.0
    // fps.
    const float intervals =
        static_cast<float>(FrameHead < FrameTail || FrameHead == RingIntervals ? RingIntervals : FrameHead - FrameTail);
    // Zero right after a reset, when head and tail coincide, or when all ticks are equal; this
    // avoids dividing by zero.
    if (elapsed > 0) {
        const double rate = static_cast<double>(intervals) * 1000.0 / static_cast<double>(elapsed);
        FormatStatusText(buffer, L" Frame Rate: %1.1f fps", rate);
    } else {
        FormatStatusText(buffer, L" Frame Rate: 0.0 fps");
    }
}

}  // namespace

int FormatStatusText(wchar_t* buffer, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::vswprintf(buffer, StatusTextChars, format, args);
    va_end(args);
    // The C runtime may answer an overlong text with -1 or with the length it would have needed; either
    // way only what fits is in the buffer.
    if (written < 0 || written >= static_cast<int>(StatusTextChars)) {
        // Cut, not overrun: the buffer keeps what fitted and is always terminated.
        buffer[StatusTextChars - 1] = L'\0';
        written = static_cast<int>(std::wcslen(buffer));
    }
    return written;
}

void ResetFrameRateMeter()
{
    // Later slots may stay stale, since each is overwritten before head or tail reaches it.
    FrameTicks[0] = TickCountSource();
    FrameHead = 0;
    FrameTail = 0;
}

void UpdateFrameRateStatus()
{
    wchar_t text[StatusTextChars];
    FormatFrameRate(text);
    WriteStatusPart(0, text);
}

void UpdateTransferStatus()
{
    int32_t transferSize = 0;
    DuoGetControlValue(CtlTransferSize, &transferSize, 4, nullptr);
    wchar_t text[StatusTextChars];
    if (VideoSource == 0) {
        int32_t distance = 0;
        DuoGetControlValue(CtlDistance, &distance, 4, nullptr);
        FormatStatusText(text, L" Transfer Size: %d bytes, Distance: %dmm", transferSize, distance);
    } else {
        FormatStatusText(text, L" Transfer Size: %d bytes", transferSize);
    }
    WriteStatusPart(1, text);
}

void StartPreviewDisplay()
{
    ResetFrameRateMeter();
    DisplayedImage = ShowingPreview;
    FitWindowToImage(static_cast<int32_t>(PreviewBuffer.Width), static_cast<int32_t>(PreviewBuffer.Height));
    InvalidateRect(MainWindow, nullptr, FALSE);
}

void ShowStill()
{
    int32_t width = 0;
    int32_t height = 0;
    if (IrisImageReady == 1) {
        DisplayedImage = ShowingIris;
        width = static_cast<int32_t>(IrisWidth);
        height = static_cast<int32_t>(IrisHeight);
    } else {
        DisplayedImage = ShowingStill;
        width = static_cast<int32_t>(StillBuffer.Width);
        height = static_cast<int32_t>(StillBuffer.Height);
    }
    FitWindowToImage(width, height);
    InvalidateRect(MainWindow, nullptr, FALSE);
    UpdateTransferStatus();
    // Leaves one tick in the ring, so the next call shows 0.0 fps.
    ResetFrameRateMeter();
    UpdateFrameRateStatus();
}

void OnPreviewFrame()
{
    DisplayedImage = ShowingPreview;
    RECT image{0, 0, static_cast<LONG>(PreviewBuffer.Width), static_cast<LONG>(PreviewBuffer.Height)};
    InvalidateRect(ImageView, &image, FALSE);
    FrameHead = FrameHead + 1 == FrameRingSize ? 0 : FrameHead + 1;
    // A full ring drops its oldest tick: when the head wraps from 30 to 0, the tail moves from 0
    // to 1.
    if (FrameHead == FrameTail)
        FrameTail = FrameTail + 1 == FrameRingSize ? 0 : FrameTail + 1;
    FrameTicks[FrameHead] = TickCountSource();
    UpdateTransferStatus();
    UpdateFrameRateStatus();
}
