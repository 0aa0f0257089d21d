// The end-to-end driver's screenshots: a window or the desktop saved as a 24-bit BMP.
#include "driver.h"

#include <cstdio>
#include <cwchar>

// ---- screenshots ----

namespace {

// Reads the pixels out of the bitmap first and opens the file only when all rows have arrived. The
// bitmap must not be selected into a device context at that time, as GetDIBits requires.
bool WriteBitmapFile(const wchar_t* path, HDC dc, HBITMAP bitmap, int width, int height)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of colour and a
    // stride of 16.
    int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height)
        return false;
    BITMAPFILEHEADER file = {};
    // The letters "BM", stored low byte first.
    file.bfType = 0x4D42;
    // A 24-bit image has no palette, so the pixels follow straight after the two headers.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    FILE* out = _wfopen(path, L"wb");
    if (!out)
        return false;
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                   std::fwrite(&info.bmiHeader, sizeof(BITMAPINFOHEADER), 1, out) == 1 &&
                   std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    // The file is closed even after a failed write, and the close counts too, because buffered
    // data may reach the disk only then.
    return std::fclose(out) == 0 && written;
}

// Copies a rectangle of the screen as it is shown (so it must not be covered) into a 24-bit BMP.
bool SaveScreenRect(const RECT& rect, const wchar_t* path)
{
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // An empty or inverted rectangle has no pixels to save.
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool saved = false;
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        // Takes the bitmap out of the context before WriteBitmapFile reads it and before it is
        // deleted.
        SelectObject(memory, previous);
        saved = copied && WriteBitmapFile(path, memory, bitmap, width, height);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

}  // namespace

// screenshot TARGET FILE [client|window]: TARGET as for rect, or "desktop" for the whole screen.
int CommandScreenshot(int argc, wchar_t** argv)
{
    if (argc < 2)
        return ExitUsage;
    bool whole = argc >= 3 && std::wcscmp(argv[2], L"window") == 0;
    // Naming "client" is the same as leaving the word out; another word is a usage error, even for
    // the desktop, which otherwise ignores it.
    if (argc >= 3 && !whole && std::wcscmp(argv[2], L"client") != 0)
        return ExitUsage;
    RECT rect;
    if (std::wcscmp(argv[0], L"desktop") == 0) {
        // The origin can be negative when a monitor lies left of the primary one: left -1920 and
        // width 3840 give right 1920.
        rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
        rect.right = rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        rect.bottom = rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    } else {
        HWND window = ResolveTarget(argv[0]);
        if (!window)
            return Fail(L"no such window");
        bool known = whole ? GetWindowRect(window, &rect) != 0 : ClientRectOnScreen(window, &rect);
        if (!known)
            return Fail(L"the window has no rectangle");
    }
    if (!SaveScreenRect(rect, argv[1]))
        return Fail(L"the screenshot cannot be saved");
    // Tells the caller which screen position the image's top left pixel has.
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    return ExitOk;
}
