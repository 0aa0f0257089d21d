// The main window: start-up and shut-down order, the menu commands, the space bar and the message loop.
#include "app/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/geometry.h"
#include "camera/acquisition.h"
#include "camera/duocapi.h"
#include "camera/session.h"
#include "dialogs/dialogs.h"
#include "display/frame_buffers.h"
#include "display/image_view.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "settings/persistence.h"

// Runs the program around one top-level window. RunApplication loads the strings, registers the
// class, creates the window and its children, then pumps messages until WM_QUIT. After that the
// work is driven by messages: the timer runs the acquisition cycle, while menu commands and the
// space bar mostly set shared flags instead of driving the camera themselves. The handles and
// screen measures below are globals that CreateMainWindow and CreateChildWindows fill, and the
// sizing code depends on them, so the start-up order matters.
HINSTANCE AppInstance;
HWND MainWindow;
HMENU MainMenu;
HWND StatusBar;
HWND ImageView;
wchar_t WindowTitle[100];
wchar_t WindowClassName[100];
int32_t ScreenWidth;
int32_t ScreenHeight;
int32_t TaskbarHeight;
int32_t VScrollWidth;
int32_t HScrollHeight;
int32_t StatusBarHeight;

namespace {

constexpr int MainWindowX = 40;
constexpr int MainWindowY = 40;
constexpr int MainWindowWidth = 280;
constexpr int MainWindowHeight = 200;
constexpr int VideoSourcePopup = 1;
constexpr int FrameRatePartChars = 17;  // part 0 is this many average character widths wide

void MarkVideoSource(UINT command)
{
    if (!MainMenu)
        return;
    HMENU popup = GetSubMenu(MainMenu, VideoSourcePopup);
    // Checks one item and clears the others between the two ids, so both camera commands must lie
    // in that id range.
    if (popup)
        CheckMenuRadioItem(popup, IDM_IRIS_CAMERA, IDM_FACE_CAMERA, command, MF_BYCOMMAND);
}

void SelectVideoSource(UINT command, int32_t source)
{
    MarkVideoSource(command);
    VideoSource = source;
    // The switch is only requested here; no camera call is made from the menu handler.
    ReconfigureAll = 1;
}

void OnLoadDefaults()
{
    LoadDefaults(VideoSource);
    ApplyImageControls();
    PreviewDirty = 1;
    StillDirty = 1;
}

void OnSpaceBar()
{
    // The space bar toggles: a running preview is stopped with a still requested, and a stopped
    // preview starts again without a capture.
    if (PreviewRunning == 1) {
        CaptureRequested = 1;
        PreviewRunning = 0;
    } else {
        PreviewRunning = 1;
    }
}

void OnDestroy(HWND window)
{
    // The timer that drives RunAcquisitionCycle stops first, before the camera is closed and the
    // buffers are released. PostQuitMessage comes last, which ends RunMessageLoop with exit code
    // 0.
    KillTimer(window, AcquisitionTimer);
    DuoClose();
    ReleaseBuffers();
    SaveSettings();
    FreeJpegBuffer();
    PostQuitMessage(0);
}

LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word holds the command id for menu items and accelerators alike. The dialogs are
    // modal but pump messages themselves, so timer messages still reach this window while one is
    // open.
    switch (LOWORD(wParam)) {
    case IDM_ABOUT:
        DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_ABOUT), MainWindow, AboutDialogProc, 0);
        return 0;
    case IDM_EXIT:
        // DestroyWindow sends WM_DESTROY, so the clean-up in OnDestroy also runs for the menu
        // exit.
        DestroyWindow(MainWindow);
        return 0;
    case IDM_IRIS_CAMERA:
        SelectVideoSource(IDM_IRIS_CAMERA, 0);
        return 0;
    case IDM_FACE_CAMERA:
        SelectVideoSource(IDM_FACE_CAMERA, 1);
        return 0;
    case IDM_CONTROLS:
        DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_CAMERA_CONTROLS), MainWindow, CameraControlsDialogProc, 0);
        return 0;
    case IDM_FORMAT:
        DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_FORMAT), MainWindow, FormatDialogProc, 0);
        return 0;
    case IDM_LOAD_DEFAULTS:
        OnLoadDefaults();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void OnPaint(HWND window)
{
    // Nothing is drawn, but BeginPaint validates the update region; without it Windows would keep
    // sending WM_PAINT.
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    case WM_SIZE:
        LayoutChildren();
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, so Windows does not fill it before the children draw.
        return 1;
    case WM_CHAR:
        if (wParam == L' ')
            OnSpaceBar();
        return 0;
    case WM_COMMAND:
        return OnCommand(window, message, wParam, lParam);
    case WM_TIMER:
        RunAcquisitionCycle(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_OCUVANT));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
    windowClass.lpszClassName = WindowClassName;
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
    RegisterClassExW(&windowClass);
}

int32_t CreateChildWindows()
{
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    VScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    HScrollHeight = GetSystemMetrics(SM_CYHSCROLL);

    // The shell tells the caller's record layout by its size: 36 bytes from a 32-bit program, 48 from
    // a 64-bit one.
    static_assert(sizeof(APPBARDATA) == (sizeof(void*) == 4 ? 36 : 48), "taskbar query record");
    APPBARDATA taskbar{};
    // The size must be set before the call. If the query fills nothing in, the zeroed rectangle
    // gives a taskbar height of 0.
    taskbar.cbSize = sizeof taskbar;
    SHAppBarMessage(ABM_GETTASKBARPOS, &taskbar);
    TaskbarHeight = taskbar.rc.bottom - taskbar.rc.top;

    int averageCharWidth = 0;
    if (HDC dc = GetDC(MainWindow)) {
        // The stock font is selected just for measuring, and the previous one is put back before
        // the DC is released.
        HGDIOBJ previousFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        averageCharWidth = metrics.tmAveCharWidth;
        SelectObject(dc, previousFont);
        ReleaseDC(MainWindow, dc);
    }

    StatusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                MainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(StatusBarId)), AppInstance,
                                nullptr);
    // With an average character width of 7 the first part ends at 17 * 7 = 119 pixels; -1 lets the
    // second run to the right edge.
    int parts[2] = {FrameRatePartChars * averageCharWidth, -1};
    SendMessageW(StatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT statusRect{};
    GetClientRect(StatusBar, &statusRect);
    StatusBarHeight = statusRect.bottom;

    RegisterImageViewClass();
    RECT client{};
    GetClientRect(MainWindow, &client);
    ImageView = CreateWindowExW(0, L"Image Class", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0,
                                client.right, client.bottom - StatusBarHeight, MainWindow, nullptr, AppInstance,
                                nullptr);
    // Needs both children and the screen measures above, because it measures the status bar and
    // may send a message to the view. It replaces the provisional creation size with one that fits
    // the smallest image area.
    FitWindowToImage(MinImageWidth, MinImageHeight);
    return 0;
}

BOOL CreateMainWindow(HINSTANCE instance, int showCommand)
{
    AppInstance = instance;
    HWND window = CreateWindowExW(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW, MainWindowX, MainWindowY,
                                  MainWindowWidth, MainWindowHeight, nullptr, nullptr, instance, nullptr);
    if (!window)
        return FALSE;
    // Set before CreateChildWindows, which uses the global as parent and for measuring.
    MainWindow = window;
    CreateChildWindows();
    // Settings are loaded before VideoSource is read for the radio mark. A source other than 0 or
    // 1 leaves both items unmarked.
    LoadSettings();
    MainMenu = GetMenu(MainWindow);
    if (VideoSource == 0)
        MarkVideoSource(IDM_IRIS_CAMERA);
    else if (VideoSource == 1)
        MarkVideoSource(IDM_FACE_CAMERA);
    CreateIrisBuffer();
    SetTimer(MainWindow, AcquisitionTimer, FirstTickMs, nullptr);
    ShowWindow(MainWindow, showCommand);
    UpdateWindow(MainWindow);
    return TRUE;
}

int RunApplication(HINSTANCE instance, int showCommand)
{
    // Both strings come first because the class registration and the window creation use them. The
    // common controls must likewise be initialised before the status bar is created.
    LoadStringW(instance, IDS_APP_TITLE, WindowTitle, 100);
    LoadStringW(instance, IDS_WINDOW_CLASS, WindowClassName, 100);
    RegisterMainWindowClass(instance);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    if (!CreateMainWindow(instance, showCommand))
        return 0;
    return RunMessageLoop(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAINMENU)));
}

int RunMessageLoop(HACCEL accelerators)
{
    MSG message{};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        // A key that matches an accelerator has already been sent as a command, so it is not
        // translated into WM_CHAR as well. The space bar depends on TranslateMessage below.
        if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Only WM_QUIT carries the exit code; a loop that broke down (-1) did not end as asked.
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}
