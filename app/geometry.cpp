// Window geometry: the main window follows the image size within the screen; dialogs stand beside it.
#include "app/geometry.h"

#include "app/main_window.h"

// Keeps the main window wrapped around the image and the dialogs on the screen. FitWindowToImage
// measures the window, its client area and the status bar, has ClampImageArea limit the wanted
// size and resizes the window; the resulting WM_SIZE brings LayoutChildren to place the status bar
// and the view. KeepDialogOnScreen passes two window rectangles to DialogPosition and moves the
// dialog to the answer. Both calculating functions read ScreenWidth, ScreenHeight and
// TaskbarHeight, which must be set before they are called.
ImageAreaLimits ClampImageArea(RECT outer, int32_t frameWidth, int32_t extraHeight, int32_t width, int32_t height)
{
    // The minimum goes first and the screen limit second, so near an edge the screen wins and the
    // result can be below the minimum.
    if (width < MinImageWidth)
        width = MinImageWidth;
    if (height < MinImageHeight)
        height = MinImageHeight;
    // The window keeps its top-left corner; only the image area shrinks.
    if (outer.left + frameWidth + width > ScreenWidth)
        width = ScreenWidth - outer.left - frameWidth;
    if (outer.top + extraHeight + height + TaskbarHeight > ScreenHeight)
        height = ScreenHeight - TaskbarHeight - outer.top - extraHeight;
    return {width, height};
}

void FitWindowToImage(int32_t width, int32_t height)
{
    RECT outer{}, client{}, status{};
    GetWindowRect(MainWindow, &outer);
    GetClientRect(MainWindow, &client);
    GetClientRect(StatusBar, &status);
    const int32_t frameWidth = (outer.right - outer.left) - client.right;
    // All the height that is not image: caption, menu, borders and the status bar.
    const int32_t extraHeight = (outer.bottom - outer.top) - client.bottom + status.bottom;
    const ImageAreaLimits area = ClampImageArea(outer, frameWidth, extraHeight, width, height);

    if (client.right == area.width && client.bottom == status.bottom + area.height) {
        // Same size: the view still has to recompute its scroll ranges for the new image.
        SendMessageW(ImageView, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(area.width), static_cast<WORD>(area.height)));
    } else {
        SetWindowPos(MainWindow, nullptr, 0, 0, frameWidth + area.width, extraHeight + area.height,
                     SWP_NOMOVE | SWP_NOZORDER);
    }

    // The main window does not clip its children: this blanks the view until it repaints.
    if (HDC dc = GetDC(MainWindow)) {
        RECT blank{client.left, client.top, area.width, area.height};
        FillRect(dc, &blank, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        ReleaseDC(MainWindow, dc);
    }
}

void LayoutChildren()
{
    // The status bar places itself on WM_SIZE, so this comes before it is measured for the view.
    SendMessageW(StatusBar, WM_SIZE, 0, 0);
    RECT client{}, status{};
    GetClientRect(MainWindow, &client);
    GetClientRect(StatusBar, &status);
    MoveWindow(ImageView, 0, 0, client.right, client.bottom - (status.bottom - status.top), TRUE);
}

// Tries the right side, then the left, then overlaps on the roomier side. On a 1920 wide screen
// with the parent at 600 to 1500, a 400 wide dialog goes to x = 1500 and a 500 wide one to x =
// 100.
POINT DialogPosition(RECT parent, RECT dialog)
{
    const int32_t dialogWidth = dialog.right - dialog.left;
    const int32_t dialogHeight = dialog.bottom - dialog.top;
    POINT at{};
    if (parent.right + dialogWidth < ScreenWidth)
        at.x = parent.right;
    else if (parent.left > dialogWidth)
        at.x = parent.left - dialogWidth;
    else if (parent.left > ScreenWidth - parent.right)
        at.x = 0;
    else
        at.x = ScreenWidth - dialogWidth;

    at.y = parent.top;
    if (parent.top + dialogHeight + TaskbarHeight > ScreenHeight) {
        at.y = ScreenHeight - TaskbarHeight - dialogHeight;
        if (at.y < 0)
            at.y = 0;
    }
    return at;
}

void KeepDialogOnScreen(HWND dialog)
{
    RECT parent{}, own{};
    GetWindowRect(GetParent(dialog), &parent);
    GetWindowRect(dialog, &own);
    const POINT at = DialogPosition(parent, own);
    SetWindowPos(dialog, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE);
}
