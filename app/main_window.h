// The main window: its handles, the screen measures taken at start-up, and its window procedure.
#pragma once

#include <windows.h>
#include <cstdint>

extern HINSTANCE AppInstance;        // module instance, for dialogs, child windows and resources
extern HWND MainWindow;              // the top-level window
extern HMENU MainMenu;               // its menu, for the radio marks of the "Video Source" popup
extern HWND StatusBar;               // status bar child, control id 111
extern HWND ImageView;               // image view child ("Image Class"), control id 0
extern wchar_t WindowTitle[100];     // string 103: the initial title
extern wchar_t WindowClassName[100]; // string 109
extern int32_t ScreenWidth;          // primary screen size
extern int32_t ScreenHeight;
extern int32_t TaskbarHeight;        // bottom minus top of the taskbar rectangle, whatever edge it sits on
extern int32_t VScrollWidth;         // SM_CXVSCROLL
extern int32_t HScrollHeight;        // SM_CYHSCROLL
extern int32_t StatusBarHeight;      // client height of the status bar right after creation

constexpr int StatusBarId = 111;
constexpr UINT_PTR AcquisitionTimer = 1;

void RegisterMainWindowClass(HINSTANCE instance);
BOOL CreateMainWindow(HINSTANCE instance, int showCommand);
int32_t CreateChildWindows();
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The whole program from the entry point on: start-up, message loop, exit code.
int RunApplication(HINSTANCE instance, int showCommand);
// The thread's message loop with the accelerator table (may be null) until WM_QUIT: its exit code,
// or 1 when a message cannot be got.
int RunMessageLoop(HACCEL accelerators);
