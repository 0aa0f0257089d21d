// The "Still Capture"/"Preview" button shared by both settings dialogs: the space bar's toggle, and a
// caption that follows PreviewRunning. Each dialog keeps its own copy of the value its caption shows.
#include "dialogs/dialogs.h"

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "resources/resource.h"

void ShowCaptureCaption(HWND dialog, int32_t& shown)
{
    shown = PreviewRunning;
    SetDlgItemTextW(dialog, IDC_CAPTURE_TOGGLE, PreviewRunning == 1 ? L"Still Capture" : L"Preview");
}

void PressCaptureButton(HWND dialog, int32_t& shown)
{
    // Synchronous, so that the caption below already shows the toggled state.
    SendMessageW(MainWindow, WM_CHAR, L' ', 1);
    ShowCaptureCaption(dialog, shown);
}

void FollowPreviewRunning(HWND dialog, int32_t& shown)
{
    if (PreviewRunning != shown)
        ShowCaptureCaption(dialog, shown);
}
